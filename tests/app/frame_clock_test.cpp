// The frame clock: a steady display gives the same delta every frame whatever the measurement's
// jitter, game time keeps to the wall clock, hitches are caught up and stalls dropped.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "app/frame_clock.hpp"

namespace rl {
namespace {

struct Display {
  const char* name;
  double rate;    // frames a second
  double jitter;  // seconds, each frame's measured start off its vsync by up to this
  int steady;     // the delta expected of most frames, in ticks
  double share;   // the least share of frames with exactly that delta
};

TEST(FrameClock, ASteadyDisplayStepsByOneDeltaAndKeepsToTheWallClock) {
  const Display displays[] = {
      {"60 Hz", 60.0, 0.0015, 12, 0.999},  {"59.94 Hz", 59.94, 0.0015, 12, 0.98},
      {"90 Hz", 90.0, 0.001, 8, 0.999},    {"120 Hz", 120.0, 0.001, 6, 0.999},
      {"144 Hz", 144.0, 0.0008, 5, 0.999}, {"30 Hz, a throttled phone", 30.0, 0.003, 24, 0.999},
  };
  for (const Display& d : displays) {
    SCOPED_TRACE(d.name);
    FrameClock clock;
    std::mt19937 dice(7);
    std::uniform_real_distribution<double> off(-d.jitter, d.jitter);
    double wall = 0.0, game = 0.0, last_start = 0.0;
    int same = 0;
    const int frames = 60 * 60;
    for (int i = 1; i <= frames; ++i) {
      // Frames start on the display's vsync, measured late or early by the jitter.
      const double start = i / d.rate + off(dice);
      const float dt = clock.step(start - last_start);
      last_start = start;
      wall = start;
      game += dt;
      if (dt == FrameClock::tick_delta(d.steady)) ++same;
      // Never more than the slack and a tick or two of jitter apart.
      ASSERT_LT(std::abs(wall - game), 0.009) << "frame " << i;
    }
    EXPECT_GE(same, static_cast<int>(d.share * frames));
  }
}

TEST(FrameClock, AHitchIsCaughtUpAtOnceAndAStallIsDropped) {
  FrameClock clock;
  for (int i = 0; i < 30; ++i) EXPECT_EQ(clock.step(1.0 / 60.0), FrameClock::tick_delta(12));
  // One frame of 80 ms: the game takes the whole of it in that frame, then steps on as before.
  EXPECT_EQ(clock.step(0.080), FrameClock::tick_delta(58));
  EXPECT_EQ(clock.step(1.0 / 60.0), FrameClock::tick_delta(12));
  // Two seconds away (a debugger, a dragged window): one longest step, the rest dropped.
  EXPECT_EQ(clock.step(2.0), FrameClock::tick_delta(72));
  float after = 0.0f;
  for (int i = 0; i < 5; ++i) after += clock.step(1.0 / 60.0);
  EXPECT_FLOAT_EQ(after, 5 * FrameClock::tick_delta(12));
}

TEST(FrameClock, ANewFrameRateIsTakenUpWithinHalfASecond) {
  FrameClock clock;
  for (int i = 0; i < 60; ++i) clock.step(1.0 / 60.0);
  // The browser drops to 30 frames a second: after half a second each step is 1/30 s, and the
  // time stepped meanwhile is the time that passed.
  double game = 0.0;
  for (int i = 0; i < 15; ++i) game += clock.step(1.0 / 30.0);
  EXPECT_NEAR(game, 15 / 30.0, (FrameClock::kSlackTicks + 1) / FrameClock::kTicksPerSecond);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(clock.step(1.0 / 30.0), FrameClock::tick_delta(24)) << i;
}

}  // namespace
}  // namespace rl
