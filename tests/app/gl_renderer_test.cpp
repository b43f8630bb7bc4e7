// The renderer's rebuild after a lost context: every GL resource made again, the next frame
// drawn exactly as before. Drawn offscreen (SDL_VIDEODRIVER=offscreen); skipped without a GL.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/windowed/render/draw_list.hpp"
#include "app/windowed/render/gl_renderer.hpp"
#include "app/windowed/render/scene_view.hpp"
#include "app/windowed/render/text_cache.hpp"
#include "app/windowed/screens/menu_screens.hpp"
#include "app/windowed/window/gl_window.hpp"
#include "hardening/game_run.hpp"

namespace rl {
namespace {

// A level's frame with the HUD, a pause menu over it (rounded panels, texts in several sizes)
// and the sky: every kind of resource the renderer holds is used.
TEST(GlRenderer, ARebuildMakesEveryResourceAgainAndDrawsTheSameFrame) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_EQ(SDL_Init(0), 0);
  {
    std::optional<GlWindow> window;
    try {
      window.emplace(GlWindowConfig{.width = 640, .height = 360, .vsync = false});
    } catch (const std::exception& e) {
      SDL_Quit();
      GTEST_SKIP() << "no offscreen window here: " << e.what();
    }
    testing::GameRun run;
    run.engine.load_scene_now("Game1");
    run.run(2.0);
    TextCache text(run.engine.log());
    GlRenderer gl(window->gles(), text);
    SceneView view(&text);
    DrawList list;
    MenuScreens menus;
    menus.open_pause();
    view.build(run.engine, ViewState{}, 640, 360, list);
    MenuContext c;
    c.screen = {640.0f, 360.0f};
    c.in_level = c.playing = true;
    menus.layout(c);
    menus.build(list);
    auto frame = [&](std::vector<std::uint8_t>& pixels) {
      gl.draw(list);
      gl.read_pixels(640, 360, pixels);
      window->swap();
    };
    std::vector<std::uint8_t> before, again, rebuilt;
    frame(before);
    frame(again);
    ASSERT_TRUE(before == again) << "the same list draws the same frame";
    ASSERT_GT(text.size(), 0u);

    // In a live context the old names are deleted for real: any resource not made again would
    // be drawn from a deleted name and the frame would differ.
    gl.rebuild();
    EXPECT_EQ(text.size(), 0u) << "the glyph textures are dropped with the context";
    frame(rebuilt);
    EXPECT_GT(text.size(), 0u);
    EXPECT_TRUE(before == rebuilt) << "the frame after the rebuild differs from the one before";
    gl.rebuild();
    gl.rebuild();
    frame(rebuilt);
    EXPECT_TRUE(before == rebuilt) << "a second and third rebuild in a row";
  }
  SDL_Quit();
}

}  // namespace
}  // namespace rl
