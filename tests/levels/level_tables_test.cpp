// The member tables of the level families, held against the game design's tables: for all six
// level variants the countdown start, the check windows of the player's controller, the watch
// windows, their cue windows and the final cue of the watch schedule (all derived from the watch
// windows in the code), the method names and scenes of the scene flow, and that every class is
// registered under its name with the methods scene files and delayed calls use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/setup/setup.hpp"
#include "levels/game_over_panel.hpp"
#include "levels/level_catalogue.hpp"
#include "levels/player_level.hpp"
#include "levels/watch_schedule.hpp"
#include "levels/win_controller.hpp"
#include "platform/engine.hpp"

namespace rl {
namespace {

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

template <const PlayerTable& P, const WatchTable& W, const OverTable& O>
void expect_member(const DesignRow& d) {
  SCOPED_TRACE(d.code);
  EXPECT_EQ(P.level.code, d.code);
  EXPECT_EQ(P.level.scene, d.scene);
  EXPECT_EQ(P.level.countdown_start, d.start);
  ASSERT_EQ(P.check_count(), d.checks.size());
  for (std::size_t i = 0; i < d.checks.size(); ++i) EXPECT_EQ(P.check(i), d.checks[i]) << i;
  EXPECT_EQ(P.over_method, d.over);
  EXPECT_EQ(P.invoke_over, std::string("Invoke") + d.over);
  EXPECT_EQ(P.win_method, d.win);
  EXPECT_EQ(P.invoke_win, std::string("Invoke") + d.win);
  EXPECT_EQ(P.level.win_scene, d.win_scene);

  // The watch schedule counts from the same start as the player's controller.
  EXPECT_EQ(&W.level, &P.level);
  ASSERT_EQ(W.watch_count(), d.watches.size());
  for (std::size_t i = 0; i < d.watches.size(); ++i) {
    EXPECT_EQ(W.watch(i), d.watches[i]) << i;
    EXPECT_EQ(W.cue(i), d.cues[i]) << i;
  }
  EXPECT_EQ(W.final_cue(), d.final_cue);

  EXPECT_EQ(O.name, d.over);
  EXPECT_EQ(O.level.retry_scene, d.retry_scene);
  EXPECT_EQ(O.level.retry_advert == RetryAdvert::rewarded, d.retry_rewarded);
}

TEST(LevelTables, MembersMatchTheDesignTables) {
  expect_member<kPlayerG1, kTimerSoundBloodG1, kOver1>(kDesign[0]);
  expect_member<kPlayerG11, kTimerSoundBloodG11, kOver11>(kDesign[1]);
  expect_member<kPlayerG2, kTimerSoundBloodG2, kOver2>(kDesign[2]);
  expect_member<kPlayerG22, kTimerSoundBloodG22, kOver22>(kDesign[3]);
  expect_member<kPlayerG3, kTimerSoundBloodG3, kOver3>(kDesign[4]);
  expect_member<kPlayerG4, kTimerSoundBloodG4, kOver4>(kDesign[5]);
}

TEST(LevelTables, EveryLevelSceneHasOneRow) {
  for (const DesignRow& d : kDesign) {
    const LevelRow* row = level_of_scene(d.scene);
    ASSERT_NE(row, nullptr) << d.scene;
    EXPECT_EQ(row->code, d.code);
  }
  EXPECT_EQ(level_of_scene("Menu"), nullptr);
  EXPECT_EQ(level_of_scene("Win1"), nullptr);
}

TEST(LevelTables, WinScenesLeadToTheNextLevel) {
  EXPECT_EQ(kWin1.next_scene, "Game2");
  EXPECT_EQ(kWin11.next_scene, "Game2");
  EXPECT_EQ(kWin2.next_scene, "Game3");
  EXPECT_EQ(kWin22.next_scene, "Game3");
  EXPECT_EQ(kWin3.next_scene, "Game4");
  EXPECT_TRUE(kWin1.gated && kWin2.gated && kWin3.gated);
  EXPECT_FALSE(kWin11.gated || kWin22.gated);
}

TEST(LevelTables, EveryClassIsRegisteredWithItsMethods) {
  Engine engine;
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
  for (const char* w : {"Win1", "Win11", "Win2", "Win22", "Win3"})
    kinds.push_back({w, {"nextLevel"}});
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
