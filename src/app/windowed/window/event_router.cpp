/*
 * Drains SDL's queue and passes each event down a chain: a playing advert video may take it, then
 * the window and front-end handling, and what is left goes to the game's input. Keys, gamepad
 * buttons and pointer presses that hit a front-end button all end in act, which changes settings
 * at once or leaves a flag or request for the owner to collect. Focus is kept in two places:
 * focus_ counts over scene buttons and then front-end buttons while no screen is up, and the menus
 * keep their own while one is.
 */
#include "app/windowed/window/event_router.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "app/recorders.hpp"
#include "app/windowed/render/scene_view.hpp"
#include "app/windowed/screens/menu_context.hpp"
#include "app/windowed/screens/menu_screens.hpp"
#include "app/windowed/settings.hpp"
#include "app/windowed/sound/sdl_audio.hpp"
#include "app/windowed/window/gl_window.hpp"
#include "app/windowed/window/sdl_input.hpp"
#include "levels/scene_exit.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/engine.hpp"
#include "platform/ui/ui_button.hpp"
#include "platform/ui/ui_service.hpp"

namespace rl {

namespace {

// Edges count as inside.
bool inside(const Vec2& p, const Vec2& min, const Vec2& max) {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

}  // namespace

// Holds references only, so everything passed in must outlive the router.
EventRouter::EventRouter(Engine& engine, GlWindow& window, SdlInput& input, SdlAudio& audio,
                         Settings& settings, MenuScreens& menus, Recorders& recorders)
    : engine_(engine),
      window_(window),
      input_(input),
      audio_(audio),
      settings_(settings),
      menus_(menus),
      recorders_(recorders),
      asked_(MenuAction::none) {}

// Reading clears the request. There is room for one, so a second request before this call replaces
// the first.
MenuAction EventRouter::take_asked() {
  const MenuAction a = asked_;
  asked_ = MenuAction::none;
  return a;
}

void EventRouter::poll() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

void EventRouter::toggle_fullscreen() {
  // What was asked for: a browser answers the request a moment later.
  const bool on = !window_.fullscreen();
  window_.set_fullscreen(on);
  settings_.fullscreen = on;
  settings_changed_ = true;
}

void EventRouter::toggle_mute() {
  settings_.muted = !settings_.muted;
  audio_.set_muted(settings_.muted);
  settings_changed_ = true;
}

// Carries out what a button of the front end's own screens asks for.
void EventRouter::act(MenuAction action) {
  // The menus see the action first, and the switch runs on what they hand back. Values without a
  // case here need nothing more from the router.
  switch (menus_.apply(action)) {
    case MenuAction::to_menu:
      // Through the level's own way out, as the game-over panel's Menu button goes.
      SceneExit::leave_to_menu(engine_);
      recorders_.to_menu();
      break;
    case MenuAction::quit:
      quit_ = true;
      break;
    case MenuAction::volume_down:
    case MenuAction::volume_up: {
      const float step = action == MenuAction::volume_up ? 0.1f : -0.1f;
      // Rounding to tenths stops float error from building up over many presses: 0.72 plus a step
      // is 0.82, which becomes 0.8. A step up from 1.0 is clamped back to 1.0.
      settings_.volume =
          std::clamp(std::round((settings_.volume + step) * 10.0f) / 10.0f, 0.0f, 1.0f);
      audio_.set_volume(settings_.volume);
      settings_changed_ = true;
      break;
    }
    case MenuAction::mute:
      toggle_mute();
      break;
    case MenuAction::fullscreen:
      toggle_fullscreen();
      break;
    case MenuAction::vibration:
      settings_.vibration = !settings_.vibration;
      settings_changed_ = true;
      break;
    case MenuAction::reset_settings: {
      // The defaults, saved over what could not be read; the window stays as it is.
      const bool fullscreen = window_.fullscreen();
      settings_.reset();
      // Written after reset(), so the stored value matches the window rather than the default.
      settings_.fullscreen = fullscreen;
      audio_.set_volume(settings_.volume);
      audio_.set_muted(settings_.muted);
      settings_changed_ = true;
      break;
    }
    case MenuAction::ghosts:
      settings_.ghosts = !settings_.ghosts;
      settings_changed_ = true;
      break;
    case MenuAction::share_run:
    case MenuAction::play_level:
      // Left for the caller to fetch with take_asked, as the router cannot carry these out itself.
      asked_ = action;
      break;
    default:
      break;
  }
}

// Keyboard and gamepad focus runs over the scene's buttons, then the front end's own (the menu
// scene's settings and quit); with a pause or settings screen up, over that screen's buttons.
void EventRouter::press_focused() {
  if (menus_.open()) {
    act(menus_.focused());
    return;
  }
  SceneView::clickable_buttons(engine_, buttons_);
  const int scene_buttons = static_cast<int>(buttons_.size());
  const int n = scene_buttons + static_cast<int>(menus_.buttons());
  // Also keeps the modulo below from dividing by zero.
  if (n == 0) return;
  // With no focus yet, the first button is pressed. The modulo covers a list that has shrunk since
  // focus_ was set: 5 with four buttons left means button 1.
  const int i = focus_ < 0 ? 0 : focus_ % n;
  if (i >= scene_buttons) {
    // With three scene buttons, index 4 is the front end's button 1. This branch comes before the
    // watch_only_ test, so these buttons still work during a replay.
    menus_.set_focus(i - scene_buttons);
    act(menus_.focused());
    return;
  }
  if (watch_only_) return;  // the scene's buttons are the replayed run's
  const Vec2 screen = window_.drawable();
  // The button is pressed by a click at the centre of its rectangle, worked out for the same
  // screen size that click_at gets. The recorders hear of it only if the click was accepted.
  const UiRect r = buttons_[static_cast<std::size_t>(i)]->layout.rect(screen);
  if (auto* ui = engine_.system<UiService>())
    if (ui->click_at((r.min + r.max) * 0.5f, screen))
      recorders_.click_at((r.min + r.max) * 0.5f, screen);
}

void EventRouter::move_focus(int step) {
  if (menus_.open()) {
    menus_.move_focus(step);
    return;
  }
  SceneView::clickable_buttons(engine_, buttons_);
  const int n = static_cast<int>(buttons_.size() + menus_.buttons());
  if (n == 0) return;
  // The first move lands on the first button going forward and on the last going back. After that
  // it wraps: with five buttons, 0 and a step of -1 give (-1 + 5) % 5 = 4. Adding n is needed
  // because % keeps the sign in C++.
  focus_ = focus_ < 0 ? (step > 0 ? 0 : n - 1) : ((focus_ + step) % n + n) % n;
}

void EventRouter::hand_focus_to_screens() {
  if (menus_.open()) return;
  SceneView::clickable_buttons(engine_, buttons_);
  // With three scene buttons, focus 4 becomes the front end's button 1, while focus 2 is still in
  // the scene and passes -1.
  const int past = focus_ - static_cast<int>(buttons_.size());
  menus_.set_focus(focus_ >= 0 && past >= 0 ? past : -1);
}

// Esc or the gamepad's Start: the pause menu in a level, or back out of the settings screen.
void EventRouter::escape() {
  // Settings is tested before open(), so that Esc there goes back a screen instead of resuming the
  // game.
  if (menus_.screen() == MenuScreens::Screen::settings)
    act(MenuAction::back);
  else if (menus_.open())
    act(MenuAction::resume);
  else if (!on_menu_scene(engine_))
    act(MenuAction::pause);
}

// A test video on screen takes the pointer and Enter/Esc/A: its skip button closes it, and the
// advert reports what the player did (skipped, or finished when it had played to its end).
bool EventRouter::advert_takes(const SDL_Event& e, const PointerSpace& space) {
  AdvertService* ads = engine_.system<AdvertService>();
  // An open menu screen has priority over the video and gets the events itself.
  if (!ads || ads->video_placement().empty() || menus_.open()) return false;
  bool close = false;
  if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN) {
    const AdvertLayout l = AdvertLayout::for_screen(space.screen, space.pixel_scale);
    close = inside(*space.at(e), l.close_min, l.close_max);
  } else if (e.type == SDL_KEYDOWN) {
    const SDL_Keycode key = e.key.keysym.sym;
    close = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    // These keys are let through so that handle can still act on them during a video. Other key
    // presses are swallowed even when they close nothing.
    if (key == SDLK_ESCAPE || key == SDLK_F11 || key == SDLK_m) return false;
  } else if (e.type == SDL_CONTROLLERBUTTONDOWN) {
    close = e.cbutton.button == SDL_CONTROLLER_BUTTON_A;
  } else {
    // Releases, pointer moves and window events carry on to handle.
    return false;
  }
  // During a replay the press is still swallowed, but it neither closes the video nor gets
  // recorded.
  if (close && !watch_only_) {
    ads->close_video();
    recorders_.close_advert();
  }
  return true;
}

void EventRouter::handle(const SDL_Event& e) {
  const PointerSpace space = window_.pointer_space();
  // Done before the advert check, so a touch that the video swallows is noted too.
  if (e.type == SDL_FINGERDOWN) input_.finger_seen();
  if (advert_takes(e, space)) return;
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      return;
    case SDL_RENDER_DEVICE_RESET:
      device_reset_ = true;
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focus_lost_ = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focus_lost_ = false;
      // Hidden (minimised, a phone's other app, a browser's other tab): back to a paused game.
      if (e.window.event == SDL_WINDOWEVENT_HIDDEN || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        // A screen that is already up, such as settings, is left in place.
        if (!menus_.open()) menus_.open_pause();
      }
      return;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = e.key.keysym.sym;
      const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      // Tested before the Enter handling below, so Alt+Enter does not also press the focused
      // button. Repeats return without toggling, or a held key would flip the window back and
      // forth.
      if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
        if (!e.key.repeat) toggle_fullscreen();
        return;
      }
      if (key == SDLK_m && !e.key.repeat) {
        toggle_mute();
        return;
      }
      if (key == SDLK_ESCAPE && !e.key.repeat) {
        escape();
        return;
      }
      // No return here: with no screen up, the same key moves the focus and also reaches the game.
      // Repeats are accepted, so holding the key keeps stepping.
      if (key == SDLK_UP || key == SDLK_LEFT) move_focus(-1);
      if (key == SDLK_DOWN || key == SDLK_RIGHT || key == SDLK_TAB) move_focus(+1);
      if (menus_.open()) {
        if ((key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE) && !e.key.repeat)
          press_focused();
        // Returns whatever the key did, so the Enter that closes a screen does not reach the game
        // as well.
        return;
      }
      // Space is missing here because without a screen it belongs to the game.
      if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && !e.key.repeat) press_focused();
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN: {
      const auto b = e.cbutton.button;
      if (b == SDL_CONTROLLER_BUTTON_START) {
        escape();
        return;
      }
      // With no screen up, B falls through to the game.
      if (b == SDL_CONTROLLER_BUTTON_B && menus_.open()) {
        escape();
        return;
      }
      if (b == SDL_CONTROLLER_BUTTON_DPAD_UP || b == SDL_CONTROLLER_BUTTON_DPAD_LEFT)
        move_focus(-1);
      if (b == SDL_CONTROLLER_BUTTON_DPAD_DOWN || b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT)
        move_focus(+1);
      // Without a screen, A presses a button only once the focus has been moved; until then it is
      // just the game's button.
      if (b == SDL_CONTROLLER_BUTTON_A && (menus_.open() || focus_ >= 0)) press_focused();
      if (menus_.open()) return;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_FINGERDOWN:
      if (const MenuAction a = menus_.at(*space.at(e)); a != MenuAction::none) {
        act(a);
        return;
      }
      // A press beside the buttons of an open screen stops here.
      if (menus_.open()) return;
      break;
    default:
      break;
  }
  // Releases and moves get here through the default case even with a screen up, so the input still
  // sees the release of a key that was held when the pause menu opened.
  if (!watch_only_) input_.handle(e, space, engine_.system<UiService>());
}

}  // namespace rl
