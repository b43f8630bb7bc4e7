// Made for a thumb: at phone shapes (a window of a phone's size in window units, drawn at its
// pixel ratio) every button and touch target of the front end, the scenes and the adverts is at
// least 48 window units each way, none overlaps another, and every text on screen is at least 14
// units to the em: the same rules the browser test reads off the page, here for the native window
// at the same shapes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "app/windowed/render/draw_list.hpp"
#include "app/windowed/render/plate.hpp"
#include "app/windowed/render/scene_view.hpp"
#include "app/windowed/render/text_cache.hpp"
#include "app/windowed/screens/hud_layout.hpp"
#include "app/windowed/screens/menu_screens.hpp"
#include "app/windowed/screens/thumb_sizes.hpp"
#include "app/windowed/screens/touch_layout.hpp"
#include "hardening/game_run.hpp"
#include "platform/log.hpp"
#include "platform/network/network_reachability.hpp"
#include "platform/ui/ui_button.hpp"
#include "platform/ui/ui_service.hpp"

namespace rl {
namespace {

// Landscape phones, window units and pixel ratio: a 6.1-inch phone at 3, a 6.3-inch one at
// 2.625, a 5.8-inch one at 4, and a small 4.7-inch one at 2.
struct Phone {
  const char* name;
  Vec2 units;
  float ratio;
  Vec2 screen() const { return units * ratio; }
};
const Phone kPhones[] = {{"844x390@3", {844, 390}, 3.0f},
                         {"915x412@2.625", {915, 412}, 2.625f},
                         {"740x360@4", {740, 360}, 4.0f},
                         {"667x375@2", {667, 375}, 2.0f}};

struct Target {
  std::string what;
  UiRect r;
};

std::string where(const UiRect& r) {
  return "(" + std::to_string(int(r.min.x)) + "," + std::to_string(int(r.min.y)) + ")-(" +
         std::to_string(int(r.max.x)) + "," + std::to_string(int(r.max.y)) + ")";
}

bool overlap(const UiRect& a, const UiRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// Every target at least a thumb each way, on the screen, and apart from the others.
void expect_thumb_sized(const std::vector<Target>& targets, const Phone& phone) {
  const ThumbSizes thumb(phone.ratio);
  const Vec2 screen = phone.screen();
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    const Vec2 size = t.r.max - t.r.min;
    EXPECT_GE(size.x / phone.ratio, 47.99f) << t.what << " " << where(t.r);
    EXPECT_GE(size.y / phone.ratio, 47.99f) << t.what << " " << where(t.r);
    EXPECT_TRUE(t.r.min.x >= -0.5f && t.r.min.y >= -0.5f && t.r.max.x <= screen.x + 0.5f &&
                t.r.max.y <= screen.y + 0.5f)
        << t.what << " " << where(t.r) << " leaves the screen";
    for (std::size_t j = i + 1; j < targets.size(); ++j)
      EXPECT_FALSE(overlap(t.r, targets[j].r)) << t.what << " " << where(t.r) << " overlaps "
                                               << targets[j].what << " " << where(targets[j].r);
  }
  (void)thumb;
}

// Every text in the list at least 14 units to the em.
void expect_readable(const DrawList& list, const Phone& phone, const std::string& what) {
  const ThumbSizes thumb(phone.ratio);
  int texts = 0;
  for (const OverlayItem& item : list.overlay()) {
    if (!item.is_text) continue;
    const OverlayText& t = list.text_at(item.index);
    if (t.text.empty()) continue;
    ++texts;
    EXPECT_GE(t.size * 0.86f / phone.ratio, 13.99f) << what << ": \"" << t.text << "\"";
  }
  EXPECT_GT(texts, 0) << what << " shows no text";
}

// Every text of a frame at kLeastContrast or more against what it is read on, whatever the field
// behind shows (from black to white): the rectangles drawn before it that cover its line, blended
// in order over that field, and the text blended over them. A text followed at once by the same
// words is their shadow, not read.
// The game's font, for the widths of the words (measured only: nothing is drawn).
TextCache* fonts() {
  static Log log;
  static TextCache cache(log);
  return &cache;
}

void expect_legible(const DrawList& list, const std::string& what) {
  const auto& items = list.overlay();
  int texts = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].is_text) continue;
    const OverlayText& t = list.text_at(items[i].index);
    if (i + 1 < items.size() && items[i + 1].is_text &&
        list.text_at(items[i + 1].index).text == t.text)
      continue;
    if (t.colour.a < 0.05f || t.text.empty()) continue;
    ++texts;
    const float width = line_width(fonts(), t.text, t.size);
    const float left = t.align == Align::centre  ? t.x - width * 0.5f
                       : t.align == Align::right ? t.x - width
                                                 : t.x;
    for (float field : {0.0f, 1.0f}) {
      Colour behind{field, field, field, 1.0f};
      for (std::size_t k = 0; k < i; ++k) {
        if (items[k].is_text) continue;
        const OverlayRect& r = list.rect_at(items[k].index);
        if (r.angle != 0.0f || r.x > left || r.x + r.w < left + width || r.y > t.y ||
            r.y + r.h < t.y + t.size)
          continue;
        behind = Colour(glm::mix(glm::vec3(behind), glm::vec3(r.colour), r.colour.a), 1.0f);
      }
      const Colour seen(glm::mix(glm::vec3(behind), glm::vec3(t.colour), t.colour.a), 1.0f);
      EXPECT_GE(contrast_ratio(seen, behind), kLeastContrast)
          << what << ": \"" << t.text << "\" over a field of " << field;
    }
  }
  EXPECT_GT(texts, 0) << what << " shows no text";
}

