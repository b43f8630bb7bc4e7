// The level display on landscape screens from 16:9 to 21:9: no element of a level scene's own UI,
// the watch signal, the progress bar, the touch controls and the banner overlaps another, all
// within the safe area; and over the whole game played by the autoplay player, at six shapes,
// the drawn camera keeps the robot's face below the display's top band and the character above
// the bottom band, and nothing (banner, signal, bar, touch controls, the game-over panel) covers
// the player's drawn figure, running or fallen.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/setup/setup.hpp"
#include "app/windowed/render/presentation_camera.hpp"
#include "app/windowed/render/scene_view.hpp"
#include "app/windowed/screens/hud_layout.hpp"
#include "app/windowed/screens/menu_screens.hpp"
#include "app/windowed/screens/thumb_sizes.hpp"
#include "app/windowed/screens/touch_layout.hpp"
#include "levels/level_catalogue.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_service.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_element.hpp"
#include "real_levels.hpp"

namespace rl {
namespace {

EngineConfig game_config() {
  EngineConfig c;
  c.assets_root = std::filesystem::path(REDLIGHT_SOURCE_DIR) / "assets";
  return c;
}

// 16:9, a 19.5:9 phone, 21:9 and a 20:9 phone at full resolution, each as a desktop window;
// then phones' screens at their pixel ratios, where the least sizes for a thumb and an eye
// (thumb_sizes.hpp) make targets and texts larger than designed.
struct Screen {
  Vec2 pixels;
  float ratio = 1.0f;  // drawable pixels per window unit
};
const Screen kScreens[] = {{{1280, 720}},        {{1560, 720}},        {{1680, 720}},
                           {{2400, 1080}},       {{2532, 1170}, 3.0f}, {{2402, 1082}, 2.625f},
                           {{2960, 1440}, 4.0f}, {{1334, 750}, 2.0f}};

struct Box {
  const char* what;
  UiRect r;
};

bool overlap(const UiRect& a, const UiRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

UiRect around(const Vec2& c, float radius) {
  return {c - Vec2(radius), c + Vec2(radius)};
}

TEST(HudLayout, NothingOverlapsAndAllStaysInTheSafeArea) {
  for (const LevelRow& shipped : testing::shipped_levels().levels()) {
    const LevelRow* row = &shipped;
    Engine engine(game_config());
    install_game(engine);
    engine.load_scene_list("scenes/scenes.json");
    engine.load_scene_now(row->scene);
    engine.frame(1.0f / 60.0f);
    for (const auto& [screen, ratio] : kScreens) {
      SCOPED_TRACE(std::string(row->scene) + " at " + std::to_string(int(screen.x)) + "x" +
                   std::to_string(int(screen.y)) + " pixel ratio " + std::to_string(ratio));
      const ThumbSizes thumb(ratio);
      std::vector<Box> boxes;
      for (const auto& o : engine.scene()->objects()) {
        if (!o->active_in_hierarchy()) continue;
        for (const auto& c : o->components()) {
          const auto* e = dynamic_cast<const UiElement*>(c.get());
          if (!e || !e->visible()) continue;
          // Full-canvas backdrops (the red tint) lie under everything by design.
          if (dynamic_cast<const Image*>(e) && e->layout.size.x >= kUiCanvas.x) continue;
          UiRect r = e->layout.rect(screen);
          // A text raised to the least size an eye reads grows about its middle.
          if (const auto* t = dynamic_cast<const Text*>(e)) {
            const float px = thumb.text_size(
                t->font_size * std::min(screen.x / kUiCanvas.x, screen.y / kUiCanvas.y));
            const float mid = (r.min.y + r.max.y) * 0.5f;
            r.min.y = std::min(r.min.y, mid - px * 0.5f);
            r.max.y = std::max(r.max.y, mid + px * 0.5f);
          }
          boxes.push_back({o->name().c_str(), r});
        }
      }
      ASSERT_GE(boxes.size(), 3u) << "the clock, the level name and the hint";
      const HudLayout hud = HudLayout::for_screen(screen, ratio);
      const TouchLayout touch = TouchLayout::for_screen(screen, ratio);
      MenuScreens menus;
      MenuContext playing;
      playing.screen = screen;
      playing.safe = safe_insets(screen);
      playing.pixel_scale = ratio;
      playing.in_level = playing.playing = true;
      menus.layout(playing);
      boxes.push_back({"pause", {menus.pause_button().min, menus.pause_button().max}});
      UiRect progress = hud.progress;
      progress.max.x += 150.0f * hud.scale;  // its "… m to go" read-out
      boxes.push_back({"signal", hud.signal});
      boxes.push_back({"progress", progress});
      boxes.push_back({"stick", around(touch.stick_home, touch.stick_radius)});
      boxes.push_back({"jump", around(touch.jump, touch.jump_radius)});
      boxes.push_back({"banner", hud.banner});
      const UiInsets safe = safe_insets(screen);
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        const UiRect& a = boxes[i].r;
        if (std::string_view(boxes[i].what) != "banner") {
          EXPECT_GE(a.min.x, safe.left) << boxes[i].what;
          EXPECT_LE(a.max.x, screen.x - safe.right) << boxes[i].what;
        }
        EXPECT_GE(a.min.y, 0.0f) << boxes[i].what;
        EXPECT_LE(a.max.y, screen.y) << boxes[i].what;
        for (std::size_t k = i + 1; k < boxes.size(); ++k)
          EXPECT_FALSE(overlap(a, boxes[k].r)) << boxes[i].what << " and " << boxes[k].what;
        // The top band holds the top elements whole; the rest start below the bottom band.
        if (a.max.y <= screen.y * 0.5f) {
          EXPECT_LE(a.max.y, hud.top_band + 1.0f) << boxes[i].what;
        }
      }
      EXPECT_GE(touch.stick_home.y - touch.stick_radius, hud.top_band);
    }
  }
}

// Where a world point lands on the screen of `list` (pixels from the top), or -1 behind.
float screen_y(const DrawList& list, const Vec3& p) {
  const glm::vec4 clip = list.projection * list.view * glm::vec4(p, 1.0f);
  if (clip.w <= 0.01f) return -1.0f;
  return (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(list.height);
}
bool on_screen_x(const DrawList& list, const Vec3& p) {
  const glm::vec4 clip = list.projection * list.view * glm::vec4(p, 1.0f);
  return clip.w > 0.01f && std::abs(clip.x / clip.w) < 1.0f;
}

// The six shapes a level is drawn at: 16:9 small, HD and full, a 19.5:9 phone, 21:9 and 21:9 at
// full resolution.
const Vec2 kShapes[] = {{640, 360}, {1280, 720}, {1920, 1080},
                        {844, 390}, {1680, 720}, {2560, 1080}};

// What covers the player's drawn figure in the latest build: the banner, the signal, the
// progress bar, the touch controls while drawn, the game-over panel while open. Empty: nothing.
std::string covering(const SceneView& view, const HudLayout& hud, const Vec2& screen) {
  if (!view.player_drawn()) return {};
  const UiRect& figure = view.player_on_screen();
  auto circle = [](const Vec2& c, float r) { return UiRect{c - Vec2(r), c + Vec2(r)}; };
  std::vector<Box> boxes{
      {"banner", hud.banner}, {"signal", hud.signal}, {"progress", hud.progress}};
  if (view.touch_shown()) {
    const TouchLayout touch = TouchLayout::for_screen(screen);
    boxes.push_back({"stick", circle(touch.stick_home, touch.stick_radius)});
    boxes.push_back({"jump", circle(touch.jump, touch.jump_radius)});
    if (view.attack_shown()) boxes.push_back({"attack", circle(touch.attack, touch.attack_radius)});
  }
  const LevelGlance& g = view.glance();
  if (g.game_over && g.panel_over)
    boxes.push_back({"game-over panel", g.panel_over->get_component<Image>()->layout.rect(screen)});
  for (const Box& b : boxes)
    if (overlap(figure, b.r)) return b.what;
  return {};
}

TEST(HudLayout, TheDrawnCameraKeepsTheFaceAndTheCharacterClearThroughTheWholeGame) {
  for (const Vec2& screen : kShapes) {
    SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
    Engine engine(game_config());
    install_game(engine);
    engine.load_scene_list("scenes/scenes.json");
    engine.load_scene_now(engine.scene_list().front());
    std::FILE* quiet = std::fopen("/dev/null", "w");
    Autoplay autoplay(engine, quiet);
    SceneView view;
    DrawList list;
    const HudLayout hud = HudLayout::for_screen(screen);
    int level_frames = 0, face_frames = 0, face_under = 0, feet_under = 0, covered = 0;
    std::string what;
    for (int i = 0; i < 60 * 600 && !autoplay.finished(); ++i) {
      autoplay.before_frame();
      engine.frame(1.0f / 60.0f);
      autoplay.after_frame();
      view.build(engine, {}, static_cast<int>(screen.x), static_cast<int>(screen.y), list);
      const LevelGlance& g = view.glance();
      if (!g.in_level || g.caught) continue;
      ++level_frames;
      const Vec3 face = g.robot->position() + Vec3(0, PresentationCamera::kRobotFaceHeight, 0);
      if (on_screen_x(list, face)) {
        ++face_frames;
        const float y = screen_y(list, face);
        if (y >= 0.0f && y < hud.top_band) ++face_under;
      }
      if (screen_y(list, g.player->position()) > hud.bottom_band) ++feet_under;
      if (const std::string c = covering(view, hud, screen); !c.empty()) {
        ++covered;
        what = c + " at " + engine.scene_name() + " " + std::to_string(engine.scene_time());
      }
    }
    std::fclose(quiet);
    EXPECT_EQ(covered, 0) << "frames with the figure covered, the last by the " << what;
    EXPECT_TRUE(autoplay.succeeded());
    EXPECT_GT(level_frames, 60 * 100);
    EXPECT_GT(face_frames, level_frames / 2);
    EXPECT_EQ(face_under, 0) << "frames with the robot's face under the top band";
    EXPECT_EQ(feet_under, 0) << "frames with the character's feet under the bottom band";
  }
}

// Caught by moving at the first check, or by the clock: from the catch to well after the
// game-over panel, the body (feet and the head lying behind them) stays in the picture, below the
// top band and above the bottom band.
TEST(HudLayout, TheCaughtCameraKeepsTheFallenCharacterInView) {
  struct Case {
    const char* scene;
    bool move;
  };
  for (const Case c : {Case{"Game1", true}, Case{"Game3", false}}) {
    for (const Vec2& screen : kShapes) {
      SCOPED_TRACE(std::string(c.scene) + (c.move ? " moving" : " standing"));
      Engine engine(game_config());
      install_game(engine);
      engine.load_scene_list("scenes/scenes.json");
      engine.load_scene_now(c.scene);
      if (c.move) {
        InputService* input = engine.system<InputService>();
        input->set_active_device(InputDeviceKind::touch);
        input->set_left_stick(InputDeviceKind::touch, {0, 1});
      }
      SceneView view;
      DrawList list;
      const HudLayout hud = HudLayout::for_screen(screen);
      int caught_frames = 0, out_of_view = 0, covered = 0;
      std::string what;
      double over_at = -1.0, caught_at = -1.0;
      for (int i = 0; i < 60 * 60 && (over_at < 0 || engine.scene_time() < over_at + 3.0); ++i) {
        engine.frame(1.0f / 60.0f);
        view.build(engine, {}, static_cast<int>(screen.x), static_cast<int>(screen.y), list);
        const LevelGlance& g = view.glance();
        if (!g.caught) continue;
        if (g.game_over && over_at < 0) over_at = engine.scene_time();
        if (caught_at < 0) caught_at = engine.scene_time();
        ++caught_frames;
        // The figure falls on its back within about a second; its head then lies behind its feet.
        Vec3 facing = g.player->forward();
        facing.y = 0;
        const bool lying = engine.scene_time() > caught_at + 1.2;
        const Vec3 head = g.player->position() + (lying ? -facing * 1.8f : Vec3(0, 1.8f, 0));
        for (const Vec3& p : {g.player->position(), head}) {
          const float y = screen_y(list, p);
          if (!on_screen_x(list, p) || y < hud.top_band || y > hud.bottom_band) ++out_of_view;
        }
        if (const std::string w = covering(view, hud, screen); !w.empty()) {
          ++covered;
          what = w + " at " + std::to_string(engine.scene_time() - caught_at) + " s";
        }
      }
      EXPECT_EQ(covered, 0) << "frames with the fallen figure covered, the last by the " << what;
      EXPECT_GT(over_at, 0.0) << "the game-over panel never opened";
      EXPECT_GT(caught_frames, 60 * 5);
      EXPECT_EQ(out_of_view, 0);
    }
  }
}

// At every level's first frame, at each of the six shapes, the crowd stands in the picture: at
// least twenty contestants with their middles inside the drawn frame.
TEST(HudLayout, ACrowdOfTwentyIsInViewAtEveryLevelsStart) {
  for (const LevelRow& row : testing::shipped_levels().levels()) {
    Engine engine(game_config());
    install_game(engine);
    engine.load_scene_list("scenes/scenes.json");
    engine.load_scene_now(row.scene);
    engine.frame(1.0f / 60.0f);
    std::vector<GameObject*> crowd;
    engine.find_all_with_tag("Contestant", crowd);
    for (const Vec2& screen : kShapes) {
      SCOPED_TRACE(row.scene + " at " + std::to_string(int(screen.x)) + "x" +
                   std::to_string(int(screen.y)));
      SceneView view;
      DrawList list;
      view.build(engine, {}, static_cast<int>(screen.x), static_cast<int>(screen.y), list);
      int in_view = 0;
      for (const GameObject* c : crowd) {
        const Vec3 middle = c->position() + Vec3(0, 0.9f, 0);
        const float y = screen_y(list, middle);
        if (on_screen_x(list, middle) && y > 0.0f && y < screen.y) ++in_view;
      }
      EXPECT_GE(in_view, 20) << "of " << crowd.size() << " contestants";
    }
  }
}

}  // namespace
}  // namespace rl
