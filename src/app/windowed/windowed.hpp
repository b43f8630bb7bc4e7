#pragma once
// The windowed front end: the game in an SDL window drawn with OpenGL, with sound, keyboard,
// controllers and mouse-as-touch. The same engine, scenes and loop as headless; the front end
// only feeds input before each frame, draws after it and mixes what the audio sources play.
//
// Keys of the front end itself: F11 or Alt+Enter fullscreen, M mute, Esc the pause menu (resume,
// settings, back to the menu, quit); arrows or the d-pad move the focus between buttons, Enter or
// A presses (window/event_router.hpp). Losing the window's focus pauses the game and its sound
// until the focus comes back. A hidden window (minimised, or a browser page in the background)
// opens the pause menu.
//
// Every level the player plays is recorded as a level run (app/level_runs.hpp); a run that
// reaches the red line with more time left than the layout's best becomes the best run
// (app/best_runs.hpp), whose ghost runs beside the player on the next try (app/ghost.hpp) unless
// the settings turn ghosts off, and the win scene offers "Share run": its link. With a replay
// (HeadlessOptions::replay: a file or a run's link) the run plays back instead of the player,
// under a banner with the time it had left and a "Play this level" button.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/headless.hpp"
#include "app/windowed/render/screenshots.hpp"  // ScreenshotRequest, parse_screenshot_time()
#include "app/windowed/screens/tappables.hpp"   // Tappable
#include "app/windowed/window/sdl_scope.hpp"    // display_available()

namespace rl {

struct WindowedOptions {
  int width = 1280, height = 720;  // window units
  bool fullscreen = false;
  std::vector<ScreenshotRequest> screenshots;
  long long frames = -1;      // quit after this many frames; < 0: when the window closes
  bool fixed_step = false;    // frames of exactly --dt, as fast as they render (tests, captures)
  std::string settings_file;  // empty: $XDG_CONFIG_HOME/redlight/settings.json or ~/.config/...
  bool can_quit = true;       // a program offers Quit; a browser page cannot quit
  // Told after every save of the settings file (a page copies it into its storage).
  std::function<void()> settings_saved;
  // A phone's vibration (a page's), where the device can vibrate: a buzz of so many ms. Without
  // it a game controller that can rumble buzzes instead.
  std::function<void(int ms)> vibrate;
  // "Play this level" pressed under a replay: the run's link no longer names what plays (a page
  // takes it out of its address, so a reload starts the game rather than the replay).
  std::function<void()> replay_left;
  std::string share_page;  // the page a shared run's link opens; empty: the link's fragment
};

// One windowed run of the game, frame by frame, for whichever loop drives the frames: the
// desktop's own loop in run_windowed(), or a browser's animation frames. It owns SDL for its
// whole life: SDL is set up by start() and always quit by the destructor.
class WindowedGame {
 public:
  // Opens the window and starts the game as headless does (a faulty input script is refused
  // before anything runs). nullptr, with the reason printed, when it cannot.
  static std::unique_ptr<WindowedGame> start(const HeadlessOptions& game,
                                             const WindowedOptions& options);
  ~WindowedGame();
  WindowedGame(const WindowedGame&) = delete;
  WindowedGame& operator=(const WindowedGame&) = delete;

  // One frame: the window's events, the game's step (unless paused: --dt with fixed steps, else
  // the time since the last frame, at most 0.1 s), then, when `draw`, the drawing and the
  // screenshots due. False once the run should end (quit, --frames, --seconds, a capture's
  // autoplay at its end).
  bool frame(bool draw = true);
  // Where the last frame's time went, in seconds of the steady clock (the browser's
  // performance.now() under Emscripten), drawing left out: the window's events and the pause
  // (SDL's poll included), the input fed to the game (the player's devices, or the script or
  // autoplay player that plays instead), `engine.frame` alone, and what follows it (the sound's
  // sync with the frame, autoplay's look at it). A paused frame costs only its events.
  struct FrameCost {
    double events = 0.0, input = 0.0, engine = 0.0, after = 0.0;
  };
  const FrameCost& last_frame_cost() const;
  // What the page around a browser run shows: the current scene, whether the game is held (the
  // pause menu or a lost focus), and where the player can tap now (screens/tappables.hpp).
  using Tappable = rl::Tappable;
  const std::string& scene() const;
  bool in_level() const;  // the scene is a level's (not the menu nor a win scene)
  bool paused() const;
  void tappables(std::vector<Tappable>& out);
  // Writes the settings file now when a setting changed (done at every change; a browser page
  // may also be closed at any time after it is hidden).
  void save_settings();
  // The page holds the game (hidden, a phone held upright, the drawing context lost): no game
  // time passes and its sound pauses at once; in a level the pause menu opens, to wait for the
  // player when the hold ends.
  void hold(bool held);
  // The drawing context is gone (a browser's webglcontextlost): nothing is drawn until
  // context_restored() has made every GL resource again; false when that fails.
  void context_lost();
  bool context_restored();
  // The device's own network link (a browser's navigator.onLine): down, nothing is reachable.
  void set_link(bool up);
  // Every text of the last drawn frame with its size (pixels of line height), for the page's
  // tests of what a player can read.
  struct ShownText {
    std::string text;
    float size;
  };
  void shown_texts(std::vector<ShownText>& out) const;
  // "Share run" pressed: by default (a desktop) the run's recording is written into the settings
  // folder, its link printed and put on the clipboard; a browser page shows the link instead.
  // The function gets the link and says what it did, for the button ("Link copied").
  void on_share(std::function<std::string(const std::string& link)> share);
  // The link of the level run being played (its fragment when no share page is set); empty when
  // no level run is recorded now.
  std::string level_run_link() const;
  // Ends the run: reports screenshots never taken, saves the settings and the recording.
  // Returns the process exit code.
  int finish();

 private:
  struct Parts;
  explicit WindowedGame(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> p_;
};

// Runs the game windowed; returns the process exit code (1 when no window can be opened).
int run_windowed(const HeadlessOptions& game, const WindowedOptions& options);

}  // namespace rl
