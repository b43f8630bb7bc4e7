#pragma once
// The windowed front end: the game in an SDL window drawn with OpenGL, with sound, keyboard,
// controllers and mouse-as-touch. The same engine, scenes and loop as headless; the front end
// only feeds input before each frame, draws after it and mixes what the audio sources play.
//
// Keys of the front end itself: F11 or Alt+Enter fullscreen, M mute, Esc the pause overlay
// (resume, quit); arrows or the d-pad move the focus between buttons, Enter or A presses.
// Losing the window's focus pauses the game and its sound until the focus comes back.

#include <string>
#include <vector>

#include "app/headless.hpp"

namespace rl {

// A frame to save as PNG: when the scene named `scene` (or any scene, when empty) reaches `t`
// seconds of scene time.
struct ScreenshotRequest {
  std::string scene;
  double t = 0.0;
  std::string file;
};

struct WindowedOptions {
  int width = 1280, height = 720;  // window units
  bool fullscreen = false;
  std::vector<ScreenshotRequest> screenshots;
  long long frames = -1;      // quit after this many frames; < 0: when the window closes
  bool fixed_step = false;    // frames of exactly --dt, as fast as they render (tests, captures)
  std::string settings_file;  // empty: $XDG_CONFIG_HOME/redlight/settings.json or ~/.config/...
};

// Parses "T" or "SCENE@T" (T seconds of scene time, not negative); false on anything else.
bool parse_screenshot_time(const std::string& text, ScreenshotRequest& out);

// True when a window can be opened: a display, or an SDL video driver named in the environment.
bool display_available();

// Runs the game windowed; returns the process exit code (1 when no window can be opened).
int run_windowed(const HeadlessOptions& game, const WindowedOptions& options);

}  // namespace rl
