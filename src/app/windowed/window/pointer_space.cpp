/*
 * Turns an SDL event's position into drawable pixels: at a scale of 2 a mouse at (100, 50) gives
 * (200, 100), and a finger at 0.5 lands mid-screen.
 */
#include "app/windowed/window/pointer_space.hpp"

#include <SDL.h>

namespace rl {

std::optional<Vec2> PointerSpace::at(const SDL_Event& e) const {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return Vec2{e.button.x * pixel_scale, e.button.y * pixel_scale};
    case SDL_MOUSEMOTION:
      return Vec2{e.motion.x * pixel_scale, e.motion.y * pixel_scale};
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      return Vec2{e.tfinger.x * screen.x, e.tfinger.y * screen.y};
    default:
      return std::nullopt;
  }
}

}  // namespace rl
