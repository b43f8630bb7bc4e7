// The front end's own screens: the pause button shows only while a level is played, the pause
// menu offers quit only where a program can quit, the settings screen leads back where it came
// from; and pictures of them over the real scenes, drawn offscreen (SDL_VIDEODRIVER=offscreen).

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/windowed/render/draw_list.hpp"
#include "app/windowed/render/gl_renderer.hpp"
#include "app/windowed/render/scene_view.hpp"
#include "app/windowed/render/text_cache.hpp"
#include "app/windowed/screens/menu_context.hpp"
#include "app/windowed/screens/menu_screens.hpp"
#include "app/windowed/window/gl_window.hpp"
#include "hardening/game_run.hpp"
#include "levels/level_glance.hpp"
#include "levels/level_result.hpp"
#include "levels/menu.hpp"
#include "platform/camera/free_look_rig.hpp"
#include "platform/ui/ui_service.hpp"
#include "real_levels.hpp"
#include "temp_assets.hpp"

namespace rl {
namespace {

namespace fs = std::filesystem;

const Vec2 kScreen{1280.0f, 720.0f};

std::vector<MenuAction> actions(const MenuScreens& m) {
  std::vector<MenuAction> out;
  MenuScreens copy = m;
  for (std::size_t i = 0; i < m.buttons(); ++i) {
    copy.set_focus(static_cast<int>(i));
    out.push_back(copy.focused());
  }
  return out;
}

TEST(MenuScreens, ThePauseButtonShowsOnlyWhileALevelIsPlayed) {
  struct Case {
    bool in_level, playing, covered, shown;
  };
  const Case cases[] = {
      {true, true, false, true},    // playing
      {true, false, false, false},  // caught, or the game-over panel is up
      {true, true, true, false},    // a video advert covers the game
      {false, true, false, false},  // a menu or win scene
  };
  for (const Case& c : cases) {
    MenuScreens m;
    MenuContext ctx;
    ctx.in_level = c.in_level;
    ctx.playing = c.playing;
    ctx.covered = c.covered;
    m.layout(ctx);
    // The button sits at the top, left of the watch signal.
    const HudLayout hud = HudLayout::for_screen(kScreen);
    const Vec2 at{hud.signal.min.x - 50.0f, hud.signal.min.y + 30.0f};
    EXPECT_EQ(m.at(at) == MenuAction::pause, c.shown) << c.in_level << c.playing << c.covered;
  }
}

TEST(MenuScreens, PauseSettingsAndBackWithQuitOnlyOnDesktop) {
  using A = MenuAction;
  for (bool desktop : {true, false}) {
    SCOPED_TRACE(desktop ? "desktop" : "web");
    MenuContext level;
    level.in_level = level.playing = true;
    level.can_quit = desktop;
    MenuScreens m;
    m.layout(level);
    EXPECT_EQ(m.apply(A::pause), A::pause);
    m.layout(level);
    ASSERT_TRUE(m.open());
    std::vector<A> pause{A::resume, A::settings, A::to_menu};
    if (desktop) pause.push_back(A::quit);
    EXPECT_EQ(actions(m), pause);
    EXPECT_EQ(m.focused(), A::resume);  // Enter at once resumes

    m.apply(A::settings);
    m.layout(level);
    EXPECT_EQ(actions(m), (std::vector<A>{A::volume_down, A::volume_up, A::mute, A::fullscreen,
                                          A::ghosts, A::back}));
    m.apply(A::back);  // back to the pause menu, on its settings button
    m.layout(level);
    EXPECT_EQ(m.screen(), MenuScreens::Screen::pause);
    EXPECT_EQ(m.focused(), A::settings);
    m.apply(A::resume);
    EXPECT_FALSE(m.open());

    // On the menu scene: settings (and quit) below the start button; back closes the screen.
    MenuContext menu;
    menu.on_menu = true;
    menu.can_quit = desktop;
    m.layout(menu);
    EXPECT_EQ(actions(m),
              desktop ? (std::vector<A>{A::settings, A::quit}) : (std::vector<A>{A::settings}));
    m.apply(A::settings);
    m.layout(menu);
    m.apply(A::back);
    EXPECT_FALSE(m.open());
  }
}

// A win scene offers its run's link only when the run was recorded (not after a scripted run),
// and says what sharing did; a replay offers the way into playing its level; neither covers the
// scene's own buttons in the middle of the screen.
TEST(MenuScreens, ShareRunOnAWinSceneAndPlayThisLevelUnderAReplay) {
  using A = MenuAction;
  MenuScreens m;
  MenuContext win;
  win.won_level = 2;
  m.layout(win);
  EXPECT_TRUE(actions(m).empty()) << "no recorded run: nothing to share";
  win.can_share = true;
  m.layout(win);
  ASSERT_EQ(actions(m), std::vector<A>{A::share_run});
  EXPECT_EQ(m.items()[0].label, "Share run");
  win.shared = "Link copied";
  m.layout(win);
  EXPECT_EQ(m.items()[0].label, "Link copied");
  MenuContext replay;
  replay.in_level = replay.playing = true;
  replay.replay = true;
  replay.replay_left = 6.2f;
  m.layout(replay);
  ASSERT_EQ(actions(m), std::vector<A>{A::play_level});
  for (const MenuContext* c : {&win, &replay}) {
    m.layout(*c);
    const MenuScreens::Item& it = m.items()[0];
    const bool middle = it.max.y > c->screen.y * 0.3f && it.min.y < c->screen.y * 0.75f &&
                        it.max.x > c->screen.x * 0.3f && it.min.x < c->screen.x * 0.7f;
    EXPECT_FALSE(middle) << it.label;
  }
  DrawList out;
  m.layout(replay);
  m.build(out);
  bool banner = false;
  for (const OverlayItem& o : out.overlay())
    banner = banner || (o.is_text && out.text_at(o.index).text == "Replay of a run - 00:06 left");
  EXPECT_TRUE(banner);
}

TEST(MenuScreens, APauseMenuLeftBehindByItsLevelCloses) {
  MenuScreens m;
  m.open_pause();
  MenuContext menu;
  menu.on_menu = true;
  m.layout(menu);
  EXPECT_FALSE(m.open());
}

// What the screens are told of the running game: the menu, a level being played, a win scene
// with the level just won (a level scene with a win recorded shows none), and Start pressed.
TEST(MenuContext, ReadFromTheRunningGame) {
  testing::GameRun run;
  last_win(run.engine) = {.level = 1, .countdown = 12.5f};
  struct Case {
    const char* scene;
    bool on_menu, in_level;
    int won_level;
  };
  const Case cases[] = {
      {"Menu", true, false, 0},
      {"Game1", false, true, 0},
      {"Win1", false, false, 1},
      {testing::shipped_levels().win_scenes().back().c_str(), false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    run.engine.load_scene_now(c.scene);
    run.run(0.5);
    LevelGlancer glancer;
    const MenuContext m = read_menu_context(run.engine, glancer.read(run.engine), kScreen);
    EXPECT_EQ(m.on_menu, c.on_menu);
    EXPECT_EQ(m.in_level, c.in_level);
    EXPECT_EQ(m.playing, true);  // nobody caught, no panel up
    EXPECT_EQ(m.won_level, c.won_level);
    EXPECT_FLOAT_EQ(m.won_left, c.won_level ? 12.5f : 0.0f);
    EXPECT_FALSE(m.starting);
  }
  last_win(run.engine) = {};

  run.engine.load_scene_now("Menu");
  run.run(0.5);
  run.engine.system<UiService>()->click("StartButton");
  run.run(0.1);
  const MenuContext m = read_menu_context(run.engine, LevelGlance{}, kScreen);
  EXPECT_TRUE(m.starting);
  EXPECT_GT(m.start_in, 0.0f);
  EXPECT_LE(m.start_in, kStartDelay);
  EXPECT_LT(m.start_min.x, m.start_max.x);
  EXPECT_LT(m.start_min.y, m.start_max.y);
}

// The screens drawn over the running game, as the windowed front end draws them.
class MenuPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDL_Init(0);
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  // Draws the scene and the screens in `m` laid out with `c`; saves and returns the picture.
  std::string draw(Engine& engine, MenuScreens& m, MenuContext c, const std::string& name) {
    if (!window) {
      try {
        window.emplace(GlWindowConfig{.width = 1280, .height = 720, .vsync = false});
      } catch (const std::exception&) {
        return {};
      }
      text.emplace(engine.log());
      gl.emplace(window->gles(), *text);
    }
    SceneView view(&*text);
    ViewState v;
    v.touch_controls = !m.open() && engine.find_first<FreeLookRig>() != nullptr;
    view.build(engine, v, 1280, 720, list);
    c.screen = kScreen;
    c.in_level = view.glance().in_level;
    c.playing = !view.glance().caught && !view.glance().game_over;
    m.layout(c);
    m.build(list);
    gl->draw(list);
    const std::string file = (out.root() / name).string();
    std::string error;
    EXPECT_TRUE(gl->save_png(file, list.width, list.height, error)) << error;
    text->end_frame();
    return file;
  }
  static int colours(const std::string& file) {
    int w = 0, h = 0, n = 0;
    unsigned char* p = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!p) return 0;
    std::vector<bool> seen(1 << 15);
    int k = 0;
    for (int i = 0; i < w * h * 4; i += 4) {
      const unsigned c = (p[i] >> 3) << 10 | (p[i + 1] >> 3) << 5 | p[i + 2] >> 3;
      if (!seen[c]) seen[c] = true, ++k;
    }
    stbi_image_free(p);
    return k;
  }

