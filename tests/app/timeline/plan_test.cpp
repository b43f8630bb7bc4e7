// The plan of every level as the timeline draws it, held against the tables the game runs on:
// the cue, watch and check lanes hold the level row's windows, and every contestant class of the
// level has a lane whose bars are its schedule moved onto the level's clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/timeline/chart.hpp"
#include "app/timeline/level_tables.hpp"
#include "levels/level_catalogue.hpp"
#include "real_levels.hpp"

namespace rl::timeline {
namespace {

std::vector<Window> windows_of(const std::vector<Bar>& bars) {
  std::vector<Window> out;
  for (const Bar& b : bars) out.push_back({b.lo, b.hi});
  return out;
}

using rl::testing::shipped_levels;

TEST(TimelinePlan, EveryLevelsLanesHoldItsTables) {
  ASSERT_EQ(level_scenes(shipped_levels()), rl::testing::shipped_level_scenes());
  for (const LevelRow& shipped : shipped_levels().levels()) {
    const LevelRow* row = &shipped;
    SCOPED_TRACE(row->scene);
    const auto plan = level_plan(shipped_levels(), row->scene);
    ASSERT_TRUE(plan);
    const Chart chart = make_chart(*plan, nullptr);
    EXPECT_EQ(chart.start, row->countdown_start);

    std::vector<Window> cues, watches, checks;
    for (std::size_t i = 0; i < row->watch_count(); ++i) {
      cues.push_back(row->cue(i));
      watches.push_back(row->watch(i));
      checks.push_back(row->check(i));
    }
    cues.push_back(row->final_cue);
    watches.push_back({0.0f, kFinalTurn});
    checks.push_back(kTimeOutWindow);
    ASSERT_GE(chart.lanes.size(), 3u);
    EXPECT_EQ(windows_of(chart.lanes[0].plan), cues);
    EXPECT_EQ(windows_of(chart.lanes[1].plan), watches);
    EXPECT_EQ(windows_of(chart.lanes[2].plan), checks);
    EXPECT_EQ(chart.lanes[2].plan.back().style, Style::time_out);

    // One lane per contestant class of the level, in table order.
    const auto tables = shipped_levels().contestants_of(*row);
    ASSERT_EQ(chart.lanes.size(), 3 + tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
      const ContestantTable& t = tables[i];
      const Lane& lane = chart.lanes[3 + i];
      SCOPED_TRACE(std::string(t.name));
      EXPECT_EQ(lane.title, t.name);
      const float offset = t.countdown_start - row->countdown_start;
      // Every entry of the schedule that falls on the axis is a bar from its moment to the next.
      std::vector<Window> want;
      std::vector<Style> styles;
      for (std::size_t e = 0; e < t.entries.size(); ++e) {
        const float at = t.entries[e].threshold - offset;
        if (at <= 0.0f) continue;
        const float next = e + 1 < t.entries.size() ? t.entries[e + 1].threshold - offset : 0.0f;
        want.push_back({next, at});
        styles.push_back(t.entries[e].action == ContestantAction::Idle  ? Style::stand
                         : t.entries[e].action == ContestantAction::Run ? Style::run
                                                                        : Style::fall);
      }
      EXPECT_EQ(windows_of(lane.plan), want);
      std::vector<Style> got_styles;
      for (const Bar& b : lane.plan) got_styles.push_back(b.style);
      EXPECT_EQ(got_styles, styles);
      if (auto blood = t.blood_window()) {
        ASSERT_EQ(lane.blood.size(), 1u);
        EXPECT_EQ(windows_of(lane.blood)[0], (Window{blood->lo - offset, blood->hi - offset}));
      } else {
        EXPECT_TRUE(lane.blood.empty());
      }
      const bool flagged = !lane.marks.empty() && lane.marks[0].kind == MarkKind::finisher;
      EXPECT_EQ(flagged, !t.is_runner());
    }
  }
}

// Two contestants of level 3 count from 50 while the level counts from 30: their moments fall
// 20 seconds earlier on the level's clock, and what falls after its end is told in a note.
TEST(TimelinePlan, AContestantOnItsOwnClockIsMovedOntoTheLevels) {
  const Chart chart = make_chart(*level_plan(shipped_levels(), "Game3"), nullptr);
  const Lane* lane = nullptr;
  for (const Lane& l : chart.lanes)
    if (l.title == "Anim4G3") lane = &l;
  ASSERT_NE(lane, nullptr);
  const std::vector<Window> want{{29, 30}, {20, 29}, {16, 20}, {10, 16}, {5, 10}, {-3, 5}};
  EXPECT_EQ(windows_of(lane->plan), want);
  EXPECT_EQ(
      lane->note,
      "own clock +20 s  \xc2\xb7  after 0: stands at -3, falls at -19, blood -19\xe2\x80\x93-20");
  EXPECT_EQ(windows_of(lane->blood), (std::vector<Window>{{-20, -19}}));
}

TEST(TimelinePlan, OnlyLevelScenesHaveAPlan) {
  for (const char* scene : {"Menu", "Win1", "NoSuchScene", ""})
    EXPECT_FALSE(level_plan(shipped_levels(), scene)) << scene;
}

}  // namespace
}  // namespace rl::timeline
