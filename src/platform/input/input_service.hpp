#pragma once
// The touch and gamepad input library: three devices (the null device, the on-screen touch
// controls, a physical keyboard or gamepad), each with a left and a right stick and two action
// buttons, one of them active, and the switch that shows or hides the on-screen controls.
// Front ends feed it before each engine.frame() (the windowed one from SDL events, the headless
// one from an input script); game code reads the active device in its hooks. Every change of a
// reported value is traced as {"event":"input","device":"touch","left":[x,y]} (or "right",
// "action1", "action2"), {"event":"input","active":"physical"} and
// {"event":"input","on_screen_controls":false}.

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "platform/engine.hpp"
#include "platform/math.hpp"

namespace rl {

enum class InputDeviceKind { none, touch, physical };

const char* to_string(InputDeviceKind kind);
// The kind named "none", "touch" or "physical"; false for any other name.
bool input_device_from_name(std::string_view name, InputDeviceKind& out);

// What one device reports. Stick axes are -1..1 after the dead zone: exactly 0 inside it.
struct InputDevice {
  InputDeviceKind kind = InputDeviceKind::none;
  Vec2 left_stick{0.0f};   // move
  Vec2 right_stick{0.0f};  // look: x turns the camera about the target, y raises or lowers it
  bool action1 = false;    // first action button held (attack)
  bool action2 = false;    // second action button held (jump)
};

// One stick as a front end reports it: in the library's steps (InputService::quantize_stick),
// holding its value while the stick only wobbles by up to kWobbleSteps steps on each axis (a
// thumb resting on glass, an analog stick's noise), so a stick held still reads still and a
// recording of it stays short. A greater move is reported at once, and so is a release: a stick
// let go reads 0 in that frame.
class SteadyStick {
 public:
  // Two steps is 1.6 % of full deflection: about a pixel of a phone's on-screen stick.
  static constexpr float kWobbleSteps = 2.0f;

  Vec2 report(Vec2 raw);
  void reset() { held_ = Vec2(0.0f); }

 private:
  Vec2 held_{0.0f};
};

class InputService : public System {
 public:
  // Dead zone a front end applies to raw stick readings (fraction of full deflection).
  static constexpr float kDefaultDeadZone = 0.125f;

  explicit InputService(Engine& engine);

  void scene_loaded(Engine&) override { ++scene_loads_; }

  // --- reading (game code) ---
  const InputDevice& active_device() const { return devices_[index(active_)]; }
  InputDeviceKind active() const { return active_; }
  const InputDevice& device(InputDeviceKind kind) const { return devices_[index(kind)]; }
  // The on-screen stick and buttons are shown (starts on: the game is made for a touch screen).
  bool on_screen_controls() const { return on_screen_controls_; }
  void set_on_screen_controls(bool shown);

  // --- feeding (front ends) ---
  void set_active_device(InputDeviceKind kind);
  // Values as the library reports them (after the dead zone). The null device ignores them.
  void set_left_stick(InputDeviceKind kind, Vec2 value);
  void set_right_stick(InputDeviceKind kind, Vec2 value);
  void set_action1(InputDeviceKind kind, bool held);
  void set_action2(InputDeviceKind kind, bool held);
  // Puts a device back at rest (sticks centred, buttons up).
  void release_all(InputDeviceKind kind);

  // Front ends report stick axes in steps of 1/kStickSteps of full deflection, as an 8-bit stick
  // does: finer than a thumb can aim, and few enough values that a recording of them is short.
  // Each axis goes toward zero, so a stick never reads longer than it was pushed (and a small
  // negative one reads 0, not -0).
  static constexpr float kStickSteps = 128.0f;
  static Vec2 quantize_stick(Vec2 value) {
    return {std::trunc(value.x * kStickSteps) / kStickSteps + 0.0f,
            std::trunc(value.y * kStickSteps) / kStickSteps + 0.0f};
  }

  // A raw stick reading with the dead zone applied: 0 inside `dead_zone`, rescaled outside so
  // the edge of the zone reads 0 and full deflection reads 1; the length is clamped to 1.
  static Vec2 apply_dead_zone(Vec2 raw, float dead_zone = kDefaultDeadZone);

  // How many scenes were loaded so far (a script driver tells a scene's first frame by it).
  std::uint64_t scene_loads() const { return scene_loads_; }

 private:
  static std::size_t index(InputDeviceKind k) { return static_cast<std::size_t>(k); }
  Engine& engine_;
  std::array<InputDevice, 3> devices_;
  InputDeviceKind active_ = InputDeviceKind::touch;
  bool on_screen_controls_ = true;
  std::uint64_t scene_loads_ = 0;
};

}  // namespace rl
