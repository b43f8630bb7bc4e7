// The watch schedule and the robot on the trace, frame by frame through whole levels: the cue
// restarted in every frame of each cue window, the robot turned through each watch window and
// back at rest after it (including level G22, where the last window's returns overlap the final
// turn), the red panel from the final turn on, and the robot's own scheduling.

#include <gtest/gtest.h>

#include "level_fixture.hpp"
#include "levels/watcher_robot.hpp"

namespace rl::testing {
namespace {

constexpr float kDt = 1.0f / 60.0f;
// Frames next to a window's ends, where float sums decide which side a frame falls on.
constexpr float kEdge = 2.5f * kDt;

int cues_holding(const LevelRow& row, float c) {
  int n = row.final_cue.holds(c) ? 1 : 0;
  for (std::size_t i = 0; i < row.watch_count(); ++i) n += row.cue(i).holds(c) ? 1 : 0;
  return n;
}

TEST(WatchSchedule, WholeLevelTimelines) {
  for (const LevelKinds& k : all_level_kinds()) {
    const LevelRow& row = *k.row;
    SCOPED_TRACE(k.watch);
    LevelHarness h;
    h.load_level(k);
    const std::vector<FrameRecord> frames =
        h.run(static_cast<int>((row.countdown_start + 6.0f) / kDt), kDt);

    // The last return to rest falls due 3 s after the last frame of the last watch window.
    const Window last = row.watch(row.watch_count() - 1);
    const double last_return = row.countdown_start - last.lo + 3.0;
    int cue_frames = 0;
    bool red_shown = false;
    for (const FrameRecord& r : frames) {
      const float c = r.countdown;
      SCOPED_TRACE(::testing::Message() << "countdown " << c << " scene time " << r.scene_time);
      // The cue restarts in every frame of every cue window, and only there.
      ASSERT_EQ(r.cue_plays, cues_holding(row, c));
      cue_frames += r.cue_plays;

      if (c <= kFinalTurn) {
        // Final turn: the robot turns every frame, but the returns still due from the last
        // window run after the frame's updates and win until they are all done.
        if (r.scene_time < last_return - kEdge) {
          ASSERT_FALSE(r.turned);
        }
        if (r.scene_time > last_return + kEdge) {
          ASSERT_TRUE(r.turned);
        }
        if (!red_shown) {
          ASSERT_TRUE(r.shows("PanelRed"));
          red_shown = true;
        }
        continue;
      }
      ASSERT_FALSE(r.shows("PanelRed"));
      for (std::size_t i = 0; i < row.watch_count(); ++i) {
        const Window w = row.watch(i);
        const float next = i + 1 < row.watch_count() ? row.watch(i + 1).hi : kFinalTurn;
        if (c >= w.lo + kEdge && c <= w.hi - kEdge) {
          ASSERT_TRUE(r.turned) << "watch " << i;
        }
        if (c <= w.lo - kEdge && c >= next + kEdge) {
          ASSERT_FALSE(r.turned) << "after " << i;
        }
      }
      if (c > row.watch(0).hi) {
        ASSERT_FALSE(r.turned);
      }
    }
    EXPECT_TRUE(red_shown);
    // About 60 restarts per second of cue window.
    const float cue_seconds =
        3.0f * static_cast<float>(row.watch_count()) + (row.final_cue.hi - row.final_cue.lo);
    EXPECT_NEAR(cue_frames, cue_seconds * 60.0f, 2.0f * static_cast<float>(row.watch_count() + 1));
    // Panel holder start hid both panels; the red one stays shown once shown.
    EXPECT_EQ(frames.front().hidden,
              (std::vector<std::string>{"PanelOver", "PanelRed", "PanelWin"}));
  }
}

// Level G22's end: the robot shows its final turn only once the last window's returns are over,
// about one second after the countdown reached zero.
TEST(WatchSchedule, G22FinalTurnWaitsForTheLastReturns) {
  LevelHarness h;
  h.load_level(level_kinds("G22"));
  double turned_for_good = -1.0;
  double zero_at = -1.0;
  for (const FrameRecord& r : h.run(static_cast<int>(46.0f / kDt), kDt)) {
    if (zero_at < 0.0 && r.countdown <= 0.0f) zero_at = r.scene_time;
    if (r.countdown <= kFinalTurn && r.turned && turned_for_good < 0.0)
      turned_for_good = r.scene_time;
    if (r.countdown <= kFinalTurn && !r.turned) turned_for_good = -1.0;
  }
  ASSERT_GT(zero_at, 0.0);
  EXPECT_NEAR(turned_for_good - zero_at, 1.0, 2.0 * kDt);
}

// Level G2 at exactly 4 (deltas of 1/64 s hit it): the last watch window and the final cue both
// hold, so the robot is turned and the cue starts in the same update. The return asked for by the
// window's first frame (at 7) falls due in this very frame and runs after the updates, so the
// frame ends at rest.
TEST(WatchSchedule, G2AtExactlyFourTurnsCuesThenReturns) {
  LevelHarness h;
  h.load_level(level_kinds("G2"));
  for (const FrameRecord& r : h.run_to(4.0f, 1.0f / 64.0f)) ASSERT_GT(r.countdown, 4.0f);
  const std::size_t before = h.lines.size();
  const FrameRecord r = h.step(1.0f / 64.0f);
  EXPECT_EQ(r.countdown, 4.0f);
  EXPECT_EQ(r.cue_plays, 1);
  std::vector<std::string> order;
  for (std::size_t i = before; i < h.lines.size(); ++i) {
    const json& e = h.lines[i];
    if (e["event"] == "audio" && e["object"] == "WatchSchedule") order.push_back("cue");
    if (e["event"] == "anim" && e["object"] == "Robot")
      order.push_back(e["param"].get<std::string>() + "=" + (e["value"] == true ? "1" : "0"));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"cue", "Idle=1", "Rotation=0"}));
  EXPECT_FALSE(r.turned);
  // The next frame is still in the final cue window but out of the watch window.
  const FrameRecord next = h.step(1.0f / 64.0f);
  EXPECT_EQ(next.cue_plays, 1);
  EXPECT_FALSE(next.turned);
}

