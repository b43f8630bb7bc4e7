// The player's level controller on the trace: check windows with both ends inclusive and the
// stick's tolerance, the death sequence once per frame of movement with the over method 4 s after
// each, the time-out in every level, the clock text, the red line, and a countdown landing
// exactly on 0.

#include <gtest/gtest.h>

#include <cmath>

#include "level_fixture.hpp"
#include "levels/player_level.hpp"

namespace rl::testing {
namespace {

constexpr float kDt = 1.0f / 60.0f;

TEST(PlayerLevel, CheckWindowEndsAndStickTolerance) {
  struct Case {
    float countdown;
    Vec2 stick;
    bool caught;
  };
  const Case cases[] = {
      {40.0f, {0.5f, 0.0f}, true},     {39.0f, {0.0f, -1.0f}, true},
      {40.001f, {1.0f, 0.0f}, false},  {38.999f, {1.0f, 0.0f}, false},
      {40.0f, {0.00001f, 0.0f}, true}, {40.0f, {0.000009f, 0.0f}, false},
      {39.5f, {0.0f, 0.0f}, false},    {30.0f, {1.0f, 1.0f}, true},
      {16.0f, {-1.0f, 0.0f}, true},    {15.999f, {1.0f, 0.0f}, false},
      {45.0f, {1.0f, 0.0f}, false},  // a check window of level G11, not of G1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "countdown " << c.countdown << " stick " << c.stick.x << "," << c.stick.y);
    LevelHarness h;
    h.load_level(level_kinds("G1"), false);
    for (const FrameRecord& r : h.run_to(c.countdown)) ASSERT_EQ(r.blood, 0);
    ASSERT_EQ(h.countdown(), c.countdown);
    h.set_stick(c.stick);
    const FrameRecord r = h.step(kDt);
    EXPECT_EQ(r.countdown, c.countdown);
    EXPECT_EQ(r.blood, c.caught ? 1 : 0);
    EXPECT_EQ(h.engine.pending_calls(), c.caught ? 1u : 0u);
    if (c.caught) {
      // The death sequence: "Death" set, one blood copy 1 unit above the player, both level
      // panels hidden.
      const auto anim = h.events("anim");
      ASSERT_FALSE(anim.empty());
      EXPECT_EQ(anim.back()["object"], "Player");
      EXPECT_EQ(anim.back()["param"], "Death");
      EXPECT_EQ(anim.back()["value"], true);
      const auto spawn = h.events("spawn").back();
      EXPECT_EQ(spawn["position"], json::array({0.0, 1.0, 0.0}));
      EXPECT_EQ(r.hidden, (std::vector<std::string>{"Panel123", "PanelText"}));
    }
  }
}

// Holding the stick through a check window: one blood copy and one over call per frame, the
// over method arriving 4 s after each frame that asked for it.
TEST(PlayerLevel, OneCatchPerFrameOfMovementEachOverFourSecondsLater) {
  for (const LevelKinds& k : all_level_kinds()) {
    SCOPED_TRACE(k.player);
    LevelHarness h;
    h.load_level(k, false);
    const Window check = k.row->check(0);
    h.run_to(check.hi);
    h.set_stick({0.0f, 1.0f});
    constexpr int kHeld = 20;
    std::vector<double> caught_at;
    for (int i = 0; i < kHeld; ++i) {
      const FrameRecord r = h.step(kDt);
      ASSERT_EQ(r.blood, 1) << i;
      caught_at.push_back(h.engine.time());
    }
    h.set_stick({0.0f, 0.0f});
    EXPECT_EQ(h.engine.pending_calls(), static_cast<std::size_t>(kHeld));
    // No further catch once the stick is released.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(h.step(kDt).blood, 0);

    // Each over call arrives in the first frame at or after 4 s from its request.
    std::size_t arrived = 0;
    bool shown = false;
    while (h.engine.time() < caught_at.back() + 4.5) {
      const FrameRecord r = h.step(kDt);
      const std::size_t due =
          static_cast<std::size_t>(std::count_if(caught_at.begin(), caught_at.end(), [&](double t) {
            return t + 4.0 <= h.engine.time() + 1e-6;
          }));
      arrived = kHeld - h.engine.pending_calls();
      ASSERT_EQ(arrived, due) << "at " << h.engine.time();
      if (r.shows("PanelOver")) {
        EXPECT_FALSE(shown);
        shown = true;
        EXPECT_NEAR(h.engine.time(), caught_at.front() + 4.0, 1e-4);
      }
    }
    EXPECT_EQ(arrived, static_cast<std::size_t>(kHeld));
    EXPECT_TRUE(shown);
    // The first over call stopped the level sound; the later ones changed nothing visible.
    int stops = 0;
    for (const json& e : h.events("audio"))
      if (e["object"] == "LevelSound" && e["action"] == "stop") ++stops;
    EXPECT_EQ(stops, 1);
  }
}

// Standing still through every check window still ends in the time-out: the death sequence runs
// in every frame of [0, 1], then stops once the countdown rests below zero.
TEST(PlayerLevel, TimeOutCatchesTheStillPlayerEveryFrameOfTheLastSecond) {
  for (const LevelKinds& k : all_level_kinds()) {
    SCOPED_TRACE(k.player);
    LevelHarness h;
    h.load_level(k, false);
    const int frames = static_cast<int>(k.row->countdown_start / kDt) + 200;
    int in_window = 0, blood = 0;
    double first_catch = -1.0;
    for (int i = 0; i < frames; ++i) {
      const FrameRecord r = h.step(kDt);
      const bool holds = kTimeOutWindow.holds(r.countdown);
      ASSERT_EQ(r.blood, holds ? 1 : 0) << "countdown " << r.countdown;
      if (holds) ++in_window;
      if (r.blood > 0 && first_catch < 0.0) first_catch = r.scene_time;
      blood += r.blood;
    }
    EXPECT_GE(in_window, 60);
    EXPECT_LE(in_window, 61);
    EXPECT_EQ(blood, in_window);
    EXPECT_LT(h.countdown(), 0.0f);
    EXPECT_GT(h.countdown(), -kDt);
  }
}

TEST(PlayerLevel, ClockText) {
  for (const LevelKinds& k : all_level_kinds()) {
    SCOPED_TRACE(k.player);
    LevelHarness h;
    h.load_level(k, false);
    const int start = static_cast<int>(k.row->countdown_start);
    const FrameRecord first = h.step(kDt);
    ASSERT_EQ(first.texts.size(), 1u);
    EXPECT_EQ(first.texts[0], "00:" + std::to_string(start));
    const FrameRecord second = h.step(kDt);
    ASSERT_EQ(second.texts.size(), 1u);
    EXPECT_EQ(second.texts[0], "00:" + std::to_string(start - 1));
    // Written every frame, traced only when it changes: about once per second.
    int changes = 0;
    std::string last;
    for (const FrameRecord& r : h.run(static_cast<int>(k.row->countdown_start / kDt) + 60, kDt)) {
      changes += static_cast<int>(r.texts.size());
      if (!r.texts.empty()) last = r.texts.back();
    }
    // The countdown rests below zero; its clock stops at 00:00 and changes no more.
    EXPECT_LT(h.countdown(), 0.0f);
    EXPECT_EQ(last, "00:00");
    EXPECT_EQ(changes, start - 1);  // "00:48" ... "00:00"
  }
}

TEST(PlayerLevel, RedLineLoadsTheWinSceneOneSecondLaterEvenAfterACatch) {
  for (const LevelKinds& k : all_level_kinds()) {
    SCOPED_TRACE(k.player);
    LevelHarness h;
    h.load_level(k, false);
    h.run_to(1.5f);
    // Another trigger does nothing; the red line schedules the win.
    Component* player = nullptr;
    for (const auto& c : h.named("Player").components())
      if (c->type().name == k.player) player = c.get();
    ASSERT_NE(player, nullptr);
    h.named("Panel123").set_tag("Untagged");
    player->trigger_enter(h.named("Panel123"));
    EXPECT_EQ(h.engine.pending_calls(), 0u);
    player->trigger_enter(h.named("FinishLine"));
    const double contact = h.engine.time();
    int blood = 0;
    std::vector<std::string> scenes;
    while (scenes.empty() && h.engine.time() < contact + 3.0) {
      const FrameRecord r = h.step(kDt);
      blood += r.blood;
      scenes = r.scenes;
      if (scenes.empty()) {
        ASSERT_LT(h.engine.time(), contact + 1.0 - 1e-6);
      }
    }
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0], k.row->win_scene);
    EXPECT_NEAR(h.engine.time(), contact + 1.0, kDt);
    EXPECT_GE(blood, 25);  // caught in the time-out window on the way
  }
}

// Frame deltas that divide the start value bring the countdown to exactly 0. The time-out window
// then holds for one more frame, and the countdown rests below zero: the catches stop.
TEST(PlayerLevel, CountdownLandingOnZeroStopsCatching) {
  constexpr float kExactDt = 1.0f / 64.0f;
  for (const LevelKinds& k : all_level_kinds()) {
    SCOPED_TRACE(k.player);
    LevelHarness h;
    h.load_level(k, false);
    const int frames = static_cast<int>(k.row->countdown_start / kExactDt) + 640;
    int blood = 0, at_zero = 0;
    for (int i = 0; i < frames; ++i) {
      const FrameRecord r = h.step(kExactDt);
      if (r.countdown == 0.0f) ++at_zero;
      blood += r.blood;
      if (r.countdown < 0.0f) {
        ASSERT_EQ(r.blood, 0);
      }
    }
    EXPECT_EQ(at_zero, 1);
    EXPECT_EQ(blood, 65);  // 1, 63/64, ..., 1/64, 0
    EXPECT_EQ(h.countdown(), -kExactDt);
  }
}

}  // namespace
}  // namespace rl::testing
