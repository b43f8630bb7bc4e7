// The game-over panel's and the last win scene's ways out: back to the menu, whose ad controller
// is built only the first time the menu loads, and the game again from its first level.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ads/ad_controller.hpp"
#include "hardening/game_run.hpp"
#include "levels/scene_exit.hpp"
#include "platform/ui/ui_service.hpp"
#include "real_levels.hpp"
#include "trace_lines.hpp"

namespace rl {
namespace {

constexpr float kDt = 1.0f / 60.0f;

int ad_controllers(Engine& engine) {
  int n = 0;
  engine.for_each_object([&](GameObject& o) { n += o.get_component<AdController>() != nullptr; });
  return n;
}

// The scene's way out; a scene without one fails the test that asked.
SceneExit& exit_of(Engine& engine) {
  SceneExit* exit = nullptr;
  engine.for_each_object([&](GameObject& o) {
    if (!exit) exit = o.get_component<SceneExit>();
  });
  if (!exit) throw std::runtime_error("no SceneExit in \"" + engine.scene_name() + "\"");
  return *exit;
}

TEST(SceneExit, BackToTheMenuKeepsTheOneAdControllerAndPlayAgainStartsLevelOne) {
  testing::GameRun run;
  run.engine.load_scene_now("Menu");
  run.run(1.0);
  const AdController* first = AdController::Instance(run.engine).get();
  ASSERT_NE(first, nullptr);
  const std::string& first_level = testing::shipped_levels().first().scene;
  const std::string& the_end = testing::shipped_levels().win_scenes().back();
  for (const std::string& from : {first_level, std::string("Game3"), the_end}) {
    SCOPED_TRACE(from);
    run.engine.load_scene(from);
    run.run(0.5);
    exit_of(run.engine).ToMenu();
    run.run(0.5);
    EXPECT_EQ(run.engine.scene_name(), "Menu");
    EXPECT_EQ(AdController::Instance(run.engine).get(), first);
    EXPECT_EQ(ad_controllers(run.engine), 1);
  }
  // One initialisation of the advert service and one banner routine for the whole run.
  int inits = 0;
  for (const std::string& l : testing::trace_lines_of(run.engine.trace().memory(), "ad"))
    inits += l.find("\"action\":\"init\"") != std::string::npos;
  EXPECT_EQ(inits, 1);

  // The menu's start still works after coming back: the advert (5 s), then six seconds.
  run.engine.system<UiService>()->click("StartButton");
  run.run(12.0);
  EXPECT_EQ(run.engine.scene_name(), first_level);

  run.engine.load_scene(the_end);
  run.run(0.5);
  run.engine.system<UiService>()->click("PlayAgain");
  run.run(0.1);
  EXPECT_EQ(run.engine.scene_name(), first_level);
}

}  // namespace
}  // namespace rl
