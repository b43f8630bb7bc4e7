#pragma once
// Where each of SDL's events goes, once a frame before the game's step. In this order:
//   - a test video on screen takes every key, button and pointer press but Esc, F11 and M:
//     Enter, A or a press on its skip button closes it;
//   - the window: closing it quits, losing its focus holds the game until it comes back, hiding
//     or minimising it opens the pause menu;
//   - the front end's keys: F11 or Alt+Enter fullscreen, M mute, Esc or a gamepad's Start the
//     pause menu (or back out of the settings screen), the arrows, Tab or the d-pad move the
//     keyboard focus over the scene's buttons and then the front end's own, Enter or A presses
//     the focused one;
//   - a press on the front end's screens (pause button, pause menu, settings);
//   - everything else to the game's devices (SdlInput), but no key, button or pointer press
//     while a pause or settings screen is up.
// What the screens' buttons ask for is carried out here too: back to the menu through the
// level's own way out, quit, volume, mute, fullscreen, vibration, the reset of stored settings
// that could not be read; a changed setting is marked for the front end to save at once. SDL's
// word that the GL context was made anew (SDL_RENDER_DEVICE_RESET) is marked for the renderer.

#include <utility>
#include <vector>

#include "app/windowed/screens/menu_screens.hpp"
#include "platform/math.hpp"

union SDL_Event;

namespace rl {

class Engine;
class GlWindow;
struct Recorders;
class SdlAudio;
class SdlInput;
class UiButton;

struct PointerSpace;
struct Settings;

class EventRouter {
 public:
  // `recorders` are told of what the player did that a recording replays.
  EventRouter(Engine& engine, GlWindow& window, SdlInput& input, SdlAudio& audio,
              Settings& settings, MenuScreens& menus, Recorders& recorders);

  // Takes every event SDL has waiting.
  void poll();

  bool quit_asked() const { return quit_; }
  bool focus_lost() const { return focus_lost_; }
  // A setting changed since the last call (to be saved now).
  bool take_settings_changed() { return std::exchange(settings_changed_, false); }
  // The GL context was lost and made anew since the last call: every GL resource must be made
  // again.
  bool take_device_reset() { return std::exchange(device_reset_, false); }
  // The keyboard focus over the scene's clickable buttons, then the screens'; -1: none yet.
  int focus() const { return focus_; }
  // With no screen up, the focus past the scene's buttons lands on the menu scene's own (call
  // after the screens' layout of the frame).
  void hand_focus_to_screens();
  // While a replay plays, the player's keys, buttons and presses reach only the front end's
  // screens (pause, settings, "Play this level"), not the game.
  void watch_only(bool on) { watch_only_ = on; }
  // A button that asks the front end for more than a setting (share_run, play_level), once;
  // none when nothing was asked.
  MenuAction take_asked();

 private:
  void handle(const SDL_Event& e);
  bool advert_takes(const SDL_Event& e, const PointerSpace& space);
  void act(MenuAction action);
  void press_focused();
  void move_focus(int step);
  void escape();
  void toggle_fullscreen();
  void toggle_mute();

  Engine& engine_;
  GlWindow& window_;
  SdlInput& input_;
  SdlAudio& audio_;
  Settings& settings_;
  MenuScreens& menus_;
  Recorders& recorders_;
  MenuAction asked_;
  int focus_ = -1;
  bool focus_lost_ = false;
  bool quit_ = false;
  bool settings_changed_ = false;
  bool device_reset_ = false;
  bool watch_only_ = false;
  std::vector<UiButton*> buttons_;  // the scene's clickable buttons, refilled where needed
};

}  // namespace rl
