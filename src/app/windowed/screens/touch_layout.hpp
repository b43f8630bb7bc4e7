#pragma once
// Where the on-screen touch controls sit on a screen: a stick on the lower left (it follows the
// finger that lands on the left half) and the jump and attack buttons on the lower right. Shared
// by the input (hit tests) and the scene view (drawing).

#include <algorithm>

#include "platform/math.hpp"
#include "platform/ui/ui_layout.hpp"

namespace rl {

struct TouchLayout {
  Vec2 stick_home{0.0f};  // pixels: where the stick rests until a finger lands
  float stick_radius = 0;
  Vec2 attack{0.0f}, jump{0.0f};  // the two buttons' centres
  float attack_radius = 0, jump_radius = 0;

  // Inside the screen's safe area (safe_insets): a thumb never has to reach under a notch.
  static TouchLayout for_screen(const Vec2& screen) {
    const UiInsets safe = safe_insets(screen);
    const float s = std::min(screen.x / 1280.0f, screen.y / 720.0f);
    TouchLayout l;
    l.stick_radius = 95.0f * s;
    l.stick_home = {safe.left + 190.0f * s, screen.y - 190.0f * s};
    l.jump_radius = 70.0f * s;
    l.jump = {screen.x - safe.right - 160.0f * s, screen.y - 170.0f * s};
    l.attack_radius = 58.0f * s;
    l.attack = {screen.x - safe.right - 330.0f * s, screen.y - 110.0f * s};
    return l;
  }
};

}  // namespace rl