  testing::TempAssets out;
  std::optional<GlWindow> window;
  std::optional<TextCache> text;
  std::optional<GlRenderer> gl;
  DrawList list;
};

TEST_F(MenuPictures, PauseMenuSettingsStartFeedbackAndTheLastWinScene) {
  testing::GameRun run;
  run.engine.load_scene_now("Menu");
  run.run(0.5);
  // Start pressed before the advert service is ready: the menu answers at once.
  run.engine.system<UiService>()->click("StartButton");
  run.run(0.1);
  MenuScreens m;
  MenuContext c = read_menu_context(run.engine, LevelGlance{}, kScreen);
  c.can_quit = true;
  EXPECT_TRUE(c.starting);
  const std::string starting = draw(run.engine, m, c, "menu_starting.png");
  if (starting.empty()) GTEST_SKIP() << "no offscreen window here";
  const char* keep = std::getenv("REDLIGHT_KEEP_PICTURES");

  run.engine.load_scene("Game1");
  run.run(3.0);
  MenuScreens level;
  const std::string playing = draw(run.engine, level, {}, "level_pause_button.png");
  level.open_pause();
  MenuContext desktop;
  desktop.can_quit = true;
  const std::string paused = draw(run.engine, level, desktop, "pause_menu.png");
  level.apply(MenuAction::settings);
  desktop.volume = 0.7f;
  const std::string settings = draw(run.engine, level, desktop, "settings.png");

  // The end of the game: the last level's win scene.
  run.engine.load_scene(testing::shipped_levels().win_scenes().back());
  run.run(1.0);
  MenuScreens none;
  MenuContext won;
  won.won_level = testing::shipped_levels().level_count();
  won.won_left = 6.4f;
  const std::string end = draw(run.engine, none, won, "win4.png");
  for (const std::string& f : {starting, playing, paused, settings, end}) {
    EXPECT_GT(colours(f), 20) << f << " looks blank";
    if (keep)
      fs::copy_file(f, fs::path(keep) / fs::path(f).filename(),
                    fs::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace rl
