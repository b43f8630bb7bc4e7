// The countdown's clock text, the still-stick tolerance and a countdown that lands exactly on 0.

#include "levels/countdown.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/ui/text.hpp"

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

// Every value the steady span of a countdown holds reads as that countdown does: checked for every
// float within a few thousand steps of each whole second from -2 to 70, and on a sweep between.
TEST(Countdown, AClockReadingHoldsOverItsWholeSteadySpan) {
  auto reading = [](float c) { return std::string(CountdownText(c).view()); };
  std::vector<float> values;
  for (int k = -2; k <= 70; ++k) {
    float up = static_cast<float>(k), down = up;
    for (int i = 0; i < 3000; ++i) {
      values.push_back(up);
      values.push_back(down);
      up = std::nextafter(up, 1e9f);
      down = std::nextafter(down, -1e9f);
    }
  }
  for (float c = -2.0f; c < 70.0f; c += 0.0137f) values.push_back(c);
  for (float c : values) {
    const CountdownText::Span span = CountdownText::steady(c);
    ASSERT_TRUE(span.lo <= c && c < span.hi) << c;
    const std::string text = reading(c);
    const float last = std::nextafter(span.hi, -1e9f);
    if (std::isfinite(span.lo)) {
      ASSERT_EQ(reading(span.lo), text) << c;
    }
    ASSERT_EQ(reading(last), text) << c;
  }
}

// Several writers of one clock each frame (the level's components, two countdowns, a panel writing
// over it) leave the text and its trace as writing the reading every time would.
TEST(Countdown, AClockWrittenByManyShowsWhatTheLastWriterRead) {
  auto run = [](bool shortcut) {
    Engine engine;
    engine.trace().open_memory();
    GameObject& o = engine.create_object("Clock");
    Text& text = engine.add_component<Text>(o);
    float a = 50.0f, b = 30.5f;
    for (int frame = 0; frame < 1200; ++frame) {
      for (float c : {a, a, b, a}) {
        if (shortcut)
          show_countdown(text, c);
        else
          text.set_text(CountdownText(c).view());
      }
      if (frame % 97 == 0) text.set_text("PAUSED");
      if (frame % 5 == 0) {
        if (shortcut)
          show_countdown(text, a);
        else
          text.set_text(CountdownText(a).view());
      }
      engine.frame(1.0f / 60.0f);
      lower_countdown(a, 1.0f / 60.0f);
      lower_countdown(b, 1.0f / 60.0f);
    }
    return engine.trace().memory();
  };
  const std::string plain = run(false);
  EXPECT_NE(plain.find("PAUSED"), std::string::npos);
  EXPECT_EQ(run(true), plain);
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
