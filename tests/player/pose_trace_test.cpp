// The pose trace on the Field, driven by the example input script: a pose line for the character
// (and any TracePose object) every 0.1 s of scene time, and a line per change of the character's
// grounded flag; the script walks, turns, jumps and lands.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>

#include "app/setup/pose_trace.hpp"
#include "platform/input/input_script.hpp"
#include "player_fixture.hpp"

namespace rl {
namespace {

class PoseTraceTest : public testing::PlayerTest {
 protected:
  PoseTraceTest() : PlayerTest(true) {
    engine.add_system<PoseTrace>(PoseTrace::game_kinds());
    engine.set_scene_list({"Field"});
    engine.load_scene_now("Field");
    GameObject& marker = engine.create_object("Marker");
    marker.set_pose({1.0f, 2.0f, 3.0f}, euler({0.0f, -90.0f, 0.0f}));
    engine.add_component<TracePose>(marker);
    InputScript script = load_input_script(
        std::string(REDLIGHT_SOURCE_DIR) + "/tests/player/walk.json", engine.scene_list());
    driver.emplace(engine, std::move(script));
    for (int i = 0; i < 240; ++i) {  // 4 s at 60 frames a second
      driver->before_frame(1.0f / 60.0f);
      engine.frame(1.0f / 60.0f);
    }
  }
  static double number(const std::string& line, const std::string& key) {
    const auto at = line.find("\"" + key + "\":");
    return std::stod(line.substr(at + key.size() + 3));
  }
  static Vec3 position(const std::string& line) {
    const auto at = line.find("\"position\":[") + 12;
    Vec3 p;
    std::sscanf(line.c_str() + at, "%f,%f,%f", &p.x, &p.y, &p.z);
    return p;
  }
  std::vector<std::string> poses(const std::string& object) const {
    std::vector<std::string> out;
    for (const auto& l : trace_lines("pose"))
      if (l.find("\"object\":\"" + object + "\"") != std::string::npos) out.push_back(l);
    return out;
  }
  std::optional<InputScriptDriver> driver;
};

TEST_F(PoseTraceTest, PosesComeEveryTenthOfASecondForTheCharacterAndMarkedObjects) {
  const auto keldra = poses("Keldra");
  ASSERT_EQ(keldra.size(), 40u);  // 0, 0.1, ... 3.9
  for (std::size_t i = 0; i < keldra.size(); ++i)
    EXPECT_NEAR(number(keldra[i], "t"), 0.1 * static_cast<double>(i), 0.017) << keldra[i];
  const auto marker = poses("Marker");
  ASSERT_FALSE(marker.empty());
  EXPECT_NEAR(number(marker.front(), "yaw"), -90.0, 1e-3);
  EXPECT_NEAR(position(marker.front()).z, 3.0f, 1e-6f);
  EXPECT_TRUE(poses("KeyboardAndMouseFreeLookRig").empty());
}

TEST_F(PoseTraceTest, TheScriptWalksTurnsJumpsAndLands) {
  const auto keldra = poses("Keldra");
  ASSERT_EQ(keldra.size(), 40u);
  // Standing until 0.5 s, facing +z.
  EXPECT_NEAR(position(keldra[4]).z, 0.0f, 1e-4f);
  EXPECT_NEAR(number(keldra[4], "yaw"), 0.0, 1e-3);
  // Running ahead by 1.5 s, then turned to the right (heading 90) by 1.9 s.
  EXPECT_GT(position(keldra[15]).z, 5.0f);
  EXPECT_NEAR(number(keldra[19], "yaw"), 90.0, 0.5);
  EXPECT_GT(position(keldra[29]).x, position(keldra[20]).x + 5.0f);
  // Stopped at the end.
  EXPECT_NEAR(position(keldra[39]).x, position(keldra[37]).x, 1e-4f);

  // The jump at 2 s: grounded goes false, then true again on landing, and the landing sounds.
  const auto grounded = trace_lines("grounded");
  std::vector<std::pair<double, bool>> changes;
  for (const auto& l : grounded)
    changes.emplace_back(number(l, "t"), l.find("\"value\":true") != std::string::npos);
  bool jumped = false;
  for (std::size_t i = 0; i + 1 < changes.size(); ++i)
    if (!changes[i].second && changes[i].first > 2.0 && changes[i].first < 2.1 &&
        changes[i + 1].second && changes[i + 1].first > 2.5)
      jumped = true;
  EXPECT_TRUE(jumped) << engine_trace().size();
  bool landing_sound = false;
  for (const auto& l : trace_lines("audio"))
    if (l.find("\"object\":\"LandingSource\"") != std::string::npos && number(l, "t") > 2.5)
      landing_sound = true;
  EXPECT_TRUE(landing_sound);
  EXPECT_EQ(log.count(LogLevel::error), 0u);
}

}  // namespace
}  // namespace rl
