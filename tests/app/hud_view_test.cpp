// What the level display says, frame by frame, in real levels built into draw lists headless: the
// signal's words and the seconds to the turn at given moments of level 1, the caption of a catch
// in the very frame of the catch (why it happened) and the game-over panel's title, "Finished!" in
// the frame of the red line's contact with the signal gone, and the clock growing for its last ten
// seconds.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/windowed/render/scene_view.hpp"
#include "app/windowed/screens/hud_view.hpp"
#include "levels/countdown.hpp"
#include "platform/engine.hpp"
#include "real_levels.hpp"

namespace rl {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Level : testing::ShippedScene {
  SceneView view;
  DrawList list;
  using ShippedScene::ShippedScene;
  const LevelGlance& step() {
    engine.frame(kDt);
    view.build(engine, {}, 844, 390, list);
    return view.glance();
  }
  void run_to(double t) {
    while (engine.scene_time() + 1e-9 < t) step();
  }
  // The last text drawn with these words (over its shadow, when it has one).
  const OverlayText* text(std::string_view s) const {
    const OverlayText* found = nullptr;
    for (const OverlayItem& i : list.overlay())
      if (i.is_text && list.text_at(i.index).text == s) found = &list.text_at(i.index);
    return found;
  }
  bool has(std::string_view s) const { return text(s) != nullptr; }
};

// Level 1 standing still: watches at countdown 40, 30 and 17 (scene time 10, 20, 33), the final
// cue from 4 and the final turn at 1.
TEST(HudView, TheSignalSaysWhatIsComingAndWhen) {
  struct Moment {
    double t;
    std::vector<const char*> shown, hidden;
  };
  const Moment moments[] = {
      {5.0, {kSignalGoTitle, kSignalGo}, {kSignalWarning, kSignalFreeze}},
      {6.5, {kSignalWarning, "4"}, {kSignalGoTitle}},  // 3.5 s to the turn
      {9.5, {kSignalWarning, "1"}, {}},
      {10.2, {kSignalFreeze, kSignalFreezeLine}, {kSignalWarning, kSignalWatching}},
      {11.5, {kSignalWatching, kSignalWatchingLine}, {kSignalFreeze}},
      {14.0, {kSignalGoTitle}, {kSignalWatching}},
      {46.5, {kSignalLastTurn, kSignalLastTurnLine, "3"}, {kSignalWarning}},
      {48.5, {kSignalLastTurn, "1"}, {}},
  };
  Level level("Game1");
  for (const Moment& m : moments) {
    level.run_to(m.t);
    SCOPED_TRACE("at " + std::to_string(m.t) + " s");
    for (const char* s : m.shown) EXPECT_TRUE(level.has(s)) << s;
    for (const char* s : m.hidden) EXPECT_FALSE(level.has(s)) << s;
  }
}

// In the frame the rules catch the player the caption says why, and the signal is gone.
TEST(HudView, ACatchIsExplainedInItsOwnFrame) {
  struct Case {
    bool moving;
    const char* caption;
    const char* title;
    const char* not_title;
  };
  for (const Case c : {Case{true, kCaughtMoved, "Caught!", kOverTimeUp},
                       Case{false, kCaughtTimeUp, kOverTimeUp, "Caught!"}}) {
    SCOPED_TRACE(c.caption);
    Level level("Game1");
    if (c.moving) level.hold_stick({0, 1});
    bool seen = false;
    for (int i = 0; i < 60 * 55 && !seen; ++i) {
      if (!level.step().caught) continue;
      seen = true;
      EXPECT_TRUE(level.has(c.caption));
      EXPECT_FALSE(level.has(kSignalFreeze));
      EXPECT_FALSE(level.has(kSignalGoTitle));
    }
    ASSERT_TRUE(seen);
    // Then the game-over panel, its title naming what happened.
    for (int i = 0; i < 60 * 10 && !level.step().game_over; ++i) {
    }
    ASSERT_TRUE(level.view.glance().game_over);
    EXPECT_TRUE(level.has(c.title));
    EXPECT_FALSE(level.has(c.not_title));
  }
}

// The autoplay player runs level 4 to the line: in the contact's frame "Finished!" with the time
// left, the signal retired, and it stays so until the win scene.
TEST(HudView, TheLineIsCelebratedInTheFrameOfTheContact) {
  Level level("Game4");
  std::FILE* quiet = std::fopen("/dev/null", "w");
  Autoplay autoplay(level.engine, quiet);
  int finished_frames = 0;
  std::string left;
  for (int i = 0; i < 60 * 30 && level.engine.scene_name() == "Game4"; ++i) {
    autoplay.before_frame();
    const LevelGlance& g = level.step();
    autoplay.after_frame();
    if (!g.finished || level.engine.scene_name() != "Game4") continue;
    if (finished_frames++ == 0) {
      const CountdownText clock(g.finish_countdown);
      left = std::string(clock.view()) + " left";
    }
    EXPECT_TRUE(level.has(kFinished));
    EXPECT_TRUE(level.has(left)) << left;
    for (const char* s : {kSignalGoTitle, kSignalWarning, kSignalLastTurn, kSignalFreeze})
      EXPECT_FALSE(level.has(s)) << s;
  }
  std::fclose(quiet);
  EXPECT_GT(finished_frames, 30);  // the second until the win scene
}

// The clock's text is the HUD's (the scene's own is not drawn twice), and for the last ten
// seconds it is larger and no longer white.
TEST(HudView, TheClockGrowsForItsLastTenSeconds) {
  Level level("Game1");
  level.run_to(38.5);  // countdown 11.5
  const OverlayText* calm = level.text("00:11");
  ASSERT_NE(calm, nullptr);
  const OverlayText before = *calm;
  int drawn = 0;
  for (const OverlayItem& i : level.list.overlay())
    drawn += i.is_text && level.list.text_at(i.index).text == "00:11";
  EXPECT_EQ(drawn, 2);  // the text and its shadow
  level.run_to(41.5);   // countdown 8.5
  const OverlayText* urgent = level.text("00:08");
  ASSERT_NE(urgent, nullptr);
  EXPECT_GT(urgent->size, before.size * 1.2f);
  EXPECT_LT(urgent->colour.b, 0.5f);
  EXPECT_GT(before.colour.b, 0.9f);
}

}  // namespace
}  // namespace rl
