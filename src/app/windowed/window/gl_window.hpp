#pragma once
// The game's SDL window and its OpenGL context: resizable, HiDPI-aware (drawing happens at the
// drawable's pixel size), fullscreen on request (F11 or Alt+Enter, handled by the front end).
// Asks for a 3.3 core context and falls back to OpenGL ES 3.0 where that is all there is (phones).

#include <string>

#include "app/windowed/window/pointer_space.hpp"
#include "platform/math.hpp"

struct SDL_Window;

namespace rl {

struct GlWindowConfig {
  int width = 1280, height = 720;  // window units (points on HiDPI screens)
  bool fullscreen = false;
  bool vsync = true;
  std::string title = "redlight";
};

class GlWindow {
 public:
  // Throws std::runtime_error with SDL's reason when no window or context can be had.
  explicit GlWindow(const GlWindowConfig& config);
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  bool gles() const { return gles_; }  // the context is OpenGL ES

  // In a browser the page's fullscreen, as the browser has it now (the page may have gone
  // fullscreen on the first tap, or left it on the browser's own gesture).
  void set_fullscreen(bool on);
  bool fullscreen() const;
  // The window's title; a browser's tab.
  void set_title(const std::string& title);
  // The drawable's size in pixels (at least 1 x 1): what a frame is drawn at.
  Vec2 drawable() const;
  // How this frame's pointer coordinates (window units, fractions for fingers) map to pixels.
  PointerSpace pointer_space() const;
  void swap();
  // Puts `text` on the system's clipboard; false when it has none (an offscreen run).
  bool set_clipboard(const std::string& text);

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool gles_ = false;
  bool fullscreen_ = false;
  bool offscreen_ = false;  // SDL's offscreen driver: no display, frames are only captured
};

}  // namespace rl
