// The picture reads at its default size: no text runs into another or off the picture, every
// bar stays on the axis and wide enough to see, and the styles stay apart in greyscale. Checked
// for every level's plan and autoplay run and for a made-up level of 300 seconds with 50
// contestants.

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "app/timeline/chart.hpp"
#include "app/timeline/drawing.hpp"
#include "app/timeline/level_tables.hpp"
#include "app/timeline/raster.hpp"
#include "real_levels.hpp"
#include "timeline_runs.hpp"

namespace rl::timeline {
namespace {

// A long level: a watch every 20 seconds and 50 contestants, each stopping at every watch and
// 40 of them falling at one; the names are as long as the game's longest.
LevelPlan long_level() {
  LevelPlan p = *level_plan(rl::testing::shipped_levels(), "Game1");
  p.scene = "Game300";
  p.code = "G300";
  p.countdown_start = 300.0f;
  p.cues.clear();
  p.watches.clear();
  p.checks.clear();
  for (float hi = 290.0f; hi > 10.0f; hi -= 20.0f) {
    p.watches.push_back(watch_window(hi));
    p.checks.push_back(check_window(hi));
    p.cues.push_back(cue_window(hi));
  }
  p.contestants.clear();
  for (int i = 0; i < 50; ++i) {
    ContestantPlan c;
    c.name = "AnimWin" + std::to_string(i) + "G300";
    c.target_tag = "Robot3";
    c.finisher = i >= 40;
    c.entries.push_back({300.0f, ContestantState::stand});
    c.entries.push_back({299.0f, ContestantState::run});
    for (float hi = 290.0f; hi > 10.0f; hi -= 20.0f) {
      if (!c.finisher && hi == 290.0f - 20.0f * static_cast<float>(i % 14)) {
        c.entries.push_back({hi, ContestantState::fall});
        c.blood = Window{hi - 1.0f, hi};
        break;
      }
      c.entries.push_back({hi, ContestantState::stand});
      c.entries.push_back({hi - 3.0f - static_cast<float>(i % 3), ContestantState::run});
    }
    p.contestants.push_back(c);
  }
  return p;
}

void expect_readable(const Drawing& d, float seconds) {
  std::vector<Box> boxes;
  for (const Item& item : d.items) {
    if (const auto* t = std::get_if<TextItem>(&item)) {
      const Box b = text_box(*t);
      EXPECT_GE(b.x0, 0.0f) << t->text;
      EXPECT_LE(b.x1, d.width) << t->text;
      EXPECT_GE(b.y0, 0.0f) << t->text;
      EXPECT_LE(b.y1, d.height) << t->text;
      for (std::size_t i = 0; i < boxes.size(); ++i)
        EXPECT_FALSE(b.overlaps(boxes[i])) << "\"" << t->text << "\" runs into text " << i;
      boxes.push_back(b);
    } else if (const auto* r = std::get_if<RectItem>(&item)) {
      EXPECT_GE(r->x, 0.0f);
      EXPECT_LE(r->x + r->w, d.width + 0.01f);
      EXPECT_LE(r->y + r->h, d.height);
    }
  }
  EXPECT_GT(boxes.size(), 20u);
  // A second of the countdown, the shortest window, is a few pixels wide at the least.
  EXPECT_GE((d.width - 300.0f) / seconds, 3.0f);
}

TEST(TimelineLayout, NoTextOverlapsOnAnyLevelPlanOrRun) {
  FontFiles fonts;
  std::string error;
  ASSERT_TRUE(find_fonts(fonts, error)) << error;
  for (const std::string& scene : level_scenes(rl::testing::shipped_levels())) {
    SCOPED_TRACE(scene);
    const LevelPlan plan = *level_plan(rl::testing::shipped_levels(), scene);
    HeadlessOptions options;
    options.scene = scene;
    options.autoplay = true;
    const TimelineData data = testing::timeline_of(options);
    ASSERT_TRUE(data.run);
    for (const Drawing& d :
         {draw_chart(make_chart(plan, nullptr)), draw_chart(make_chart(data.plan, &*data.run))}) {
      expect_readable(d, plan.countdown_start);
      // The layout places texts by its estimate of their widths: the font must not come out wider.
      for (const Item& item : d.items) {
        if (const auto* t = std::get_if<TextItem>(&item)) {
          EXPECT_LE(rendered_width(fonts, *t), text_width(t->text, t->size, t->bold)) << t->text;
        }
      }
    }
  }
}

TEST(TimelineLayout, ALongLevelWithFiftyContestantsStaysReadable) {
  const LevelPlan plan = long_level();
  const Drawing d = draw_chart(make_chart(plan, nullptr));
  expect_readable(d, plan.countdown_start);
  // A caught run over it: the catch labels find room or are left to the summary.
  RunOverlay run;
  run.source = "a made-up run";
  run.ended = 150.0f;
  for (const Window& w : plan.checks)
    if (w.hi > 150.0f) run.catches.push_back({w.hi - 0.1f, 0, true});
  run.speed = {{299.0f, 8.0f}, {150.0f, 0.0f}};
  expect_readable(draw_chart(make_chart(plan, &run)), plan.countdown_start);
}

// Greyscale keeps what colour keeps: styles of one brightness differ in their pattern.
TEST(TimelineLayout, StylesDifferInBrightnessOrPattern) {
  const Drawing d =
      draw_chart(make_chart(*level_plan(rl::testing::shipped_levels(), "Game1"), nullptr));
  std::set<std::tuple<int, int>> looks;
  int swatches = 0;
  for (const Item& item : d.items) {
    const auto* r = std::get_if<RectItem>(&item);
    if (!r || !r->outline) continue;  // the legend's swatches are the outlined rectangles
    ++swatches;
    const int grey = (299 * r->fill.r + 587 * r->fill.g + 114 * r->fill.b) / 1000;
    looks.insert({grey / 24, static_cast<int>(r->pattern)});
  }
  EXPECT_EQ(swatches, 10);
  EXPECT_EQ(looks.size(), 10u);
}

}  // namespace
}  // namespace rl::timeline
