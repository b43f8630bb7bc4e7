/*
 * Starts SDL with no subsystem, keeping the result for ok(), and quits it at the end; the display
 * check needs one of three variables non-empty.
 */
#include "app/windowed/window/sdl_scope.hpp"

#include <SDL.h>

#include <cstdlib>
#include <iostream>

namespace rl {

SdlScope::SdlScope() {
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  ok_ = SDL_Init(0) == 0;
  if (!ok_) std::cerr << "redlight: " << SDL_GetError() << "\n";
}

SdlScope::~SdlScope() {
  SDL_Quit();
}

bool display_available() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(v);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace rl
