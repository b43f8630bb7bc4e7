// A played run laid over the plan, read back from the run's trace: the autoplay player is never
// caught and its contestants change state where their schedules say; a stick held in a check
// window is caught in that window; a saved trace of a run draws what the live run drew.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/timeline/chart.hpp"
#include "app/timeline/drawing.hpp"
#include "app/timeline/level_tables.hpp"
#include "app/timeline/svg.hpp"
#include "real_levels.hpp"
#include "timeline_runs.hpp"

namespace rl::timeline {
namespace {

using testing::stick_script;
using testing::TempFolder;
using testing::timeline_of;

// One frame at 60 frames a second, and a little.
constexpr float kFrame = 1.0f / 60.0f + 1e-3f;

TEST(TimelineRun, AutoplayIsNeverCaughtAndItsContestantsKeepTheirSchedules) {
  for (const std::string& scene : level_scenes(rl::testing::shipped_levels())) {
    SCOPED_TRACE(scene);
    HeadlessOptions options;
    options.scene = scene;
    options.autoplay = true;
    const TimelineData data = timeline_of(options);
    ASSERT_TRUE(data.run);
    const RunOverlay& run = *data.run;
    EXPECT_TRUE(run.catches.empty()) << catch_text(data.plan, run.catches.front());
    ASSERT_TRUE(run.win);
    EXPECT_EQ(run.next_scene, data.plan.win_scene);
    EXPECT_FLOAT_EQ(*run.red_line, *run.win + 1.0f);
    EXPECT_FALSE(run.speed.empty());
    // The robot turned in every watch window the run lived through, from its first frame.
    for (const Window& w : data.plan.watches) {
      if (w.hi <= *run.win) continue;
      EXPECT_TRUE(std::any_of(run.robot_turned.begin(), run.robot_turned.end(),
                              [&](const Window& t) { return std::fabs(t.hi - w.hi) < kFrame; }))
          << "watch from " << w.hi;
    }
    // Every contestant changed state at each moment of its schedule the run lived through.
    ASSERT_EQ(run.contestants.size(), data.plan.contestants.size());
    for (std::size_t i = 0; i < run.contestants.size(); ++i) {
      const ContestantPlan& plan = data.plan.contestants[i];
      SCOPED_TRACE(plan.name);
      std::vector<PlanEntry> lived;
      for (const PlanEntry& e : plan.entries)
        if (e.at > *run.win) lived.push_back(e);
      const auto& changes = run.contestants[i].changes;
      ASSERT_EQ(changes.size(), lived.size());
      for (std::size_t k = 0; k < lived.size(); ++k) {
        EXPECT_EQ(changes[k].state, lived[k].state);
        EXPECT_LE(lived[k].at - changes[k].at, kFrame) << "entry at " << lived[k].at;
        EXPECT_GE(lived[k].at - changes[k].at, 0.0f) << "entry at " << lived[k].at;
      }
    }
  }
}

struct StickCase {
  const char* scene;
  double on, off;              // seconds of the level's time the stick is held
  std::vector<int> caught_in;  // the check windows that catch, in order; -1: the time-out
};

TEST(TimelineRun, AStickHeldInACheckWindowIsCaughtInThatWindow) {
  const std::vector<StickCase> cases{
      {"Game1", 10.2, 10.6, {0, -1}},  // countdown 39.8: the first check window, 40-39
      {"Game1", 11.5, 12.5, {-1}},     // 38.5 to 37.5: the robot looks, but after its check
      {"Game4", 16.4, 16.8, {1, -1}},  // 8.6: Game4's second check window, 9-8
      {"Game22", 0.0, 0.0, {-1}},      // standing still: only the time-out
  };
  for (const StickCase& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " stick from " + std::to_string(c.on));
    TempFolder folder;
    HeadlessOptions options;
    options.scene = c.scene;
    options.input = stick_script(folder, c.scene, c.on, c.off);
    options.seconds = level_plan(rl::testing::shipped_levels(), c.scene)->countdown_start + 2.0;
    const TimelineData data = timeline_of(options);
    ASSERT_TRUE(data.run);
    std::vector<int> caught_in;
    for (const Catch& k : data.run->catches) {
      EXPECT_TRUE(k.in_window);
      caught_in.push_back(k.check);
      const Window w = k.check < 0 ? data.plan.time_out : data.plan.checks[k.check];
      EXPECT_TRUE(w.holds(k.at)) << k.at;
    }
    EXPECT_EQ(caught_in, c.caught_in);
    EXPECT_FALSE(data.run->win);
    // What the picture says of the first catch.
    const Chart chart = make_chart(data.plan, &*data.run);
    const auto& marks = chart.lanes[2].marks;
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks.front().label, "caught: " + catch_text(data.plan, data.run->catches.front()));
  }
}

TEST(TimelineRun, ASavedTraceDrawsWhatTheLiveRunDrew) {
  TempFolder folder;
  HeadlessOptions options;
  options.scene = "Game2";
  options.seed = 7;
  options.input = stick_script(folder, "Game2", 2.0, 10.4);  // caught at 30, in 30-29
  options.seconds = 45.0;
  const TimelineData live = timeline_of(options);

  HeadlessOptions traced = options;
  traced.trace = folder.file("run.jsonl");
  ASSERT_EQ(run_headless(traced), 0);
  HeadlessOptions none;
  const TimelineData saved = timeline_of(none, {"out.svg", traced.trace});

  ASSERT_TRUE(live.run && saved.run);
  EXPECT_EQ(saved.plan.scene, "Game2");
  ASSERT_EQ(live.run->catches.size(), 2u);
  EXPECT_EQ(live.run->catches[0].check, 0);
  RunOverlay from_file = *saved.run;
  from_file.source = live.run->source;
  EXPECT_EQ(from_file, *live.run);
  EXPECT_EQ(to_svg(draw_chart(make_chart(saved.plan, &from_file))),
            to_svg(draw_chart(make_chart(live.plan, &*live.run))));
}

}  // namespace
}  // namespace rl::timeline
