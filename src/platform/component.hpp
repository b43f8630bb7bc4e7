#pragma once
// Base of every component. The engine calls the hooks below; each frame runs them in the order
// written in docs/architecture.md ("One frame"):
//   wake        once, when the component first enters an active object (scene load or spawn)
//   enable      on wake and whenever it becomes active-and-enabled again
//   disable     when it stops being active-and-enabled, and before destroy
//   start       once, at the start of the first frame in which it is active-and-enabled,
//               before its first fixed step or frame update
//   fixed_step  every fixed step (several or none per frame)
//   update      every frame
//   late_update every frame, after updates, delayed calls, routines and animators
//   trigger_enter when this object's collider, or a collider on it, enters a trigger (or the
//               other way round), once per entry, after the fixed step's physics
//   root_motion when the object's animator has root motion to apply (instead of moving it)
//   destroyed   once, when the component or its object is destroyed or its scene unloads
// Components of one kind run in execution order (lower first, 0 by default), then in creation
// order.

#include <string_view>

#include "platform/handle.hpp"
#include "platform/math.hpp"
#include "platform/ref.hpp"
#include "platform/routine.hpp"

namespace rl {

class Engine;
class GameObject;
class TypeInfo;

class Component : public Lifetime {
 public:
  static constexpr const char* kKindName = "component";

  Component() = default;
  virtual ~Component() = default;

  virtual void wake() {}
  virtual void enable() {}
  virtual void disable() {}
  virtual void start() {}
  virtual void fixed_step() {}
  virtual void update() {}
  virtual void late_update() {}
  virtual void trigger_enter(GameObject& /*other*/) {}
  // Return true when the component applied the root motion itself.
  virtual bool root_motion(const Vec3& /*delta_position*/, const Quat& /*delta_rotation*/) {
    return false;
  }
  virtual void destroyed() {}

  GameObject& object() const { return *object_; }
  Engine& engine() const { return *engine_; }
  const TypeInfo& type() const { return *type_; }

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled, on an object active in the hierarchy, not being destroyed.
  bool active_and_enabled() const { return active_and_enabled_; }
  bool started() const { return started_; }
  bool destroy_pending() const { return destroy_pending_; }
  // Whether the frame runs its fixed_step, update and late_update: active and enabled, started
  // and not being destroyed.
  bool runs_hooks() const { return runs_; }
  std::uint64_t serial() const { return serial_; }

  // Calls the public method `method` (registered for this kind) on this component `seconds`
  // from now, once. Requests pile up; they are dropped with the component. An unknown name is
  // logged as an error now and nothing is scheduled.
  void invoke(std::string_view method, float seconds);
  // Starts a timed routine owned by this component: it runs at once up to its first wait.
  RoutineHandle start_routine(Routine routine);
  void stop_routine(RoutineHandle handle);
  void stop_all_routines();

 private:
  friend class Engine;
  friend class GameObject;
  friend class SceneBuild;
  GameObject* object_ = nullptr;
  Engine* engine_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool active_and_enabled_ = false;
  bool woken_ = false;
  bool started_ = false;
  bool destroy_pending_ = false;
  bool runs_ = false;         // the three flags above as the frame tests them, kept by settle()
  std::uint64_t serial_ = 0;  // creation order, breaks execution-order ties

  void settle() { runs_ = active_and_enabled_ && started_ && !destroy_pending_; }
};

// Reports the exception being handled as thrown by `component`'s hook (kHookFixedStep's bit
// index 0, update 1, late_update 2); the engine logs it once per place and counts repeats.
void report_hook_failure(Component& component, unsigned hook) noexcept;

}  // namespace rl
