// The input library: dead zone, what each device reports, the active device, the on-screen
// controls switch and the trace of changes.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/input/input_service.hpp"
#include "service_fixture.hpp"

namespace rl {
namespace {

using testing::ServiceTest;

TEST(InputDeadZone, CutsInsideRescalesOutsideAndClamps) {
  struct Case {
    Vec2 raw;
    Vec2 reported;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {{0.0f, 0.0f}, {0.0f, 0.0f}},    {{0.1f, 0.0f}, {0.0f, 0.0f}},  // inside the zone
      {{0.125f, 0.0f}, {0.0f, 0.0f}},   // on its edge: still exactly zero
      {{0.5625f, 0.0f}, {0.5f, 0.0f}},  // half-way between edge and full
      {{0.0f, -1.0f}, {0.0f, -1.0f}},   // full deflection stays full
      {{0.6f, 0.8f}, {0.6f, 0.8f}},     // length 1, diagonal
      {{2.0f, 0.0f}, {1.0f, 0.0f}},     // over-deflection clamps to length 1
      {{nan, 0.5f}, {0.0f, 0.0f}},      // a broken reading is no input
  };
  for (const Case& c : cases) {
    const Vec2 out = InputService::apply_dead_zone(c.raw, 0.125f);
    EXPECT_NEAR(out.x, c.reported.x, 1e-6f) << c.raw.x << "," << c.raw.y;
    EXPECT_NEAR(out.y, c.reported.y, 1e-6f) << c.raw.x << "," << c.raw.y;
  }
}

TEST(InputService, SticksAreReportedInStepsTowardZero) {
  struct Case {
    Vec2 value, reported;
  };
  const float diagonal = 0.70710677f;  // a key pair, normalised
  const Case cases[] = {
      {{1.0f, -1.0f}, {1.0f, -1.0f}},
      {{diagonal, diagonal}, {90.0f / 128, 90.0f / 128}},  // never longer than 1
      {{0.5f + 0.3f / 128, -0.25f - 0.9f / 128}, {0.5f, -0.25f}},
      {{-0.001f, 0.004f}, {0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    const Vec2 out = InputService::quantize_stick(c.value);
    EXPECT_EQ(out, c.reported) << c.value.x << "," << c.value.y;
    EXPECT_FALSE(std::signbit(out.x)) << "-0 is not 0 to the game's maths: " << c.value.x;
    EXPECT_LE(glm::length(out), glm::length(c.value));
  }
}

TEST(InputService, ASteadyStickHoldsThroughAWobbleAndLetsGoAtOnce) {
  const float step = 1.0f / InputService::kStickSteps;
  SteadyStick stick;
  const Vec2 pushed{0.25f, 0.75f};
  EXPECT_EQ(stick.report(pushed), pushed);
  // A thumb resting on the glass: two steps either way on either axis, and the stick reads
  // still.
  for (const Vec2 wobble :
       {Vec2(step, 0), Vec2(-2 * step, 2 * step), Vec2(0.4f * step, -1.9f * step)})
    EXPECT_EQ(stick.report(pushed + wobble), pushed) << wobble.x << "," << wobble.y;
  // Three steps is a move, reported as it is.
  EXPECT_EQ(stick.report(pushed + Vec2(3 * step, 0)), pushed + Vec2(3 * step, 0));
  // Let go: 0 in that very frame, though it is within a step of a slight push.
  stick.report({step, 0.0f});
  EXPECT_EQ(stick.report({0.0f, 0.0f}), Vec2(0.0f));
  EXPECT_EQ(stick.report({0.3f * step, 0.0f}), Vec2(0.0f));
}

class InputServiceTest : public ServiceTest {
 protected:
  InputService& input = *engine.system<InputService>();
};

TEST_F(InputServiceTest, StartsOnTouchWithOnScreenControlsAndTheNullDeviceStaysAtRest) {
  EXPECT_EQ(input.active(), InputDeviceKind::touch);
  EXPECT_TRUE(input.on_screen_controls());
  input.set_left_stick(InputDeviceKind::none, {1.0f, 0.0f});
  input.set_action1(InputDeviceKind::none, true);
  input.set_active_device(InputDeviceKind::none);
  EXPECT_EQ(input.active_device().left_stick, Vec2(0.0f));
  EXPECT_FALSE(input.active_device().action1);
}

TEST_F(InputServiceTest, DevicesKeepTheirOwnValuesAndTheActiveOneIsRead) {
  input.set_left_stick(InputDeviceKind::touch, {0.0f, 1.0f});
  input.set_left_stick(InputDeviceKind::physical, {-1.0f, 0.0f});
  input.set_action2(InputDeviceKind::physical, true);
  EXPECT_EQ(input.active_device().left_stick, Vec2(0.0f, 1.0f));
  EXPECT_FALSE(input.active_device().action2);
  input.set_active_device(InputDeviceKind::physical);
  EXPECT_EQ(input.active_device().left_stick, Vec2(-1.0f, 0.0f));
  EXPECT_TRUE(input.active_device().action2);
  input.release_all(InputDeviceKind::physical);
  EXPECT_EQ(input.active_device().left_stick, Vec2(0.0f));
  EXPECT_FALSE(input.active_device().action2);
}

TEST_F(InputServiceTest, TracesEveryChangeAndNothingElse) {
  input.set_left_stick(InputDeviceKind::touch, {0.5f, 0.0f});
  input.set_left_stick(InputDeviceKind::touch, {0.5f, 0.0f});  // no change
  input.set_right_stick(InputDeviceKind::touch, {0.0f, -1.0f});
  input.set_action1(InputDeviceKind::touch, true);
  input.set_action1(InputDeviceKind::touch, true);
  input.set_action2(InputDeviceKind::none, true);  // the null device never changes
  input.set_active_device(InputDeviceKind::physical);
  input.set_active_device(InputDeviceKind::physical);
  input.set_on_screen_controls(false);
  input.set_on_screen_controls(false);
  const auto lines = trace_lines("input");
  ASSERT_EQ(lines.size(), 5u) << engine_trace();
  EXPECT_NE(lines[0].find(R"("device":"touch","left":[0.5,0])"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(R"("right":[0,-1])"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(R"("action1":true)"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find(R"("active":"physical")"), std::string::npos) << lines[3];
  EXPECT_NE(lines[4].find(R"("on_screen_controls":false)"), std::string::npos) << lines[4];
}

}  // namespace
}  // namespace rl
