/*
 * Plays the state machine of one AnimatorController, which it shares and never changes; parameter
 * values, clip times and any running cross-fade are kept here. Callers set parameters between
 * updates, and update() then moves the playing states forward, collects their events and root
 * motion, starts at most one transition and writes the clip curves back into float parameters.
 * Event and root motion hooks run last, while parameter and state hooks run as each change
 * happens. Conditions and root motion scales therefore see curve values from the previous update.
 * Parameter access by identifier or name goes through one checked lookup, and changes go through
 * write().
 */
#include "platform/animation/animator_runtime.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace rl {

namespace {

// Events of at most this many whole cycles of a looping clip fire in one update; an update
// longer than that (a stall) drops the older cycles' events rather than firing hundreds.
constexpr int kMaxEventCycles = 4;

Quat turn_about_up(float degrees) {
  return glm::angleAxis(glm::radians(degrees), kUp);
}

// Compares only the field that matters for the kind of `a`, so both values must be of the same
// kind. A float NaN never equals itself and counts as a change every time.
bool same(const ParameterValue& a, const ParameterValue& b) {
  switch (a.kind) {
    case ParameterKind::Float:
      return a.number == b.number;
    case ParameterKind::Int:
      return a.integer == b.integer;
    case ParameterKind::Bool:
    case ParameterKind::Trigger:
      return a.flag == b.flag;
  }
  return false;
}

}  // namespace

// `controller` must not be null: the body reads it at once.
AnimatorRuntime::AnimatorRuntime(std::shared_ptr<const AnimatorController> controller)
    : controller_(std::move(controller)) {
  // Room for two fading states, each contributing the current cycle and kMaxEventCycles earlier
  // ones. With at most 3 events per clip that is 2 * 5 * 3 = 30 entries, so queueing during an
  // update does not allocate.
  queued_.reserve(2 * (kMaxEventCycles + 1) * controller_->max_clip_events());
  message_.reserve(160);
  reset();
}

