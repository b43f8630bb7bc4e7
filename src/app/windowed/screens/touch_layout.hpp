#pragma once
// Where the on-screen touch controls sit on a screen: a stick on the lower left (it follows the
// finger that lands on the left half) and the jump and attack buttons on the lower right, none
// smaller than a thumb (thumb_sizes.hpp). Shared by the input (hit tests) and the scene view
// (drawing).

#include <algorithm>

#include "app/windowed/screens/thumb_sizes.hpp"
#include "platform/math.hpp"
#include "platform/ui/ui_layout.hpp"

namespace rl {

struct TouchLayout {
  Vec2 stick_home{0.0f};  // pixels: where the stick rests until a finger lands
  float stick_radius = 0;
  Vec2 attack{0.0f}, jump{0.0f};  // the two buttons' centres
  float attack_radius = 0, jump_radius = 0;

  // Inside the screen's safe area (safe_insets): a thumb never has to reach under a notch.
  // `pixel_scale`: drawable pixels per window unit.
  static TouchLayout for_screen(const Vec2& screen, float pixel_scale = 1.0f) {
    const UiInsets safe = safe_insets(screen);
    const float s = std::min(screen.x / 1280.0f, screen.y / 720.0f);
    const float least = ThumbSizes(pixel_scale).target * 0.5f;
    TouchLayout l;
    l.stick_radius = std::max(95.0f * s, least);
    l.stick_home = {safe.left + 190.0f * s, screen.y - 190.0f * s};
    l.jump_radius = std::max(70.0f * s, least);
    l.jump = {screen.x - safe.right - 160.0f * s, screen.y - 170.0f * s};
    l.attack_radius = std::max(58.0f * s, least);
    l.attack = {screen.x - safe.right - 330.0f * s, screen.y - 110.0f * s};
    return l;
  }
};

}  // namespace rl