MenuContext context_for(const Phone& phone) {
  MenuContext c;
  c.screen = phone.screen();
  c.safe = safe_insets(c.screen);
  c.pixel_scale = phone.ratio;
  return c;
}

void add_items(const MenuScreens& m, std::vector<Target>& out) {
  for (const MenuScreens::Item& it : m.items()) out.push_back({it.label, {it.min, it.max}});
  if (m.pause_button().action != MenuAction::none)
    out.push_back({"pause", {m.pause_button().min, m.pause_button().max}});
}

void add_scene_buttons(Engine& engine, const Phone& phone, std::vector<Target>& out) {
  std::vector<UiButton*> buttons;
  SceneView::clickable_buttons(engine, buttons);
  for (UiButton* b : buttons)
    out.push_back(
        {b->object().name(), b->layout.rect(phone.screen(), ThumbSizes(phone.ratio).target)});
}

TEST(ThumbSizes, TheFrontEndsScreensAtPhoneShapes) {
  for (const Phone& phone : kPhones) {
    SCOPED_TRACE(phone.name);
    for (bool can_quit : {false, true}) {
      for (bool touch : {false, true}) {
        for (const char* problem : {"",
                                    "/volume: expected a number from 0 to 1, not \"loud\", "
                                    "which the stored settings held in place of a volume"}) {
          MenuContext c = context_for(phone);
          c.can_quit = can_quit;
          c.touch = touch;
          c.can_vibrate = touch;
          c.settings_problem = problem;
          c.in_level = c.playing = true;
          MenuScreens m;
          m.layout(c);
          std::vector<Target> level;
          add_items(m, level);
          EXPECT_EQ(level.size(), 1u) << "the pause button alone";
          expect_thumb_sized(level, phone);
          for (MenuAction screen : {MenuAction::pause, MenuAction::settings}) {
            m.apply(screen);
            m.layout(c);
            std::vector<Target> targets;
            add_items(m, targets);
            expect_thumb_sized(targets, phone);
            DrawList list;
            list.width = static_cast<int>(c.screen.x);
            list.height = static_cast<int>(c.screen.y);
            m.build(list);
            expect_readable(list, phone,
                            screen == MenuAction::pause ? "the pause menu" : "settings");
            expect_legible(list, screen == MenuAction::pause ? "the pause menu" : "settings");
          }
        }
      }
    }
  }
}

