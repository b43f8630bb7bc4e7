#pragma once
// What the front end's screens are told of each frame, read from the running game: whether a
// level runs and is still played (from the level's glance), the menu scene and its pressed Start,
// a video advert over the game, and on a win scene the level just won with its time left. The
// settings shown and whether the build can quit are the front end's to fill in.

#include <string>

#include "app/windowed/screens/menu_screens.hpp"
#include "platform/math.hpp"

namespace rl {

class Engine;
struct LevelGlance;

// The menu scene: the first scene of the game's list.
bool on_menu_scene(const Engine& engine);

// The name of the screen for the window's title (a browser tab's): "Level 2 - redlight",
// "Level 2 cleared - redlight", "Settings - redlight", or "redlight" on the menu.
std::string screen_title(const Engine& engine, MenuScreens::Screen screen);

// The context for a frame of `screen` pixels (`pixel_scale` of them to a window unit) drawn from
// `glance`.
MenuContext read_menu_context(const Engine& engine, const LevelGlance& glance, const Vec2& screen,
                              float pixel_scale = 1.0f);

}  // namespace rl
