// The shipped level files, held against the game design's tables on purpose: for the six layouts
// of the four designed levels the countdown start, the check windows of the player's controller,
// the watch windows, their cue windows and the final cue of the watch schedule (all derived from
// the watch windows in the code), the method names and scenes of the scene flow, and that every
// class is registered under its name with the methods scene files and delayed calls use. Only
// those designed levels are checked: a level added by a file is not the design's to restate.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/setup/setup.hpp"
#include "levels/level_catalogue.hpp"
#include "platform/engine.hpp"
#include "real_levels.hpp"

namespace rl {
namespace {

using testing::shipped_level;
using testing::shipped_levels;

struct DesignRow {
  const char* code;
  const char* scene;
  float start;
  std::vector<Window> checks;
  std::vector<Window> watches;
  std::vector<Window> cues;
  Window final_cue;
  const char* over;
  const char* win;
  const char* win_scene;
  const char* retry_scene;
  bool retry_rewarded;
};

// Written out from the design's member tables, not computed.
const std::vector<DesignRow> kDesign = {
    {"G1",
     "Game1",
     50,
     {{39, 40}, {29, 30}, {16, 17}},
     {{37, 40}, {27, 30}, {14, 17}},
     {{41, 44}, {31, 34}, {18, 21}},
     {2, 4},
     "Over1",
     "Win1",
     "Win1",
     "Game11",
     false},
    {"G11",
     "Game11",
     50,
     {{44, 45}, {34, 35}, {21, 22}},
     {{42, 45}, {32, 35}, {19, 22}},
     {{46, 49}, {36, 39}, {23, 26}},
     {2, 4},
     "Over11",
     "Win1",
     "Win1",
     "Game1",
     true},
    {"G2",
     "Game2",
     40,
     {{29, 30}, {19, 20}, {6, 7}},
     {{27, 30}, {17, 20}, {4, 7}},
     {{31, 34}, {21, 24}, {8, 11}},
     {2, 4},
     "Over2",
     "Win2",
     "Win2",
     "Game22",
     true},
    {"G22",
     "Game22",
     40,
     {{27, 28}, {17, 18}, {4, 5}},
     {{25, 28}, {15, 18}, {2, 5}},
     {{29, 32}, {19, 22}, {6, 9}},
     {0, 2},
     "Over22",
     "Win2",
     "Win2",
     "Game2",
     true},
    {"G3",
     "Game3",
     30,
     {{19, 20}, {9, 10}},
     {{17, 20}, {7, 10}},
     {{21, 24}, {11, 14}},
     {2, 4},
     "Over3",
     "Win3",
     "Win3",
     "Game3",
     true},
    {"G4",
     "Game4",
     25,
     {{14, 15}, {8, 9}},
     {{12, 15}, {6, 9}},
     {{16, 19}, {10, 13}},
     {2, 4},
     "Over4",
     "Win4",
     "Win4",
     "Game4",
     true},
};

TEST(LevelTables, TheDesignedLayoutsMatchTheDesignTables) {
  for (const DesignRow& d : kDesign) {
    SCOPED_TRACE(d.code);
    const LevelRow& row = shipped_level(d.code);
    EXPECT_EQ(row.scene, d.scene);
    EXPECT_EQ(shipped_levels().of_scene(d.scene), &row);
    EXPECT_EQ(row.countdown_start, d.start);
    ASSERT_EQ(row.watch_count(), d.checks.size());
    for (std::size_t i = 0; i < d.checks.size(); ++i) {
      EXPECT_EQ(row.check(i), d.checks[i]) << i;
      EXPECT_EQ(row.watch(i), d.watches[i]) << i;
      EXPECT_EQ(row.cue(i), d.cues[i]) << i;
    }
    EXPECT_EQ(row.final_cue, d.final_cue);
    EXPECT_EQ(row.player, std::string("Player") + d.code);
    EXPECT_EQ(row.over, d.over);
    EXPECT_EQ(row.win_scene, d.win);
    EXPECT_EQ(row.win_scene, d.win_scene);
    EXPECT_EQ(row.retry_scene, d.retry_scene);
    EXPECT_EQ(row.retry_advert == RetryAdvert::rewarded, d.retry_rewarded);
  }
  EXPECT_EQ(shipped_levels().of_scene("Menu"), nullptr);
  EXPECT_EQ(shipped_levels().of_scene("Win1"), nullptr);
}

TEST(LevelTables, TheDesignedWinScenesLeadToTheNextLevel) {
  struct Design {
    const char* name;
    const char* scene;
    const char* next;
  };
  const Design design[] = {
      {"Win1", "Win1", "Game2"}, {"Win2", "Win2", "Game3"}, {"Win3", "Win3", "Game4"}};
  const std::vector<WinRow>& rows = shipped_levels().win_controllers();
  for (const Design& d : design) {
    SCOPED_TRACE(d.name);
    auto it =
        std::find_if(rows.begin(), rows.end(), [&](const WinRow& w) { return w.name == d.name; });
    ASSERT_NE(it, rows.end());
    EXPECT_EQ(it->win_scene, d.scene);
    EXPECT_EQ(it->next_scene, d.next);
  }
  // One controller a level but the last (a level added by a file brings its own); whatever the
  // last level is, its win scene ends the game: no controller leads out of it.
  EXPECT_EQ(rows.size(), shipped_levels().win_scenes().size() - 1);
  const std::string& last = shipped_levels().win_scenes().back();
  EXPECT_TRUE(shipped_levels().is_last_win_scene(last));
  for (const WinRow& w : rows) EXPECT_NE(w.win_scene, last) << w.name;
}

TEST(LevelTables, EveryClassIsRegisteredWithItsMethods) {
  EngineConfig config;
  config.assets_root = testing::shipped_assets();
  Engine engine(config);
  install_game(engine);
  const TypeRegistry& r = engine.registry();
  struct Kind {
    std::string name;
    std::vector<std::string> methods;
  };
  std::vector<Kind> kinds;
  for (const DesignRow& d : kDesign) {
    const std::string code = std::string(d.code).substr(1);
    kinds.push_back({std::string("Player") + d.code,
                     {"Death", "hit", std::string("Invoke") + d.over, d.over,
                      std::string("Invoke") + d.win, d.win}});
    kinds.push_back({std::string("Rebot") + d.code, {"animRebot", "idleRebot", "reteurIdle"}});
    kinds.push_back({std::string("TimerSoundBlood") + d.code, {}});
    kinds.push_back({d.over, {"Restart"}});
  }
  for (const char* m : {"Manager1", "Manager11", "Manager2", "Manager3", "Manager4"})
    kinds.push_back({m, {"panelred", "panelwin"}});
  for (const char* w : {"Win1", "Win2", "Win3"}) kinds.push_back({w, {"nextLevel"}});
  kinds.push_back({"Menu", {"StartButton", "InvokeStart"}});
  kinds.push_back({"Audi", {"Aud"}});
  kinds.push_back({"aud", {"soun"}});
  kinds.push_back({"Button", {"audButton"}});
  kinds.push_back({"Winir", {"winir"}});
  kinds.push_back({"orvaneadsRVB", {"Showvideo", "Showreward", "Showbanner", "Hidebanner"}});
  for (const Kind& k : kinds) {
    const TypeInfo* info = r.find(k.name);
    ASSERT_NE(info, nullptr) << k.name;
    for (const std::string& m : k.methods)
      EXPECT_NE(info->find_method(m), nullptr) << k.name << "." << m;
  }
  // The result handler and the banner wait are the ad controller's own.
  EXPECT_EQ(r.find("orvaneadsRVB")->find_method("HandleShowResult"), nullptr);
  // "Game22" has no panel holder of its own.
  EXPECT_EQ(r.find("Manager22"), nullptr);
}

}  // namespace
}  // namespace rl
