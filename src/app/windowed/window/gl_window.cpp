#include "app/windowed/window/gl_window.hpp"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include "app/windowed/render/gl.hpp"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace rl {

namespace {

SDL_GLContext make_context(SDL_Window* window, bool es) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  return SDL_GL_CreateContext(window);
}

// Samples per pixel of the window's multisampling: 4, or REDLIGHT_GL_SAMPLES (0 or 1: none). A
// software renderer (Mesa's, with no GPU) draws a 4-sample frame in about two and a half times
// the time of a plain one.
int samples_per_pixel() {
  const char* text = std::getenv("REDLIGHT_GL_SAMPLES");
  if (!text || !*text) return 4;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (*end != '\0' || n < 0 || n > 16)
    throw std::runtime_error("REDLIGHT_GL_SAMPLES must be a whole number from 0 to 16, not \"" +
                             std::string(text) + "\"");
  return static_cast<int>(n);
}

}  // namespace

GlWindow::GlWindow(const GlWindowConfig& config) {
  const int samples = samples_per_pixel();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             config.width, config.height, flags);
  if (!window_ && samples > 1) {  // some drivers refuse multisampling: try once without
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               config.width, config.height, flags);
  }
  if (!window_) {
    const std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("cannot open a window: " + reason);
  }
  fullscreen_ = config.fullscreen;
  const char* driver = SDL_GetCurrentVideoDriver();
  offscreen_ = driver && std::string_view(driver) == "offscreen";
#ifdef __EMSCRIPTEN__
  context_ = make_context(window_, true);  // a browser has WebGL 2, which is OpenGL ES 3.0
  gles_ = true;
#else
  context_ = make_context(window_, false);
  if (!context_) {
    context_ = make_context(window_, true);
    gles_ = context_ != nullptr;
  }
#endif
  if (!context_) {
    const std::string reason = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("no OpenGL 3.3 or OpenGL ES 3.0 context: " + reason);
  }
#ifndef __EMSCRIPTEN__
  gles_ = gles_ || !epoxy_is_desktop_gl();
#endif
  SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);
}

GlWindow::~GlWindow() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

#ifdef __EMSCRIPTEN__
// The page's fullscreen is the document's (page.js): SDL's own would only resize the canvas.
EM_JS(int, page_fullscreen, (), { return document.fullscreenElement ? 1 : 0; });
EM_JS(void, page_toggle_fullscreen, (), { Module.redlightToggleFullscreen(); });

void GlWindow::set_fullscreen(bool on) {
  if (on != fullscreen()) page_toggle_fullscreen();
}

bool GlWindow::fullscreen() const {
  return page_fullscreen() != 0;
}
#else
void GlWindow::set_fullscreen(bool on) {
  if (on == fullscreen_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    fullscreen_ = on;
}

bool GlWindow::fullscreen() const {
  return fullscreen_;
}
#endif

void GlWindow::set_title(const std::string& title) {
  SDL_SetWindowTitle(window_, title.c_str());
}

Vec2 GlWindow::drawable() const {
  int w = 1, h = 1;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h))};
}

PointerSpace GlWindow::pointer_space() const {
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  const Vec2 screen = drawable();
  return {.pixel_scale = screen.x / static_cast<float>(std::max(1, w)), .screen = screen};
}

void GlWindow::swap() {
  SDL_GL_SwapWindow(window_);
  // With no display (the offscreen driver's pbuffer) a swap paces nothing and flushes nothing:
  // the software rasteriser then queues frame after frame of draw data, over 2 GB in a minute of
  // captures. Waiting for each frame keeps it at one.
  if (offscreen_) glFinish();
}

bool GlWindow::set_clipboard(const std::string& text) {
  return !offscreen_ && SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace rl