// A countdown landing on exactly 0 in level G22: the final cue [0, 2] holds in that frame and
// stops with the countdown's last step below zero; the cue then plays out once.
TEST(WatchSchedule, G22CueStopsWhenTheCountdownLandsOnZero) {
  constexpr float kExactDt = 1.0f / 64.0f;
  LevelHarness h;
  h.load_level(level_kinds("G22"));
  int plays = 0;
  for (const FrameRecord& r : h.run(static_cast<int>(50.0f / kExactDt), kExactDt)) {
    if (r.countdown <= 2.0f) plays += r.cue_plays;
    if (r.countdown < 0.0f) {
      ASSERT_EQ(r.cue_plays, 0);
    }
  }
  EXPECT_EQ(plays, 129);  // 2, 127/64, ..., 0
}

TEST(WatcherRobot, ReturnsToRestThreeSecondsAfterReteurIdle) {
  LevelHarness h;
  h.load_level(level_kinds("G3"), false);
  h.step(kDt);
  auto* robot = h.engine.find_first<WatcherRobot>();
  ASSERT_NE(robot, nullptr);
  EXPECT_FALSE(robot->turned());
  robot->animRebot();
  robot->reteurIdle();
  const double asked = h.engine.time();
  // Turns in between do not move the return.
  for (;;) {
    const FrameRecord r = h.step(kDt);
    if (h.engine.time() < asked + 3.0 - 1e-6) {
      ASSERT_TRUE(r.turned) << h.engine.time() - asked;
      robot->animRebot();
      continue;
    }
    EXPECT_FALSE(r.turned);
    EXPECT_NEAR(h.engine.time() - asked, 3.0, kDt);
    break;
  }
  EXPECT_EQ(h.engine.pending_calls(), 0u);

  // The same frame: a turn before a due return ends at rest; a turn after it (here, between
  // frames) leaves it turned.
  robot->reteurIdle();
  for (int i = 0; i < 179; ++i) h.step(kDt);
  robot->animRebot();
  EXPECT_FALSE(h.step(kDt).turned);
  robot->animRebot();
  EXPECT_TRUE(h.step(kDt).turned);
}

}  // namespace
}  // namespace rl::testing