TEST(ThumbSizes, TheScenesButtonsAdvertsAndTouchControlsAtPhoneShapes) {
  for (const Phone& phone : kPhones) {
    SCOPED_TRACE(phone.name);
    const ThumbSizes thumb(phone.ratio);
    const Vec2 screen = phone.screen();
    const AdvertLayout advert = AdvertLayout::for_screen(screen, phone.ratio);
    expect_thumb_sized({{"the advert's skip", {advert.close_min, advert.close_max}}}, phone);
    const TouchLayout touch = TouchLayout::for_screen(screen, phone.ratio);
    for (float r : {touch.stick_radius, touch.jump_radius, touch.attack_radius})
      EXPECT_GE(2.0f * r, thumb.target - 0.01f);

    ViewState view;
    view.pixel_scale = phone.ratio;
    view.touch_input = true;
    view.muted = true;
    DrawList list;

    // The menu, offline after Start: its buttons with the front end's own, and the no-internet
    // words.
    testing::GameRun menu;
    menu.engine.system<NetworkReachability>()->set(Reachability::none);
    menu.engine.load_scene_now("Menu");
    menu.run(0.5);
    menu.engine.system<UiService>()->click("StartButton");
    menu.run(0.2);
    std::vector<Target> targets;
    add_scene_buttons(menu.engine, phone, targets);
    MenuContext c = context_for(phone);
    c.on_menu = true;
    MenuScreens m;
    m.layout(c);
    add_items(m, targets);
    EXPECT_EQ(targets.size(), 2u) << "Start and Settings";
    expect_thumb_sized(targets, phone);
    SceneView(fonts()).build(menu.engine, view, int(screen.x), int(screen.y), list);
    expect_readable(list, phone, "the menu");
    expect_legible(list, "the menu offline");

    // A level played until the clock runs out: the game-over panel with its buttons, and the
    // level's display while it was played.
    testing::GameRun level;
    level.engine.load_scene_now("Game1");
    SceneView playing(fonts());
    level.run(3.0);
    playing.build(level.engine, view, int(screen.x), int(screen.y), list);
    expect_readable(list, phone, "Game1 played");
    expect_legible(list, "Game1 played");
    level.run(4.5);  // the cue sounds (countdown 44 to 41)
    playing.build(level.engine, view, int(screen.x), int(screen.y), list);
    EXPECT_TRUE(playing.glance().cue_sounding);
    expect_readable(list, phone, "Game1 while the cue sounds");
    expect_legible(list, "Game1 while the cue sounds");
    level.run(4.0);  // the robot watches (countdown 40 to 37)
    playing.build(level.engine, view, int(screen.x), int(screen.y), list);
    EXPECT_TRUE(playing.glance().watching());
    expect_readable(list, phone, "Game1 while the robot watches");
    expect_legible(list, "Game1 while the robot watches");
    // The clock runs out: at once the catch's caption, then the game-over panel.
    for (int i = 0; i < 200 && !playing.glance().caught; ++i) {
      level.run(0.25);
      playing.build(level.engine, view, int(screen.x), int(screen.y), list);
    }
    level.run(0.2);  // the caption faded in
    playing.build(level.engine, view, int(screen.x), int(screen.y), list);
    ASSERT_TRUE(playing.glance().caught && !playing.glance().game_over);
    expect_legible(list, "the catch's caption");
    level.run(60.0);
    targets.clear();
    add_scene_buttons(level.engine, phone, targets);
    EXPECT_EQ(targets.size(), 2u) << "Try again and Menu";
    expect_thumb_sized(targets, phone);
    playing.build(level.engine, view, int(screen.x), int(screen.y), list);
    expect_readable(list, phone, "the game-over panel");
    expect_legible(list, "the game-over panel");

    for (const char* win : {"Win1", "Win4"}) {
      testing::GameRun run;
      run.engine.load_scene_now(win);
      run.run(1.0);
      targets.clear();
      add_scene_buttons(run.engine, phone, targets);
      EXPECT_GE(targets.size(), 1u);
      expect_thumb_sized(targets, phone);
      SceneView(fonts()).build(run.engine, view, int(screen.x), int(screen.y), list);
      expect_readable(list, phone, win);
      expect_legible(list, win);
    }
  }
}

}  // namespace
}  // namespace rl
