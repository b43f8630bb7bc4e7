#pragma once
// The animator of a scene object: plays an animator controller (assets/animators/*.json) and gives
// the object's components its parameters and layer-0 state records. The AnimatorSystem advances
// it once per fixed step, after the components' fixed steps (update mode "fixed_step"), or once
// per frame, after delayed calls and routines (update mode "frame"). After each advance the clip
// events that came due call the method of that name on every active component of the object, and
// the root motion goes to their root_motion hooks; when none of them takes it and
// apply_root_motion is set, it moves the object's transform. Needs nothing else on its object.
//
// Trace: {"event":"anim","object":…,"param":…,"value":…} on every parameter change and
// {"event":"state","object":…,"state":…} on every change of the current state.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animator_controller.hpp"
#include "platform/animation/animator_runtime.hpp"
#include "platform/assets.hpp"
#include "platform/component.hpp"

namespace rl {

class TypeRegistry;

class Animator : public Component {
 public:
  static constexpr const char* kKindName = "Animator";
  static void register_type(TypeRegistry& registry);

  // --- settings (scene fields) ---
  Asset<AnimatorController> controller;  // the controller file; without one nothing plays
  AnimatorUpdateMode update_mode = AnimatorUpdateMode::Frame;  // "fixed_step" or "frame"
  bool apply_root_motion = true;  // move the transform when no component's hook takes the motion

  // --- parameters by identifier (animator_id) and by name; unknown ones are ignored and logged
  // once as a warning ---
  void set_float(int id, float value);
  void set_int(int id, int value);
  void set_bool(int id, bool value);
  void set_trigger(int id);
  void reset_trigger(int id);
  float get_float(int id) const;
  int get_int(int id) const;
  bool get_bool(int id) const;
  void set_float(std::string_view name, float value);
  void set_int(std::string_view name, int value);
  void set_bool(std::string_view name, bool value);
  void set_trigger(std::string_view name);
  void reset_trigger(std::string_view name);
  float get_float(std::string_view name) const;
  int get_int(std::string_view name) const;
  bool get_bool(std::string_view name) const;

  // --- layer 0 ---
  AnimatorStateInfo current_state() const;
  AnimatorStateInfo next_state() const;  // all zero when no transition runs
  bool in_transition() const;
  std::string_view current_state_name() const;  // empty without a controller

  // Root motion of the last advance: world-space position delta and rotation delta about up.
  Vec3 delta_position() const;
  Quat delta_rotation() const;

  // The playing state machine; null without a controller.
  AnimatorRuntime* runtime() const { return ensure(); }
  // Replaces the controller (code-built objects, tests): the machine restarts from its defaults.
  void set_controller(Asset<AnimatorController> asset);

  // Advances by `dt` seconds, fires the events and delivers the root motion (the AnimatorSystem
  // calls it at the update mode's phase).
  void advance(float dt);

  void wake() override;
  void enable() override;
  void disable() override;

 private:
  AnimatorRuntime* ensure() const;
  void connect(AnimatorRuntime& runtime) const;
  void on_parameter(std::string_view name, const ParameterValue& value) const;
  void on_state(std::string_view state) const;
  void on_event(const AnimationEvent& event) const;
  void on_warning(std::string_view message) const;
  void deliver_root_motion();

  mutable Asset<AnimatorController> playing_;  // the controller runtime_ was built on
  mutable std::unique_ptr<AnimatorRuntime> runtime_;
  mutable std::vector<std::string> warned_;                // messages already logged
  mutable std::vector<const AnimationEvent*> unreceived_;  // events already reported
};

}  // namespace rl
