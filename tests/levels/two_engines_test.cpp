// Two engines in one process share nothing: two levels played side by side, frame by frame, by
// two players with different input, each write the trace they write when played alone. A
// class-wide Instance, a shared camera list or handle table would let one level's player or
// robot reach into the other's (the standing player caught by the other's stick, the second
// player's input refused as a second one).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hardening/game_run.hpp"
#include "platform/camera/camera_placement.hpp"
#include "platform/input/input_script.hpp"

namespace rl::testing {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// One level played by an input script, a frame at a time.
struct Player {
  Player(const std::string& scene, const json& script) : run(7) {
    run.engine.system<CameraPlacement>()->set_trace_camera(true);
    driver = std::make_unique<InputScriptDriver>(
        run.engine, parse_input_script(script, "script.json", run.engine.scene_list()));
    run.engine.load_scene_now(scene);
  }
  void frame() {
    driver->before_frame(kDt);
    run.engine.frame(kDt);
  }
  GameRun run;
  std::unique_ptr<InputScriptDriver> driver;
};

json stick_forward(const std::string& scene) {
  return {
      {"entries",
       json::array(
           {{{"t", 0.5}, {"scene", scene}, {"device", "touch"}, {"left", json::array({0, 1})}}})}};
}

TEST(TwoEngines, TwoLevelsPlayedSideBySideEachTraceAsAlone) {
  const int frames = 40 * 60;  // past Game3's time-out and Game1's first catch and panel
  const json none = {{"entries", json::array()}};
  std::string running_alone, standing_alone;
  {
    Player running("Game1", stick_forward("Game1"));
    for (int i = 0; i < frames; ++i) running.frame();
    running_alone = running.run.engine.trace().memory();
  }
  {
    Player standing("Game3", none);
    for (int i = 0; i < frames; ++i) standing.frame();
    standing_alone = standing.run.engine.trace().memory();
  }

  Player running("Game1", stick_forward("Game1"));
  Player standing("Game3", none);
  for (int i = 0; i < frames; ++i) {
    running.frame();
    standing.frame();
  }
  EXPECT_TRUE(running.run.log.lines.empty()) << running.run.log.lines.front().message;
  EXPECT_TRUE(standing.run.log.lines.empty()) << standing.run.log.lines.front().message;
  // Each was caught its own way: the runner at Game1's first watch, the stander at Game3's end.
  for (const std::string* trace : {&running_alone, &standing_alone})
    EXPECT_NE(trace->find(R"("object":"Keldra","param":"Death","value":true)"), std::string::npos);
  EXPECT_TRUE(running.run.engine.trace().memory() == running_alone);
  EXPECT_TRUE(standing.run.engine.trace().memory() == standing_alone);
}

}  // namespace
}  // namespace rl::testing