// Returns to the default state and initial parameters without calling any hook, and leaves the
// hooks in place. values_ is rebuilt in the controller's parameter order, because one index serves
// both lists.
void AnimatorRuntime::reset() {
  values_.clear();
  for (const ParameterDef& p : controller_->parameters()) values_.push_back(p.initial);
  current_ = {};
  next_ = {};
  enter(current_, controller_->default_state(), 0.0f);
  transition_ = -1;
  progress_ = 0.0f;
  queued_.clear();
  local_motion_ = Vec3(0.0f);
  turn_degrees_ = 0.0f;
  delta_position_ = Vec3(0.0f);
  delta_rotation_ = Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// --- parameters ---

void AnimatorRuntime::warn_unknown(int id, std::string_view name, const char* op) const {
  // Without a hook the text is never built. With one, it reads like: set_float: no parameter named
  // "Speed" in run.json.
  if (!hooks_.warning) return;
  message_ = op;
  if (name.empty()) {
    message_ += ": no parameter with identifier ";
    message_ += std::to_string(id);
  } else {
    message_ += ": no parameter named \"";
    message_ += name;
    message_ += '"';
  }
  message_ += " in ";
  message_ += controller_->file();
  hooks_.warning(message_);
}

void AnimatorRuntime::warn_kind(int index, const char* op) const {
  if (!hooks_.warning) return;
  const ParameterDef& p = controller_->parameters()[static_cast<std::size_t>(index)];
  message_ = op;
  message_ += ": \"";
  message_ += p.name;
  message_ += "\" is a ";
  message_ += parameter_kind_name(p.initial.kind);
  message_ += " parameter in ";
  message_ += controller_->file();
  hooks_.warning(message_);
}

// The index of the parameter `id` (named `name` when the caller went by name) if it has `kind`
// (or, with `trigger_or_bool`, is a bool or a trigger); -1 after a warning otherwise.
int AnimatorRuntime::parameter_index(int id, ParameterKind kind, bool trigger_or_bool,
                                     const char* op, std::string_view name) const {
  // An unknown name can hash to the identifier of an existing parameter, so callers that went by
  // name also have the name compared. Callers by identifier pass an empty name and skip that
  // check.
  const int index = controller_->find_parameter(id);
  if (index < 0 ||
      (!name.empty() && controller_->parameters()[static_cast<std::size_t>(index)].name != name)) {
    warn_unknown(id, name, op);
    return -1;
  }
  // The kind in values_ always equals the declared one, since write() copies the other fields but
  // never the kind.
  const ParameterKind k = values_[static_cast<std::size_t>(index)].kind;
  const bool fits =
      k == kind || (trigger_or_bool && (k == ParameterKind::Bool || k == ParameterKind::Trigger));
  if (!fits) {
    warn_kind(index, op);
    return -1;
  }
  return index;
}

// Stores a value and reports it only if it differs, so setting an already set trigger again is
// silent. The hook runs after the store and sees the new value. `value` must have the parameter's
// own kind.
void AnimatorRuntime::write(int index, const ParameterValue& value) {
  ParameterValue& v = values_[static_cast<std::size_t>(index)];
  if (same(v, value)) return;
  v.number = value.number;
  v.integer = value.integer;
  v.flag = value.flag;
  if (hooks_.parameter_changed)
    hooks_.parameter_changed(controller_->parameters()[static_cast<std::size_t>(index)].name, v);
}

namespace {
// The braces here and in the two helpers below follow the field order of ParameterValue: kind,
// number, integer, flag.
ParameterValue float_value(float f) {
  return {ParameterKind::Float, f, 0, false};
}
ParameterValue int_value(int i) {
  return {ParameterKind::Int, 0.0f, i, false};
}
ParameterValue flag_value(ParameterKind k, bool b) {
  return {k, 0.0f, 0, b};
}
}  // namespace

void AnimatorRuntime::set_float(int id, float value) {
  const int i = parameter_index(id, ParameterKind::Float, false, "set_float", {});
  if (i >= 0) write(i, float_value(value));
}
void AnimatorRuntime::set_int(int id, int value) {
  const int i = parameter_index(id, ParameterKind::Int, false, "set_int", {});
  if (i >= 0) write(i, int_value(value));
}
void AnimatorRuntime::set_bool(int id, bool value) {
  const int i = parameter_index(id, ParameterKind::Bool, false, "set_bool", {});
  if (i >= 0) write(i, flag_value(ParameterKind::Bool, value));
}
// Looks up an index to keep for set_bool_at. Unlike the getters and setters it gives -1 without a
// warning.
int AnimatorRuntime::bool_index(int id) const {
  const int i = controller_->find_parameter(id);
  return i >= 0 && values_[static_cast<std::size_t>(i)].kind == ParameterKind::Bool ? i : -1;
}
// Skips the search when `index` still refers to a bool with this identifier. A stale, negative or
// foreign index falls back to set_bool, which searches and warns if needed, so a wrong index
// cannot write to another parameter.
void AnimatorRuntime::set_bool_at(int index, int id, bool value) {
  const auto i = static_cast<std::size_t>(index);
  if (index >= 0 && i < values_.size() && values_[i].kind == ParameterKind::Bool &&
      controller_->parameters()[i].id == id) {
    write(index, flag_value(ParameterKind::Bool, value));
  } else {
    set_bool(id, value);
  }
}
void AnimatorRuntime::set_trigger(int id) {
  const int i = parameter_index(id, ParameterKind::Trigger, false, "set_trigger", {});
  if (i >= 0) write(i, flag_value(ParameterKind::Trigger, true));
}
void AnimatorRuntime::reset_trigger(int id) {
  const int i = parameter_index(id, ParameterKind::Trigger, false, "reset_trigger", {});
  if (i >= 0) write(i, flag_value(ParameterKind::Trigger, false));
}
// Getters return zero or false after the warning when the parameter is unknown or of the wrong
// kind.
float AnimatorRuntime::get_float(int id) const {
  const int i = parameter_index(id, ParameterKind::Float, false, "get_float", {});
  return i >= 0 ? values_[static_cast<std::size_t>(i)].number : 0.0f;
}
int AnimatorRuntime::get_int(int id) const {
  const int i = parameter_index(id, ParameterKind::Int, false, "get_int", {});
  return i >= 0 ? values_[static_cast<std::size_t>(i)].integer : 0;
}
// Reads triggers as well as bools, whereas set_bool accepts bools only.
bool AnimatorRuntime::get_bool(int id) const {
  const int i = parameter_index(id, ParameterKind::Bool, true, "get_bool", {});
  return i >= 0 && values_[static_cast<std::size_t>(i)].flag;
}

void AnimatorRuntime::set_float(std::string_view name, float value) {
  const int i = parameter_index(animator_id(name), ParameterKind::Float, false, "set_float", name);
  if (i >= 0) write(i, float_value(value));
}
void AnimatorRuntime::set_int(std::string_view name, int value) {
  const int i = parameter_index(animator_id(name), ParameterKind::Int, false, "set_int", name);
  if (i >= 0) write(i, int_value(value));
}
void AnimatorRuntime::set_bool(std::string_view name, bool value) {
  const int i = parameter_index(animator_id(name), ParameterKind::Bool, false, "set_bool", name);
  if (i >= 0) write(i, flag_value(ParameterKind::Bool, value));
}
void AnimatorRuntime::set_trigger(std::string_view name) {
  const int i =
      parameter_index(animator_id(name), ParameterKind::Trigger, false, "set_trigger", name);
  if (i >= 0) write(i, flag_value(ParameterKind::Trigger, true));
}
void AnimatorRuntime::reset_trigger(std::string_view name) {
  const int i =
      parameter_index(animator_id(name), ParameterKind::Trigger, false, "reset_trigger", name);
  if (i >= 0) write(i, flag_value(ParameterKind::Trigger, false));
}
float AnimatorRuntime::get_float(std::string_view name) const {
  const int i = parameter_index(animator_id(name), ParameterKind::Float, false, "get_float", name);
  return i >= 0 ? values_[static_cast<std::size_t>(i)].number : 0.0f;
}
int AnimatorRuntime::get_int(std::string_view name) const {
  const int i = parameter_index(animator_id(name), ParameterKind::Int, false, "get_int", name);
  return i >= 0 ? values_[static_cast<std::size_t>(i)].integer : 0;
}
bool AnimatorRuntime::get_bool(std::string_view name) const {
  const int i = parameter_index(animator_id(name), ParameterKind::Bool, true, "get_bool", name);
  return i >= 0 && values_[static_cast<std::size_t>(i)].flag;
}

// --- state machine ---

AnimatorStateInfo AnimatorRuntime::info(const Slot& slot) const {
  if (slot.state < 0) return {};
  const StateDef& st = controller_->states()[static_cast<std::size_t>(slot.state)];
  const Clip& clip = controller_->clips()[static_cast<std::size_t>(st.clip)];
  // Normalised time is not wrapped: 2 s into a looping 0.8 s clip gives 2.5, halfway through the
  // third cycle. It also keeps growing past 1 for a clip that does not loop.
  return {st.id, st.tag_id, static_cast<float>(slot.time / clip.length), clip.length, clip.loop};
}

std::string_view AnimatorRuntime::current_state_name() const {
  return controller_->states()[static_cast<std::size_t>(current_.state)].name;
}

std::string_view AnimatorRuntime::next_state_name() const {
  if (next_.state < 0) return {};
  return controller_->states()[static_cast<std::size_t>(next_.state)].name;
}

float AnimatorRuntime::transition_progress() const {
  if (transition_ < 0) return 0.0f;
  const float d = controller_->transitions()[static_cast<std::size_t>(transition_)].duration;
  // The division needs d > 0, which holds because start() sets transition_ only for transitions
  // with a positive duration.
  return std::min(progress_ / d, 1.0f);
}

// Puts a slot at a normalised offset: 0.25 of a 0.8 s clip starts at 0.2 s. The `entered` flag
// makes the next advance() include events lying exactly at that start time.
void AnimatorRuntime::enter(Slot& slot, int state, float offset) {
  const StateDef& st = controller_->states()[static_cast<std::size_t>(state)];
  const Clip& clip = controller_->clips()[static_cast<std::size_t>(st.clip)];
  slot.state = state;
  slot.time = static_cast<double>(offset) * clip.length;
  slot.entered = true;
}

float AnimatorRuntime::scale(int parameter) const {
  return parameter < 0 ? 1.0f : values_[static_cast<std::size_t>(parameter)].number;
}

// Queues pointers to the controller's own events, in time order within this slot. t0 and t1 are
// unwrapped clip times before and after the step.
void AnimatorRuntime::queue_events(const Clip& clip, double t0, double t1, bool entered) {
  if (clip.events.empty()) return;
  const double len = clip.length;
  // An event at `at` is crossed when t0 < at <= t1; the first update of a state also takes t0
  // itself, so an event at a clip's start fires when the state is entered.
  auto crossed = [&](double at) { return (entered ? at >= t0 : at > t0) && at <= t1; };
  if (!clip.loop) {
    // Both ends are clamped to the length, so an event at the very end fires once: later updates
    // have a = b = length and nothing lies beyond a.
    const double a = std::min(t0, len), b = std::min(t1, len);
    for (const AnimationEvent& e : clip.events)
      if ((entered ? e.time >= a : e.time > a) && e.time <= b) queued_.push_back(&e);
    return;
  }
  double k1 = std::floor(t1 / len);
  // Starts at the cycle holding t0, or at most kMaxEventCycles before the one holding t1. For a 1
  // s clip going from 0 to 10, k runs from 6 to 10, and an event at 0.5 fires at 6.5, 7.5, 8.5 and
  // 9.5.
  double k = std::max(std::floor(t0 / len), k1 - kMaxEventCycles);
  for (; k <= k1; k += 1.0) {
    const double base = k * len;
    for (const AnimationEvent& e : clip.events) {
      // The event at the very end of one cycle is also the start of the next; both fire.
      if (crossed(base + e.time) && queued_.size() < queued_.capacity()) queued_.push_back(&e);
    }
  }
}

// Moves one slot by `dt` seconds and adds its share of root motion. Events are queued whatever the
// weight, so a state fading out still fires its own.
void AnimatorRuntime::advance(Slot& slot, double dt, float weight) {
  const StateDef& st = controller_->states()[static_cast<std::size_t>(slot.state)];
  const Clip& clip = controller_->clips()[static_cast<std::size_t>(st.clip)];
  const double t0 = slot.time;
  const double t1 = t0 + dt * st.speed;
  slot.time = t1;
  queue_events(clip, t0, t1, slot.entered);
  // Cleared only after queue_events has read it; left set, an event at t0 would fire again in the
  // next update.
  slot.entered = false;
  // A clip that does not loop stops moving the object at its end.
  const double moved =
      clip.loop
          ? t1 - t0
          : std::max(0.0, std::min<double>(t1, clip.length) - std::min<double>(t0, clip.length));
  if (moved <= 0.0 || weight <= 0.0f) return;
  // `moved` is in clip seconds, so the state's speed scales root motion too. A 1 s clip without
  // loop stepping from 0.9 to 1.2 contributes only 0.1 s.
  const float s = static_cast<float>(moved) * weight;
  local_motion_ += clip.velocity * (scale(clip.velocity_scale) * s);
  turn_degrees_ += clip.angular_velocity * scale(clip.angular_scale) * s;
}

// All conditions must hold, and a transition with neither conditions nor exit time always passes.
// As normalised time is unwrapped, an exit time of 0.9 stays satisfied in every later cycle of a
// loop.
bool AnimatorRuntime::passes(const Transition& t) const {
  if (t.has_exit_time && info(current_).normalized_time < t.exit_time) return false;
  for (const Condition& c : t.conditions) {
    const ParameterValue& v = values_[static_cast<std::size_t>(c.parameter)];
    bool ok = false;
    switch (c.test) {
      case Condition::Test::True:
      case Condition::Test::Set:
        ok = v.flag;
        break;
      case Condition::Test::False:
        ok = !v.flag;
        break;
      case Condition::Test::Greater:
        // Ints are compared as ints, since a float cannot hold every large int exactly.
        ok = v.kind == ParameterKind::Int ? v.integer > c.integer : v.number > c.number;
        break;
      case Condition::Test::Less:
        ok = v.kind == ParameterKind::Int ? v.integer < c.integer : v.number < c.number;
        break;
      case Condition::Test::Equals:
        ok = v.integer == c.integer;
        break;
      case Condition::Test::NotEquals:
        ok = v.integer != c.integer;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

void AnimatorRuntime::start(int index) {
  const Transition& t = controller_->transitions()[static_cast<std::size_t>(index)];
  // Only triggers tested by the transition that fires are consumed; others stay set until a
  // transition uses them or they are reset.
  for (const Condition& c : t.conditions)
    if (c.test == Condition::Test::Set)
      write(c.parameter, flag_value(ParameterKind::Trigger, false));
  // A cut replaces the current state here and reports it at once. A fade fills next_ instead, and
  // update() reports the change when the fade ends.
  if (t.duration <= 0.0f) {
    enter(current_, t.to, t.offset);
    if (hooks_.state_changed) hooks_.state_changed(current_state_name());
    return;
  }
  enter(next_, t.to, t.offset);
  transition_ = index;
  progress_ = 0.0f;
}

// `driven` is a position in driven_parameters(), not a parameter index. A clip without a curve for
// it yields the initial value, so fades blend toward that.
float AnimatorRuntime::curve_value(const Slot& slot, std::size_t driven) const {
  const StateDef& st = controller_->states()[static_cast<std::size_t>(slot.state)];
  const Clip& clip = controller_->clips()[static_cast<std::size_t>(st.clip)];
  const int ci = clip.curve_for_driven[driven];
  if (ci < 0) {
    const int p = controller_->driven_parameters()[driven];
    return controller_->parameters()[static_cast<std::size_t>(p)].initial.number;
  }
  // Slot time is unwrapped, so a loop folds it back into one cycle: 2.25 s in a 1 s clip samples
  // at 0.25. Other clips hold their end value.
  const double t = clip.loop ? std::fmod(slot.time, static_cast<double>(clip.length))
                             : std::min<double>(slot.time, clip.length);
  return clip.curves[static_cast<std::size_t>(ci)].sample(static_cast<float>(t));
}

// Overwrites every driven parameter, so a value set on one by a caller lasts only until the next
// update gets here.
void AnimatorRuntime::write_curves() {
  const std::vector<int>& driven = controller_->driven_parameters();
  const float w = transition_progress();
  for (std::size_t k = 0; k < driven.size(); ++k) {
    float v = curve_value(current_, k);
    // next_ has no state outside a fade, so it may be sampled only while transition_ is set.
    if (transition_ >= 0) v += (curve_value(next_, k) - v) * w;
    write(driven[k], float_value(v));
  }
}

void AnimatorRuntime::update(float dt, const Quat& object_rotation) {
  queued_.clear();
  local_motion_ = Vec3(0.0f);
  turn_degrees_ = 0.0f;
  // A negative dt counts as zero, so time never runs backwards through it.
  const double step = std::max(dt, 0.0f);

  // Root motion is weighted by the fade at the middle of this update.
  float next_weight = 0.0f;
  float duration = 0.0f;
  if (transition_ >= 0) {
    duration = controller_->transitions()[static_cast<std::size_t>(transition_)].duration;
    const float before = progress_;
    progress_ += static_cast<float>(step);
    // With dt 0.1 and a 0.2 s fade, the first update weights the target (0 + 0.1) / 2 / 0.2 = 0.25
    // and the second 0.75. The current state gets the remainder.
    next_weight = std::clamp((before + progress_) * 0.5f / duration, 0.0f, 1.0f);
  }
  advance(current_, step, 1.0f - next_weight);
  if (transition_ >= 0) {
    advance(next_, step, next_weight);
    if (progress_ >= duration) {
      // The target keeps the clip time it gained during the fade, so it continues rather than
      // restarting. State is switched before the hook, which then sees the new one as current.
      current_ = next_;
      next_ = {};
      transition_ = -1;
      progress_ = 0.0f;
      if (hooks_.state_changed) hooks_.state_changed(current_state_name());
    }
  }

  // A running fade cannot be interrupted, but one that ended just above allows a new transition in
  // this same update. Any-state transitions take precedence over the state's own, and the first
  // that passes wins.
  if (transition_ < 0) {
    const AnimatorController& c = *controller_;
    int fire = -1;
    for (int t : c.any_state_transitions()) {
      const Transition& tr = c.transitions()[static_cast<std::size_t>(t)];
      // Without this, an any-state transition whose condition stays true would restart its target
      // again and again.
      if (tr.to == current_.state && !tr.can_restart) continue;
      if (passes(tr)) {
        fire = t;
        break;
      }
    }
    if (fire < 0) {
      for (int t : c.states()[static_cast<std::size_t>(current_.state)].transitions) {
        if (passes(c.transitions()[static_cast<std::size_t>(t)])) {
          fire = t;
          break;
        }
      }
    }
    if (fire >= 0) start(fire);
  }

  // Comes after the transition choice, so a cut already writes the new state's curves in this
  // update.
  write_curves();

  delta_rotation_ = turn_about_up(turn_degrees_);
  // Turning the motion by half the angle approximates the arc walked while turning: forward motion
  // during a 90 degree turn comes out at 45 degrees. object_rotation then takes it out of the
  // object's local space.
  delta_position_ = object_rotation * (turn_about_up(turn_degrees_ * 0.5f) * local_motion_);

  // Called once state, parameters and deltas are final, so handlers see the finished update.
  // Events of the outgoing state come before those of the target.
  if (hooks_.event)
    for (const AnimationEvent* e : queued_) hooks_.event(*e);
  if (hooks_.root_motion) hooks_.root_motion(delta_position_, delta_rotation_);
}

}  // namespace rl
