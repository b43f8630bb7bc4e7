#pragma once
// The game's SDL window and its OpenGL context: resizable, HiDPI-aware (drawing happens at the
// drawable's pixel size), fullscreen on request (F11 or Alt+Enter, handled by the front end).
// Asks for a 3.3 core context and falls back to OpenGL ES 3.0 where that is all there is (phones).

#include <string>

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

  SDL_Window* sdl() const { return window_; }
  bool gles() const { return gles_; }  // the context is OpenGL ES
  const std::string& gl_description() const { return description_; }

  void set_fullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  // Pixels of the drawable, and window units (mouse coordinates).
  void drawable_size(int& w, int& h) const;
  void window_size(int& w, int& h) const;
  void swap();

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool gles_ = false;
  bool fullscreen_ = false;
  bool offscreen_ = false;  // SDL's offscreen driver: no display, frames are only captured
  std::string description_;
};

}  // namespace rl
