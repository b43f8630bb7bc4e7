#pragma once
// Keyboard, game controllers (hot-plugged) and the pointer (mouse or touch) turned into the input
// library's devices once per frame:
//   physical: WASD or arrows = left stick, Q/E or a right-button mouse drag = right stick,
//             Space = second action (jump), J or the left mouse button in the field = first
//             action (attack); a controller's sticks, A = jump, X = attack
//   touch:    the on-screen controls, a stick that appears where a finger lands on the left half
//             and two buttons on the right, driven by fingers, or by the mouse while no physical
//             device is in use
// Keyboard or controller use makes the physical device the active one; touching the on-screen
// controls makes the touch device active again.

#include <SDL.h>

#include <array>
#include <functional>
#include <map>

#include "app/windowed/screens/touch_layout.hpp"
#include "app/windowed/window/pointer_space.hpp"
#include "platform/input/input_service.hpp"
#include "platform/math.hpp"

namespace rl {

class UiService;

class SdlInput {
 public:
  SdlInput();
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // One SDL event, its pointer positions read in `space`. A pointer press on a clickable UI
  // button goes to `ui` and nowhere else.
  void handle(const SDL_Event& e, const PointerSpace& space, UiService* ui);
  // Writes this frame's values into the input library.
  void feed(InputService& input, float dt);
  // Lets go of everything (focus lost, pause).
  void release();
  // Told of every press a UI button took (point and screen in pixels), for input recordings.
  std::function<void(const Vec2& point, const Vec2& screen)> on_click_at;

  // For drawing the on-screen controls: the stick's base and knob (pixels) while held.
  bool stick_held() const { return stick_finger_ != kNoFinger; }
  Vec2 stick_base() const { return stick_base_; }
  Vec2 stick_knob() const { return stick_knob_; }
  bool attack_held() const { return attack_finger_ != kNoFinger; }
  bool jump_held() const { return jump_finger_ != kNoFinger; }
  // The player plays by touch: fingers (or the mouse) on the on-screen controls, no keyboard or
  // controller since.
  bool touch_in_use() const { return playing_by_touch_; }
  // A finger came down, wherever it went (the front end's screens take some).
  void finger_seen() { playing_by_touch_ = true; }
  // A controller that can rumble is attached; rumble(ms) buzzes every such controller.
  bool can_rumble() const;
  void rumble(int ms);

 private:
  static constexpr SDL_FingerID kNoFinger = -2;
  static constexpr SDL_FingerID kMouse = -1;

  void pointer_down(SDL_FingerID finger, const Vec2& at, const PointerSpace& space, UiService* ui,
                    bool mouse);
  void pointer_move(SDL_FingerID finger, const Vec2& at);
  void pointer_up(SDL_FingerID finger);
  void set_physical() {
    physical_used_ = true;
    playing_by_touch_ = false;
  }

  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  bool physical_used_ = false;     // the physical device became the active one
  bool touch_used_ = false;        // the on-screen controls were touched since last feed
  bool playing_by_touch_ = false;  // the last device the player used was the touch screen
  TouchLayout layout_;
  // On-screen controls: which finger holds what.
  SDL_FingerID stick_finger_ = kNoFinger, attack_finger_ = kNoFinger, jump_finger_ = kNoFinger;
  Vec2 stick_base_{0.0f}, stick_knob_{0.0f};
  // The sticks as reported: steady while a thumb or an analog stick only wobbles.
  SteadyStick physical_left_, physical_right_, touch_left_;
  // Mouse in the physical scheme.
  bool mouse_attack_ = false, mouse_look_ = false;
  Vec2 mouse_last_{0.0f};
  float mouse_look_dx_ = 0.0f, mouse_look_dy_ = 0.0f;
};

}  // namespace rl
