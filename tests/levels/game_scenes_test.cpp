// The game's own scene files (assets/scenes, written by tools/scenes/generate.py): every scene of
// the build loads and runs for a few seconds with nothing logged as an error, and each level
// scene carries what its level rules need, wired to each other.

#include <gtest/gtest.h>

#include "app/setup/setup.hpp"
#include "level_fixture.hpp"
#include "levels/game_over_panel.hpp"
#include "levels/level_panels.hpp"
#include "levels/level_sound.hpp"
#include "platform/physics/box_collider.hpp"

namespace rl::testing {
namespace {

EngineConfig game_config() {
  EngineConfig c;
  c.assets_root = std::filesystem::path(REDLIGHT_SOURCE_DIR) / "assets";
  return c;
}

TEST(GameScenes, EverySceneLoadsAndRuns) {
  Engine engine(game_config());
  install_game(engine);
  LogCapture log;
  engine.log().add_sink(log.sink());
  engine.load_scene_list("scenes/scenes.json");
  ASSERT_EQ(engine.scene_list().front(), "Menu");
  for (const std::string& name : engine.scene_list()) {
    SCOPED_TRACE(name);
    log.lines.clear();
    ASSERT_NO_THROW(engine.load_scene_now(name));
    for (int i = 0; i < 180; ++i) engine.frame(1.0f / 60.0f);
    for (const auto& l : log.lines) EXPECT_NE(l.level, LogLevel::error) << l.message;
  }
}

template <class Player, class Panels, class Over>
void expect_level(const LevelRow& row) {
  SCOPED_TRACE(row.scene);
  Engine engine(game_config());
  install_game(engine);
  engine.load_scene_list("scenes/scenes.json");
  engine.load_scene_now(row.scene);
  engine.frame(1.0f / 60.0f);
  Player* player = engine.find_first<Player>();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->Timer);
  EXPECT_TRUE(player->blood);
  ASSERT_TRUE(player->PanelOver);
  EXPECT_NE(player->PanelOver->template get_component<Over>(), nullptr);
  EXPECT_FALSE(player->PanelOver->active_self());
  EXPECT_TRUE(player->Panel123->active_self());
  EXPECT_TRUE(player->PanelText->active_self());
  EXPECT_NE(engine.find_first<Panels>(), nullptr);
  EXPECT_TRUE(LevelSound::Instance);
  // The red line is a trigger across the field, ahead of the player.
  GameObject* line = engine.find_with_tag("LigneRed");
  ASSERT_NE(line, nullptr);
  auto* trigger = line->get_component<BoxCollider>();
  ASSERT_NE(trigger, nullptr);
  EXPECT_TRUE(trigger->is_trigger);
  EXPECT_GT(line->position().z, player->object().position().z + 50.0f);
}

TEST(GameScenes, LevelScenesCarryTheirLevelRules) {
  expect_level<PlayerG1, Manager1, Over1>(kLevelG1);
  expect_level<PlayerG11, Manager11, Over11>(kLevelG11);
  expect_level<PlayerG2, Manager2, Over2>(kLevelG2);
  expect_level<PlayerG22, Manager2, Over22>(kLevelG22);
  expect_level<PlayerG3, Manager3, Over3>(kLevelG3);
  expect_level<PlayerG4, Manager4, Over4>(kLevelG4);
}

}  // namespace
}  // namespace rl::testing
