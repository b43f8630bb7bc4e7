#pragma once
// Where the player can tap now, for the page around a browser run to show and its tests to tap:
// the front end's own screens' buttons, the pause button, a test video's skip button, or else the
// scene's clickable buttons.

#include <string>
#include <vector>

#include "platform/math.hpp"

namespace rl {

class Engine;
class MenuScreens;
class UiButton;

// One place to tap, in drawable pixels: a scene button by its object's name, "advert-close" on a
// test video, or a screen's button by its action ("pause", "resume", "settings", "back",
// "to-menu", "quit", "volume-down", "volume-up", "mute", "fullscreen", "vibration",
// "reset-settings").
struct Tappable {
  std::string name;
  float min_x, min_y, max_x, max_y;
  friend bool operator==(const Tappable&, const Tappable&) = default;
};

// Fills `out` with what can be tapped on a `screen` of that many pixels (`pixel_scale` of them
// to a window unit), as `menus` were laid out this frame; `buttons` is scratch space for the
// scene's buttons.
void list_tappables(Engine& engine, const MenuScreens& menus, const Vec2& screen, float pixel_scale,
                    std::vector<UiButton*>& buttons, std::vector<Tappable>& out);

}  // namespace rl
