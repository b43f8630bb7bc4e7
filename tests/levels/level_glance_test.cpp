// What the level display reads from the rules, over the game's own level scenes: the watch
// signal is up in every frame in which moving would be fatal and stays up until the robot rests;
// every turn is announced by the warning from its cue's start;
// the reason for a catch is the window that caught the player, also when the game-over panel
// opens inside the time-out window; the progress runs from the start to the red line.

#include <gtest/gtest.h>

#include "levels/level_catalogue.hpp"
#include "levels/level_glance.hpp"
#include "platform/animation/animator.hpp"
#include "platform/engine.hpp"
#include "real_levels.hpp"

namespace rl {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Level : testing::ShippedScene {
  LevelGlancer glancer;
  using ShippedScene::ShippedScene;
  const LevelGlance& step() {
    engine.frame(kDt);
    return glancer.read(engine);
  }
};

bool deadly_for(const LevelRow& row, float countdown) {
  for (const Watch& w : row.watches)
    if (w.check.holds(countdown)) return true;
  return kTimeOutWindow.holds(countdown);
}

// Standing still through a whole level: the signal rises once per watch, in the frame before the
// one whose check catches a mover, and falls only once the robot's animator is at rest again.
TEST(LevelGlance, SignalCoversEveryDeadlyFrameUntilTheRobotRests) {
  for (const LevelRow& shipped : testing::shipped_levels().levels()) {
    SCOPED_TRACE(shipped.scene);
    Level level(shipped.scene);
    const LevelRow* row = level_catalogue(level.engine).of_scene(shipped.scene);
    ASSERT_NE(row, nullptr);
    bool was = false;
    int rises = 0;
    const int frames = static_cast<int>((row->countdown_start + 2.0f) / kDt);
    for (int i = 0; i < frames; ++i) {
      const LevelGlance& g = level.step();
      ASSERT_TRUE(g.in_level);
      ASSERT_EQ(g.row, row);
      // The countdown the next frame's checks will test.
      if (deadly_for(*row, g.countdown)) {
        ASSERT_TRUE(g.watching()) << "at " << g.countdown;
      }
      if (g.watching() && !was) {
        ++rises;
        EXPECT_TRUE(deadly_for(*row, g.countdown) || g.final_turn)
            << "the signal rose early, at " << g.countdown;
      }
      if (was && !g.watching()) {
        const Animator* robot = g.robot->get_component<Animator>();
        EXPECT_FALSE(robot->get_bool("Rotation"));
        EXPECT_EQ(robot->current_state_name(), "Idle");
      }
      was = g.watching();
    }
    // One per watch and the final turn.
    EXPECT_EQ(rises, static_cast<int>(row->watch_count()) + 1);
    EXPECT_TRUE(was) << "the final turn holds to the end";
  }
}

// Standing still through a whole level: every turn is announced. From each cue's start the
// signal shows the warning with the seconds left, counting down frame by frame, until the very
// frame the signal turns to watching; the final turn's warning says it is the last, so the
// time-out never comes without one. The deadly second counts down from 1 to 0.
TEST(LevelGlance, EveryTurnIsAnnouncedWithTheSecondsLeft) {
  for (const LevelRow& shipped : testing::shipped_levels().levels()) {
    SCOPED_TRACE(shipped.scene);
    Level level(shipped.scene);
    const LevelRow* row = level_catalogue(level.engine).of_scene(shipped.scene);
    ASSERT_NE(row, nullptr);
    Signal was = Signal::go;
    float warned = 0.0f, last_turn_in = 0.0f;
    bool warned_last = false;
    int warnings = 0, turns = 0;
    const int frames = static_cast<int>((row->countdown_start + 2.0f) / kDt);
    for (int i = 0; i < frames; ++i) {
      const LevelGlance& g = level.step();
      const Signal now = g.signal();
      if (now == Signal::warning) {
        ASSERT_GT(g.turn_in, 0.0f);
        ASSERT_LE(g.turn_in, 4.0f + 1e-4f) << "at " << g.countdown;
        if (was == Signal::warning) {
          EXPECT_NEAR(g.turn_in, last_turn_in - kDt, 1e-4f);
        } else {
          ++warnings;
          warned = 0.0f;
        }
        warned += kDt;
        last_turn_in = g.turn_in;
        warned_last = g.last_turn;
      }
      if (now == Signal::watching && was != Signal::watching) {
        ++turns;
        // Announced for the whole of its cue, right up to the frame before, even while the
        // robot still turns back from the watch before (the final turn of Game22 has a cue of
        // one second only).
        EXPECT_EQ(was, Signal::warning) << "a turn without a warning at " << g.countdown;
        EXPECT_GE(warned, (g.final_turn ? 1.0f : 4.0f) - 1.5f * kDt);
        EXPECT_LE(last_turn_in, kDt + 1e-4f);
        EXPECT_EQ(warned_last, g.final_turn);
      }
      if (g.deadly) {
        EXPECT_GE(g.deadly_left, 0.0f);
        EXPECT_LE(g.deadly_left, 1.0f + 1e-4f);
      }
      was = now;
    }
    EXPECT_EQ(turns, static_cast<int>(row->watch_count()) + 1);
    EXPECT_EQ(warnings, turns);
  }
}

struct CatchCase {
  const char* scene;
  float move_from;  // countdown from which the stick is held forward; < 0: never
  CaughtReason reason;
};

// Game22's last check window [4, 5] opens the game-over panel four seconds later, when the
// countdown is already in the time-out window: the reason stays the one that caught the player.
TEST(LevelGlance, TheReasonIsTheWindowThatCaughtThePlayer) {
  const CatchCase cases[] = {
      {"Game1", -1.0f, CaughtReason::time_ran_out},
      {"Game1", 50.0f, CaughtReason::moved},
      {"Game22", 5.3f, CaughtReason::moved},
      {"Game4", -1.0f, CaughtReason::time_ran_out},
  };
  for (const CatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " moving from " + std::to_string(c.move_from));
    Level level(c.scene);
    const LevelRow& row = testing::shipped_level_of_scene(c.scene);
    bool over = false;
    for (int i = 0; i < static_cast<int>((row.countdown_start + 6.0f) / kDt) && !over; ++i) {
      const LevelGlance& g = level.step();
      if (c.move_from >= 0.0f && g.countdown <= c.move_from && !g.caught) level.hold_stick({0, 1});
      if (!g.caught) {
        EXPECT_EQ(g.reason, CaughtReason::none);
      }
      over = g.game_over;
    }
    ASSERT_TRUE(over);
    EXPECT_EQ(level.glancer.last().reason, c.reason);
  }
}

TEST(LevelGlance, ProgressRunsFromTheStartTowardTheLine) {
  Level level("Game4");
  const LevelGlance& first = level.step();
  ASSERT_NE(first.finish_line, nullptr);
  EXPECT_NEAR(first.progress, 0.0f, 0.01f);
  const float length = first.distance;
  EXPECT_NEAR(length, first.finish_line->position().z - first.player->position().z, 0.5f);
  // Running until the first check catches the runner, most of the way down the field.
  level.hold_stick({0, 1});
  float last = length;
  for (int i = 0; i < 60 * 12; ++i) {
    const LevelGlance& g = level.step();
    EXPECT_LE(g.distance, last + 1e-3f);
    last = g.distance;
  }
  EXPECT_GT(level.glancer.last().progress, 0.5f);
  EXPECT_LT(level.glancer.last().progress, 1.0f);
}

}  // namespace
}  // namespace rl
