// The game's own scene files (assets/scenes, written by tools/scenes/generate.py): every scene of
// the build loads and runs for a few seconds with nothing logged as an error, and each level
// scene carries what its level rules need, wired to each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/setup/setup.hpp"
#include "level_fixture.hpp"
#include "levels/game_over_panel.hpp"
#include "levels/level_panels.hpp"
#include "levels/level_sound.hpp"
#include "levels/player_level.hpp"
#include "platform/physics/box_collider.hpp"

namespace rl::testing {
namespace {

TEST(GameScenes, EverySceneLoadsAndRuns) {
  Engine engine(ShippedScene::config());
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

TEST(GameScenes, LevelScenesCarryTheirLevelRules) {
  for (const LevelRow& row : shipped_levels().levels()) {
    SCOPED_TRACE(row.scene);
    ShippedScene level(row.scene);
    Engine& engine = level.engine;
    engine.frame(1.0f / 60.0f);
    const TypeInfo* kind = engine.registry().find(row.player);
    ASSERT_NE(kind, nullptr);
    auto* player = static_cast<PlayerLevel*>(engine.find_first(*kind));
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->Timer);
    EXPECT_TRUE(player->blood);
    ASSERT_TRUE(player->PanelOver);
    auto* over = player->PanelOver->get_component<GameOverPanel>();
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->type().name, row.over);
    EXPECT_FALSE(player->PanelOver->active_self());
    EXPECT_TRUE(player->Panel123->active_self());
    EXPECT_TRUE(player->PanelText->active_self());
    const TypeInfo* panels = engine.registry().find(row.panels);
    ASSERT_NE(panels, nullptr);
    EXPECT_NE(engine.find_first(*panels), nullptr);
    EXPECT_TRUE(LevelSound::Instance(engine));
    // The red line is a trigger across the field, ahead of the player.
    GameObject* line = engine.find_with_tag("LigneRed");
    ASSERT_NE(line, nullptr);
    auto* trigger = line->get_component<BoxCollider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->is_trigger);
    EXPECT_GT(line->position().z, player->object().position().z + 50.0f);
  }
}

// The component kinds a scene file names, objects and children alike.
void collect_kinds(const json& objects, std::multiset<std::string>& kinds) {
  for (const json& o : objects) {
    for (const json& c : o.value("components", json::array())) kinds.insert(c["type"]);
    collect_kinds(o.value("children", json::array()), kinds);
  }
}

// The committed scenes and the level files agree: each level scene holds exactly one of each of
// its layout's classes, the contestants of its layout and no others, and no class of another
// level.
TEST(GameScenes, LevelScenesHoldTheirCatalogueRowAndContestants) {
  const auto assets = shipped_assets();
  const json list = json::parse(read_file(assets / "scenes/scenes.json"));
  const auto listed = list["scenes"].get<std::vector<std::string>>();
  const LevelCatalogue& levels = shipped_levels();
  std::set<std::string> family;  // every level class and contestant class of the game
  for (const LevelRow& row : levels.levels())
    for (const std::string* k :
         {&row.player, &row.robot, &row.watch_schedule, &row.panels, &row.over})
      family.insert(*k);
  for (const ContestantTable& t : levels.contestants()) family.insert(t.name);

  for (const LevelRow& row : levels.levels()) {
    SCOPED_TRACE(row.scene);
    EXPECT_NE(std::find(listed.begin(), listed.end(), row.scene), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), row.win_scene), listed.end());
    std::multiset<std::string> kinds;
    collect_kinds(json::parse(read_file(assets / "scenes" / (row.scene + ".json")))["objects"],
                  kinds);
    std::multiset<std::string> want;
    for (const std::string* k :
         {&row.player, &row.robot, &row.watch_schedule, &row.panels, &row.over})
      want.insert(*k);
    for (const ContestantTable& t : levels.contestants_of(row)) want.insert(t.name);
    std::multiset<std::string> have;
    for (const std::string& k : kinds)
      if (family.count(k)) have.insert(k);
    EXPECT_EQ(have, want);
    EXPECT_EQ(kinds.count(LevelSound::kKindName), 1u);
  }
}

}  // namespace
}  // namespace rl::testing
