#pragma once
// One playing animator: the parameter values and layer-0 state machine of an AnimatorController.
// Its owner (the Animator component, or a test) calls update(dt) once per fixed step or once per
// frame, as the animator's update mode says. Parameters are read and written by name or by
// identifier (animator_id); an unknown one, or one of another type, is ignored and reported to
// the warning hook.
//
// What one update(dt) does, in this order:
//   1. advances the current state (and, during a transition, the next state and the fade) by
//      dt × the state's speed, queueing the clip events whose time was crossed and summing the
//      clips' root motion (weighted by the fade);
//   2. ends a transition whose duration has run out: the next state becomes the current one;
//   3. when no transition runs, tests the transitions from any state, then those of the current
//      state, in file order; the first whose exit time has been reached and whose conditions all
//      hold starts (the triggers it tests are consumed). A transition of duration 0 switches at
//      once. At most one transition starts per update, and a running one is never interrupted;
//   4. writes every curve-driven float parameter from the playing clips (faded);
//   5. fires the queued events, then the root-motion hook.
// Nothing here allocates after construction (hooks aside, which are the owner's).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animator_controller.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/math.hpp"

namespace rl {

enum class AnimatorUpdateMode : std::uint8_t {
  FixedStep,  // advanced once per fixed step, by the fixed step's length
  Frame,      // advanced once per frame, by the frame's delta time
};

// A layer-0 state record. The next-state record of an animator that is not in a transition is
// all zero.
struct AnimatorStateInfo {
  int short_name_id = 0;  // animator_id(state name)
  int tag_id = 0;         // animator_id(tag), 0 for an untagged state
  // Seconds in the state (× its speed) over the clip's length: 0 on entry, 1 at the clip's end,
  // then counting on (2.5 is half-way through a looping clip's third cycle; a clip that does not
  // loop holds its last pose while this passes 1).
  float normalized_time = 0.0f;
  float length = 0.0f;  // seconds of the state's clip
  bool loop = false;

  bool is_name(int id) const { return short_name_id == id; }
  bool is_tag(int id) const { return tag_id == id; }
};

struct AnimatorHooks {
  // A parameter's value changed (set, reset, a trigger consumed, a curve written). Setting a
  // parameter to the value it holds is no change.
  std::function<void(std::string_view name, const ParameterValue& value)> parameter_changed;
  // The current state changed (a transition ended, or one of duration 0 fired).
  std::function<void(std::string_view state)> state_changed;
  // A clip event's time was crossed: call `method` (with `argument` when it has one).
  std::function<void(const AnimationEvent& event)> event;
  // After every update: the root motion of that update, the position delta in world space.
  std::function<void(const Vec3& delta_position, const Quat& delta_rotation)> root_motion;
  // An unknown or mistyped parameter was used.
  std::function<void(std::string_view message)> warning;
};

class AnimatorRuntime {
 public:
  // Enters the controller's default state with every parameter at its default.
  explicit AnimatorRuntime(std::shared_ptr<const AnimatorController> controller);

  const AnimatorController& controller() const { return *controller_; }
  AnimatorHooks& hooks() { return hooks_; }

  // Back to the default state and the parameter defaults, silently (no hooks run).
  void reset();

  // --- parameters, by identifier and by name ---
  void set_float(int id, float value);
  void set_int(int id, int value);
  void set_bool(int id, bool value);
  void set_trigger(int id);
  void reset_trigger(int id);
  float get_float(int id) const;
  int get_int(int id) const;
  bool get_bool(int id) const;  // bools and triggers
  bool has_parameter(int id) const { return controller_->find_parameter(id) >= 0; }
  // For a writer that sets the same bools every frame: where bool `id` sits (-1 when the
  // controller has no such bool; no warning), looked up once, and set_bool(id, value) with that
  // place as a hint: the search is skipped while the hint still names bool `id`.
  int bool_index(int id) const;
  void set_bool_at(int index, int id, bool value);

  void set_float(std::string_view name, float value);
  void set_int(std::string_view name, int value);
  void set_bool(std::string_view name, bool value);
  void set_trigger(std::string_view name);
  void reset_trigger(std::string_view name);
  float get_float(std::string_view name) const;
  int get_int(std::string_view name) const;
  bool get_bool(std::string_view name) const;

  // --- the state machine ---
  // Advances by `dt` seconds. `object_rotation` is the object's world rotation at the start of the
  // update: the clips' local root motion is turned by it (and by half this update's own turn) into
  // the world-space position delta.
  void update(float dt, const Quat& object_rotation = Quat(1.0f, 0.0f, 0.0f, 0.0f));

  AnimatorStateInfo current_state() const { return info(current_); }
  AnimatorStateInfo next_state() const { return info(next_); }
  bool in_transition() const { return transition_ >= 0; }
  std::string_view current_state_name() const;
  std::string_view next_state_name() const;  // empty when no transition runs
  // Fade progress of the running transition in [0, 1]; 0 when none runs.
  float transition_progress() const;

  // Root motion of the last update: position delta in world space, rotation delta about up
  // (multiply the object's rotation by it on the right).
  const Vec3& delta_position() const { return delta_position_; }
  const Quat& delta_rotation() const { return delta_rotation_; }

 private:
  struct Slot {
    int state = -1;
    double time = 0.0;     // clip seconds since entry, not wrapped
    bool entered = false;  // not yet advanced: events at time 0 are still due
  };

  int parameter_index(int id, ParameterKind kind, bool trigger_or_bool, const char* op,
                      std::string_view name) const;
  void write(int index, const ParameterValue& value);
  void warn_unknown(int id, std::string_view name, const char* op) const;
  void warn_kind(int index, const char* op) const;

  AnimatorStateInfo info(const Slot& slot) const;
  void enter(Slot& slot, int state, float offset);
  void advance(Slot& slot, double dt, float weight);
  void queue_events(const Clip& clip, double t0, double t1, bool entered);
  bool passes(const Transition& t) const;
  void start(int transition);
  void write_curves();
  float curve_value(const Slot& slot, std::size_t driven) const;
  float scale(int parameter) const;

  std::shared_ptr<const AnimatorController> controller_;
  AnimatorHooks hooks_;
  std::vector<ParameterValue> values_;
  Slot current_;
  Slot next_;
  int transition_ = -1;
  float progress_ = 0.0f;                      // seconds into the running transition
  std::vector<const AnimationEvent*> queued_;  // capacity fixed at construction
  Vec3 local_motion_{0.0f};
  float turn_degrees_ = 0.0f;
  Vec3 delta_position_{0.0f};
  Quat delta_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable std::string message_;
};

}  // namespace rl
