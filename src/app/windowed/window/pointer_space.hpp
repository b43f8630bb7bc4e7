#pragma once
// SDL's pointer coordinates turned into drawable pixels, the one place that does it: the mouse
// reports window units, a finger a fraction of the window's size. The window says what its
// space is this frame (GlWindow::pointer_space()).

#include <optional>

#include "platform/math.hpp"

union SDL_Event;

namespace rl {

struct PointerSpace {
  float pixel_scale = 1.0f;  // drawable pixels per window unit
  Vec2 screen{1.0f};         // the drawable's size, pixels
  // Where a mouse button, mouse motion or finger event is, in pixels; nullopt for other events.
  std::optional<Vec2> at(const SDL_Event& e) const;
};

}  // namespace rl
