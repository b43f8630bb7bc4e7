// The countdown's clock text, the still-stick tolerance and a countdown that lands exactly on 0.

#include "levels/countdown.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rl {
namespace {

TEST(Countdown, ClockText) {
  struct Case {
    float countdown;
    const char* text;
  };
  const Case cases[] = {
      {50.0f, "00:50"},   {49.99f, "00:49"}, {25.0f, "00:25"},   {24.99f, "00:24"},
      {0.5f, "00:00"},    {0.0f, "00:00"},   {-0.01f, "00:00"},  {-0.0166667f, "00:00"},
      {60.0f, "01:00"},   {125.5f, "02:05"}, {59.999f, "00:59"}, {-61.0f, "00:00"},
      {1000.0f, "16:40"}, {-1e30f, "00:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(CountdownText(c.countdown).view()), c.text) << c.countdown;
}

TEST(Countdown, WindowsIncludeBothEnds) {
  const Window w = check_window(40.0f);
  EXPECT_TRUE(w.holds(40.0f));
  EXPECT_TRUE(w.holds(39.0f));
  EXPECT_FALSE(w.holds(40.001f));
  EXPECT_FALSE(w.holds(38.999f));
  EXPECT_EQ(watch_window(40.0f), (Window{37.0f, 40.0f}));
  EXPECT_EQ(cue_window(40.0f), (Window{41.0f, 44.0f}));
}

TEST(Countdown, StillStickTolerance) {
  EXPECT_TRUE(is_still({0.0f, 0.0f}));
  EXPECT_TRUE(is_still({0.000009f, 0.0f}));
  EXPECT_TRUE(is_still({0.0f, -0.000009f}));
  EXPECT_FALSE(is_still({0.00001f, 0.0f}));
  EXPECT_FALSE(is_still({0.0f, 0.00001f}));
  EXPECT_FALSE(is_still({0.0000071f, 0.0000071f}));  // longer than 0.00001 together
  EXPECT_FALSE(is_still({1.0f, 0.0f}));
}

// With frame deltas that divide the start value the countdown lands exactly on 0. It takes one
// more step and rests below zero, as it does with any other delta, so no window holds forever.
TEST(Countdown, LandingOnZeroTakesOneMoreStep) {
  for (float dt : {1.0f / 64.0f, 1.0f / 32.0f, 0.5f, 1.0f / 60.0f, 0.3f}) {
    float c = 50.0f;
    int at_zero = 0;
    for (int i = 0; i < 100000; ++i) {
      if (c == 0.0f) ++at_zero;
      lower_countdown(c, dt);
    }
    EXPECT_LT(c, 0.0f) << dt;
    EXPECT_GE(c, -dt) << dt;
    EXPECT_LE(at_zero, 1) << dt;
  }
  float exact = 50.0f;
  for (int i = 0; i < 3200; ++i) lower_countdown(exact, 1.0f / 64.0f);
  EXPECT_EQ(exact, 0.0f);
  lower_countdown(exact, 1.0f / 64.0f);
  EXPECT_EQ(exact, -1.0f / 64.0f);
  lower_countdown(exact, 1.0f / 64.0f);
  EXPECT_EQ(exact, -1.0f / 64.0f);
}

}  // namespace
}  // namespace rl
