/*
 * Gathers SDL events into held state and turns that state into stick and button values once per
 * frame. handle() records which finger or mouse button holds which control, the drag since the
 * last frame and the open controllers; feed() then reads keys and controller axes live, adds the
 * recorded state and writes both the physical and the touch device. Two flags, physical_used_ and
 * touch_used_, carry from the events to feed() which device becomes active, and physical_used_
 * also decides what a left click means.
 */
#include "app/windowed/window/sdl_input.hpp"

#include <algorithm>

#include "app/windowed/screens/thumb_sizes.hpp"
#include "platform/input/input_service.hpp"
#include "platform/ui/ui_button.hpp"
#include "platform/ui/ui_service.hpp"

namespace rl {

SdlInput::SdlInput() {
  // Fingers and the mouse are told apart here; SDL must not turn one into the other.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Controllers already plugged in are announced by SDL_CONTROLLERDEVICEADDED events too, so
  // handle() is the one place that opens them.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

SdlInput::~SdlInput() {
  // Closed before the subsystem that owns the handles is quit.
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlInput::can_rumble() const {
  for (const auto& [id, pad] : pads_)
    if (SDL_GameControllerHasRumble(pad)) return true;
  return false;
}

void SdlInput::rumble(int ms) {
  // A controller without rumble only returns an error, ignored here; a new call replaces a rumble
  // still running.
  for (const auto& [id, pad] : pads_)
    SDL_GameControllerRumble(pad, 0xc000, 0xffff, static_cast<Uint32>(ms));
}

void SdlInput::release() {
  // A finger still down is forgotten: its later moves and lift match no control, so it must press
  // again to take hold. Keys and controller buttons are not stored, so feed() sees them as they
  // are.
  stick_finger_ = attack_finger_ = jump_finger_ = kNoFinger;
  mouse_attack_ = mouse_look_ = false;
  mouse_look_dx_ = mouse_look_dy_ = 0.0f;
  physical_left_.reset();
  physical_right_.reset();
  touch_left_.reset();
}

void SdlInput::pointer_down(SDL_FingerID finger, const Vec2& at, const PointerSpace& space,
                            UiService* ui, bool mouse) {
  const Vec2& screen = space.screen;
  if (!mouse) playing_by_touch_ = true;
  // A button under the pointer takes the press: within the button as drawn, which on a small
  // screen is raised to a thumb's size. The press goes to the button's own centre, so that the
  // input recording replays it on the button whatever the screen.
  if (UiButton* b =
          ui ? ui->button_at(at, screen, ThumbSizes(space.pixel_scale).target) : nullptr) {
    const UiRect r = b->layout.rect(screen);
    const Vec2 centre = (r.min + r.max) * 0.5f;
    // The recording hears only of clicks the UI accepted, but the press ends here either way and
    // never reaches the controls beneath.
    if (ui->click_at(centre, screen) && on_click_at) on_click_at(centre, screen);
    return;
  }
  // Worked out again at each press that misses the UI; moves and feed() use this layout until the
  // next such press.
  layout_ = TouchLayout::for_screen(screen, space.pixel_scale);
  // After keyboard or controller use a left click anywhere in the field attacks. Once a touch
  // clears physical_used_ in feed(), the mouse works the on-screen controls again.
  if (mouse && physical_used_) {
    mouse_attack_ = true;
    return;
  }
  // Set before the controls are tested, so a press that hits none of them still makes touch
  // active.
  touch_used_ = true;
  // A fifth of slack around the drawn circle: a radius of 50 accepts presses up to 60 pixels from
  // the centre. Jump is tested first and wins where the two circles overlap.
  if (glm::length(at - layout_.jump) <= layout_.jump_radius * 1.2f) {
    jump_finger_ = finger;
  } else if (glm::length(at - layout_.attack) <= layout_.attack_radius * 1.2f) {
    attack_finger_ = finger;
  } else if (at.x < screen.x * 0.5f && stick_finger_ == kNoFinger) {
    stick_finger_ = finger;
    // Base and knob start together, so the stick reads zero until the finger moves.
    stick_base_ = stick_knob_ = at;
  }
}

void SdlInput::pointer_move(SDL_FingerID finger, const Vec2& at) {
  if (finger == stick_finger_) {
    Vec2 d = at - stick_base_;
    const float r = layout_.stick_radius;
    // The knob stays on the rim when the finger goes past it: with a radius of 80, a drag of (120,
    // 160) is 200 long and becomes (48, 64).
    if (glm::length(d) > r) d = d / glm::length(d) * r;
    stick_knob_ = stick_base_ + d;
  }
}

void SdlInput::pointer_up(SDL_FingerID finger) {
  if (finger == stick_finger_) stick_finger_ = kNoFinger;
  if (finger == attack_finger_) attack_finger_ = kNoFinger;
  if (finger == jump_finger_) jump_finger_ = kNoFinger;
}

void SdlInput::handle(const SDL_Event& e, const PointerSpace& space, UiService* ui) {
  // The zero stands in for events without a position; the cases below that use it are all pointer
  // events.
  const Vec2 at = space.at(e).value_or(Vec2{0.0f});
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // Here `which` is a device index, while the removal event carries an instance id, so the map
      // is keyed by instance id.
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
        pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERAXISMOTION:
      // About a quarter of full travel is needed, so a drifting stick does not take over from
      // touch. The axis value is read only when the event is an axis motion.
      if (e.type == SDL_CONTROLLERBUTTONDOWN || std::abs(e.caxis.value) > 8000) set_physical();
      break;
    case SDL_KEYDOWN:
      // Repeats of a key held down do not take the active device back from touch.
      if (!e.key.repeat) {
        switch (e.key.keysym.scancode) {
          case SDL_SCANCODE_W:
          case SDL_SCANCODE_A:
          case SDL_SCANCODE_S:
          case SDL_SCANCODE_D:
          case SDL_SCANCODE_UP:
          case SDL_SCANCODE_DOWN:
          case SDL_SCANCODE_LEFT:
          case SDL_SCANCODE_RIGHT:
          case SDL_SCANCODE_SPACE:
          case SDL_SCANCODE_J:
          case SDL_SCANCODE_Q:
          case SDL_SCANCODE_E:
            set_physical();
            break;
          default:
            break;
        }
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) {
        pointer_down(kMouse, at, space, ui, true);
      } else if (e.button.button == SDL_BUTTON_RIGHT) {
        mouse_look_ = true;
        // The drag is measured from the press, not from wherever the last one ended.
        mouse_last_ = at;
      }
      break;
    case SDL_MOUSEMOTION:
      pointer_move(kMouse, at);
      if (mouse_look_) {
        // Several motions can arrive between two frames, so they add up until feed() spends them.
        mouse_look_dx_ += at.x - mouse_last_.x;
        mouse_look_dy_ += at.y - mouse_last_.y;
        mouse_last_ = at;
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) {
        pointer_up(kMouse);
        mouse_attack_ = false;
      } else if (e.button.button == SDL_BUTTON_RIGHT) {
        mouse_look_ = false;
      }
      break;
    case SDL_FINGERDOWN:
      pointer_down(e.tfinger.fingerId, at, space, ui, false);
      break;
    case SDL_FINGERMOTION:
      pointer_move(e.tfinger.fingerId, at);
      break;
    case SDL_FINGERUP:
      pointer_up(e.tfinger.fingerId);
      break;
    default:
      break;
  }
}

void SdlInput::feed(InputService& input, float dt) {
  // Physical: keyboard and every controller added up.
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  Vec2 left{0.0f}, right{0.0f};
  left.x += (keys[SDL_SCANCODE_D] || keys[SDL_SCANCODE_RIGHT]) ? 1.0f : 0.0f;
  left.x -= (keys[SDL_SCANCODE_A] || keys[SDL_SCANCODE_LEFT]) ? 1.0f : 0.0f;
  left.y += (keys[SDL_SCANCODE_W] || keys[SDL_SCANCODE_UP]) ? 1.0f : 0.0f;
  left.y -= (keys[SDL_SCANCODE_S] || keys[SDL_SCANCODE_DOWN]) ? 1.0f : 0.0f;
  right.x += keys[SDL_SCANCODE_E] ? 1.0f : 0.0f;
  right.x -= keys[SDL_SCANCODE_Q] ? 1.0f : 0.0f;
  // Two keys together give (1, 1), 1.41 long; scaled to (0.71, 0.71), a diagonal is no faster than
  // a straight line.
  if (glm::length(left) > 1.0f) left = glm::normalize(left);
  bool attack = keys[SDL_SCANCODE_J] != 0 || mouse_attack_;
  bool jump = keys[SDL_SCANCODE_SPACE] != 0;
  for (const auto& entry : pads_) {
    SDL_GameController* pad = entry.second;
    auto axis = [pad](SDL_GameControllerAxis a) {
      return static_cast<float>(SDL_GameControllerGetAxis(pad, a)) / 32767.0f;
    };
    // Controllers report y down; the game's stick y is forward.
    left += InputService::apply_dead_zone(
        {axis(SDL_CONTROLLER_AXIS_LEFTX), -axis(SDL_CONTROLLER_AXIS_LEFTY)});
    right += InputService::apply_dead_zone(
        {axis(SDL_CONTROLLER_AXIS_RIGHTX), -axis(SDL_CONTROLLER_AXIS_RIGHTY)});
    jump = jump || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A);
    attack = attack || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_X);
  }
  // A zero dt would divide by zero. At 60 frames a second full deflection is 10 pixels in a frame,
  // so a 5 pixel drag gives 0.5.
  if (dt > 0.0f && (mouse_look_dx_ != 0.0f || mouse_look_dy_ != 0.0f)) {
    // A drag of 600 pixels a second is a full deflection.
    right.x += std::clamp(mouse_look_dx_ / (600.0f * dt), -1.0f, 1.0f);
    right.y -= std::clamp(mouse_look_dy_ / (600.0f * dt), -1.0f, 1.0f);
  }
  // Cleared even when dt was zero, so an old drag never turns a later frame.
  mouse_look_dx_ = mouse_look_dy_ = 0.0f;
  // Keys, controllers and drag can sum past 1; shorter vectors keep their length, so a slight push
  // stays slight.
  auto clamp_stick = [](Vec2 v) { return glm::length(v) > 1.0f ? glm::normalize(v) : v; };
  input.set_left_stick(InputDeviceKind::physical, physical_left_.report(clamp_stick(left)));
  input.set_right_stick(InputDeviceKind::physical, physical_right_.report(clamp_stick(right)));
  input.set_action1(InputDeviceKind::physical, attack);
  input.set_action2(InputDeviceKind::physical, jump);

  // Touch: the on-screen stick, with the library's dead zone.
  Vec2 stick{0.0f};
  if (stick_finger_ != kNoFinger && layout_.stick_radius > 0.0f) {
    // Offset as a fraction of the radius, at most 1 long; y is negated because pixels grow
    // downwards and the stick's y is forward.
    const Vec2 d = (stick_knob_ - stick_base_) / layout_.stick_radius;
    stick = InputService::apply_dead_zone({d.x, -d.y});
  }
  input.set_left_stick(InputDeviceKind::touch, touch_left_.report(stick));
  input.set_action1(InputDeviceKind::touch, attack_finger_ != kNoFinger);
  input.set_action2(InputDeviceKind::touch, jump_finger_ != kNoFinger);

  // Touch wins when both were used since the last frame, and clearing physical_used_ means a fresh
  // key press or controller movement is needed to switch back. Otherwise the flag stays set, since
  // pointer_down() reads it.
  if (touch_used_) {
    input.set_active_device(InputDeviceKind::touch);
    touch_used_ = false;
    physical_used_ = false;
  } else if (physical_used_ && input.active() != InputDeviceKind::physical) {
    input.set_active_device(InputDeviceKind::physical);
  }
}

}  // namespace rl
