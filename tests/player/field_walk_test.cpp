// The player character on the test field, with the game's own assets: it walks where the stick
// points relative to the camera heading, is stopped by the wall, climbs the step and the ramp,
// jumps and lands.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/camera/free_look_rig.hpp"
#include "platform/input/input_service.hpp"
#include "player/player_controller.hpp"
#include "player_fixture.hpp"

namespace rl {
namespace {

class FieldWalkTest : public testing::PlayerTest {
 protected:
  FieldWalkTest() : PlayerTest(true) {
    engine.set_scene_list({"Field"});
    engine.load_scene_now("Field");
    keldra = engine.find_object("Keldra");
    motor = keldra->get_component<PlayerController>();
    rig = engine.find_object("KeyboardAndMouseFreeLookRig")->get_component<FreeLookRig>();
  }
  void stick(Vec2 v) { engine.system<InputService>()->set_left_stick(InputDeviceKind::touch, v); }
  void jump(bool held) { engine.system<InputService>()->set_action2(InputDeviceKind::touch, held); }
  void seconds(float s) { run(static_cast<int>(std::lround(s / 0.02f)), 0.02f); }
  float yaw() const {
    const Vec3 f = keldra->forward();
    return std::atan2(f.x, f.z) * kRadToDeg;
  }

  GameObject* keldra = nullptr;
  PlayerController* motor = nullptr;
  FreeLookRig* rig = nullptr;
};

TEST_F(FieldWalkTest, StandsStillOnTheFloorWithoutInput) {
  seconds(1.0f);
  EXPECT_TRUE(motor->grounded());
  EXPECT_NEAR(keldra->position().y, 0.0f, 0.06f);
  EXPECT_NEAR(keldra->position().x, 0.0f, 1e-4f);
  EXPECT_NEAR(keldra->position().z, 0.0f, 1e-4f);
  EXPECT_EQ(log.count(LogLevel::error), 0u) << log.lines.front().message;
}

TEST_F(FieldWalkTest, RunsForwardAtFullSpeedAndTurnsTowardTheStickSeenFromTheCamera) {
  stick({0.0f, 1.0f});
  seconds(1.0f);
  EXPECT_NEAR(motor->forward_speed(), 8.0f, 1e-4f);
  EXPECT_GT(keldra->position().z, 3.0f);  // 0.4 s accelerating, then 8 units/s
  EXPECT_NEAR(yaw(), 0.0f, 1e-3f);

  // Stick to the right with the camera turned 90 degrees: the character heads along -z.
  rig->horizontal_axis.value = 90.0f;
  stick({1.0f, 0.0f});
  seconds(1.0f);
  EXPECT_NEAR(std::fabs(yaw()), 180.0f, 0.5f);
  EXPECT_EQ(log.count(LogLevel::error), 0u);
}

TEST_F(FieldWalkTest, TheWallStopsItAndTheStepAndRampLiftIt) {
  // Left into the wall at x = -4.5 (its face): stops at the capsule's radius and skin.
  stick({-1.0f, 0.0f});
  seconds(2.0f);
  EXPECT_NEAR(keldra->position().x, -4.5f + 0.3f, 0.1f);
  EXPECT_GT(keldra->position().x, -4.5f + 0.25f);

  // Onto the step at x 2..4, z 2..4 (0.25 high), starting at rest and facing it.
  stick({0.0f, 0.0f});
  seconds(0.5f);
  keldra->set_pose({0.0f, 0.0f, 3.0f}, euler({0.0f, 90.0f, 0.0f}));
  stick({1.0f, 0.0f});
  seconds(0.4f);
  stick({0.0f, 0.0f});
  seconds(1.0f);
  ASSERT_GT(keldra->position().x, 2.3f);
  ASSERT_LT(keldra->position().x, 3.7f);
  EXPECT_NEAR(keldra->position().y, 0.25f, 0.06f);

  // Up the ramp: at z = 10 its surface stands 4 * sin(15) ~ 1.04 high.
  seconds(0.5f);
  keldra->set_pose({0.0f, 0.0f, 4.0f}, identity_rotation());
  stick({0.0f, 0.5f});
  float best = 0.0f;
  for (int i = 0; i < 300 && keldra->position().z < 10.0f; ++i) {
    run(1, 0.02f);
    best = keldra->position().z;
  }
  ASSERT_GE(best, 10.0f);
  EXPECT_NEAR(keldra->position().y, (keldra->position().z - 6.0f) * std::tan(15.0f * kDegToRad),
              0.15f);
  EXPECT_TRUE(motor->grounded());
}

TEST_F(FieldWalkTest, JumpsOnceAndLands) {
  seconds(0.2f);
  // The button is sampled by the frame's update, after that frame's fixed steps: the jump comes
  // in the next frame's fixed step.
  jump(true);
  run(2, 0.02f);
  EXPECT_FALSE(motor->grounded());
  float peak = 0.0f;
  for (int i = 0; i < 100; ++i) {
    run(1, 0.02f);
    peak = std::max(peak, keldra->position().y);
    if (motor->grounded()) break;
  }
  // 10 up, 20 down while held: about 10^2 / (2 * 20) = 2.5 high.
  EXPECT_NEAR(peak, 2.5f, 0.25f);
  EXPECT_TRUE(motor->grounded());
  // Still held: no second jump.
  seconds(0.5f);
  EXPECT_TRUE(motor->grounded());
  jump(false);
  seconds(0.1f);
  jump(true);
  run(2, 0.02f);
  EXPECT_FALSE(motor->grounded());
}

}  // namespace
}  // namespace rl
