/*
 * Keeps the stick and action state of each input device and which device is active, and filters
 * raw stick values. Setters compare with the stored value first and trace only real changes, so
 * callers may repeat the same values freely. The none device has a slot, but its sticks and
 * actions are never changed by the setters. The stick filters only compute a value and store
 * nothing in a device.
 */
#include "platform/input/input_service.hpp"

#include <algorithm>
#include <cmath>

namespace rl {

const char* to_string(InputDeviceKind kind) {
  switch (kind) {
    case InputDeviceKind::none:
      return "none";
    case InputDeviceKind::touch:
      return "touch";
    case InputDeviceKind::physical:
      return "physical";
  }
  return "none";
}

// Matches exact lowercase names, the reverse of to_string(). For any other name `out` is left
// unwritten, so it may be read only after a true result.
bool input_device_from_name(std::string_view name, InputDeviceKind& out) {
  if (name == "none")
    out = InputDeviceKind::none;
  else if (name == "touch")
    out = InputDeviceKind::touch;
  else if (name == "physical")
    out = InputDeviceKind::physical;
  else
    return false;
  return true;
}

InputService::InputService(Engine& engine) : engine_(engine) {
  devices_[index(InputDeviceKind::none)].kind = InputDeviceKind::none;
  devices_[index(InputDeviceKind::touch)].kind = InputDeviceKind::touch;
  devices_[index(InputDeviceKind::physical)].kind = InputDeviceKind::physical;
}

void InputService::set_on_screen_controls(bool shown) {
  if (shown == on_screen_controls_) return;
  on_screen_controls_ = shown;
  if (engine_.trace().on()) engine_.trace().event("input").field("on_screen_controls", shown);
}

void InputService::set_active_device(InputDeviceKind kind) {
  if (kind == active_) return;
  active_ = kind;
  if (engine_.trace().on()) engine_.trace().event("input").field("active", to_string(kind));
}

void InputService::set_left_stick(InputDeviceKind kind, Vec2 value) {
  InputDevice& d = devices_[index(kind)];
  if (kind == InputDeviceKind::none || d.left_stick == value) return;
  d.left_stick = value;
  if (engine_.trace().on())
    engine_.trace().event("input").field("device", to_string(kind)).field("left", value);
}

void InputService::set_right_stick(InputDeviceKind kind, Vec2 value) {
  InputDevice& d = devices_[index(kind)];
  if (kind == InputDeviceKind::none || d.right_stick == value) return;
  d.right_stick = value;
  if (engine_.trace().on())
    engine_.trace().event("input").field("device", to_string(kind)).field("right", value);
}

void InputService::set_action1(InputDeviceKind kind, bool held) {
  InputDevice& d = devices_[index(kind)];
  if (kind == InputDeviceKind::none || d.action1 == held) return;
  d.action1 = held;
  if (engine_.trace().on())
    engine_.trace().event("input").field("device", to_string(kind)).field("action1", held);
}

void InputService::set_action2(InputDeviceKind kind, bool held) {
  InputDevice& d = devices_[index(kind)];
  if (kind == InputDeviceKind::none || d.action2 == held) return;
  d.action2 = held;
  if (engine_.trace().on())
    engine_.trace().event("input").field("device", to_string(kind)).field("action2", held);
}

// Goes through the setters, so a device already at rest traces nothing.
void InputService::release_all(InputDeviceKind kind) {
  set_left_stick(kind, Vec2(0.0f));
  set_right_stick(kind, Vec2(0.0f));
  set_action1(kind, false);
  set_action2(kind, false);
}

Vec2 SteadyStick::report(Vec2 raw) {
  const Vec2 v = InputService::quantize_stick(raw);
  const float band = SteadyStick::kWobbleSteps / InputService::kStickSteps;
  const bool wobble = std::abs(v.x - held_.x) <= band && std::abs(v.y - held_.y) <= band;
  // Compared with the last reported value, not the last reading, so a slow drift is reported once
  // it adds up to more than the band on either axis. Exact centre passes at once; otherwise a
  // small last step to zero would leave the stick slightly pushed.
  if (!wobble || v == Vec2(0.0f)) held_ = v;
  return held_;
}

Vec2 InputService::apply_dead_zone(Vec2 raw, float dead_zone) {
  // A NaN length would fail the comparison below and spread into the result.
  if (!std::isfinite(raw.x) || !std::isfinite(raw.y)) return Vec2(0.0f);
  const float len = std::sqrt(raw.x * raw.x + raw.y * raw.y);
  const float dz = std::clamp(dead_zone, 0.0f, 0.99f);
  if (len <= dz) return Vec2(0.0f);
  // Stretches the range from the dead zone to 1 over 0 to 1, so output starts from 0 at the edge:
  // length 0.6 with dead zone 0.2 gives 0.4 / 0.8 = 0.5. Scaling by length keeps the direction,
  // and a corner reading of (1, 1) is cut to length 1.
  const float scaled = std::min((len - dz) / (1.0f - dz), 1.0f);
  return raw * (scaled / len);
}

}  // namespace rl
