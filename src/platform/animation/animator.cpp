/*
 * Puts a state machine on a scene object and builds it on demand: the parameter and state calls go
 * through ensure(), which makes a new AnimatorRuntime whenever the controller field no longer
 * matches playing_. In advance() the runtime updates first, reporting changes and clip events
 * through the hooks set in connect(), and its root motion is delivered afterwards. enable() and
 * disable() enter and remove the animator in the AnimatorSystem. Without a controller, setters do
 * nothing and getters return neutral values.
 */
#include "platform/animation/animator.hpp"

#include <algorithm>
#include <exception>

#include "platform/animation/animator_system.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

namespace {

// A value that is not a string equals neither name and so is refused as well.
void read_update_mode(Animator& a, const nlohmann::json& j, FieldReader& r) {
  if (j == "fixed_step")
    a.update_mode = AnimatorUpdateMode::FixedStep;
  else if (j == "frame")
    a.update_mode = AnimatorUpdateMode::Frame;
  else
    r.fail("expected \"fixed_step\" or \"frame\"");
}

}  // namespace

void Animator::register_type(TypeRegistry& r) {
  r.add<Animator>("Animator")
      .field("controller", &Animator::controller)
      .field("update_mode", &read_update_mode)
      .field("apply_root_motion", &Animator::apply_root_motion);
}

// --- the runtime and its hooks ---

AnimatorRuntime* Animator::ensure() const {
  // A controller field set anew (in code) restarts the machine on the new controller.
  if (controller.get() != playing_.get()) {
    // The old runtime goes before playing_ is reassigned below, because it points into the asset
    // that playing_ keeps alive.
    runtime_.reset();
    // These are addresses of events inside the old controller; kept, they could match an unrelated
    // event of the new one.
    unreceived_.clear();
  }
  if (!runtime_ && controller) {
    // `playing_` holds the shared asset for as long as the runtime points into it.
    playing_ = controller;
    // Built on an empty owner, this shared pointer refers to the controller without owning it;
    // playing_ alone keeps it alive here.
    runtime_ = std::make_unique<AnimatorRuntime>(
        std::shared_ptr<const AnimatorController>(std::shared_ptr<const void>(), playing_.get()));
    connect(*runtime_);
  }
  return runtime_.get();
}

void Animator::set_controller(Asset<AnimatorController> asset) {
  controller = std::move(asset);
  // Builds the new machine now instead of at the next call that needs it.
  ensure();
}

// The hooks capture `this`, which holds because the animator owns the runtime they are stored in.
void Animator::connect(AnimatorRuntime& rt) const {
  AnimatorHooks& h = rt.hooks();
  h.parameter_changed = [this](std::string_view name, const ParameterValue& v) {
    on_parameter(name, v);
  };
  h.state_changed = [this](std::string_view state) { on_state(state); };
  // The runtime fires events once its update is complete, so handlers see the new state.
  h.event = [this](const AnimationEvent& e) { on_event(e); };
  h.warning = [this](std::string_view message) { on_warning(message); };
}

void Animator::on_parameter(std::string_view name, const ParameterValue& v) const {
  Trace& t = engine().trace();
  if (!t.on()) return;
  auto e = t.event("anim");
  e.field("object", object().name()).field("param", name);
  // The kind selects which member of the value is meaningful; a trigger shares the flag with a
  // bool.
  switch (v.kind) {
    case ParameterKind::Float:
      e.field("value", v.number);
      break;
    case ParameterKind::Int:
      e.field("value", v.integer);
      break;
    case ParameterKind::Bool:
    case ParameterKind::Trigger:
      e.field("value", v.flag);
      break;
  }
}

void Animator::on_state(std::string_view state) const {
  Trace& t = engine().trace();
  if (!t.on()) return;
  t.event("state").field("object", object().name()).field("state", state);
}

void Animator::on_warning(std::string_view message) const {
  // A game step that names a missing parameter does so every step: say it once.
  if (std::find(warned_.begin(), warned_.end(), message) != warned_.end()) return;
  // Compared by full text, so two missing parameters give one warning each. The list outlives a
  // change of controller.
  warned_.emplace_back(message);
  engine().log().warning("animator on \"" + object().name() + "\": " + std::string(message));
}

void Animator::on_event(const AnimationEvent& event) const {
  bool received = false;
  // By index: a called method may add components to the object.
  const auto& components = object().components();
  // The size is read again on each pass, so a component added by a called method is visited too.
  for (std::size_t i = 0; i < components.size(); ++i) {
    Component& c = *components[i];
    if (&c == this || !c.active_and_enabled()) continue;
    // The loop does not stop at the first receiver: several components may handle the same event.
    if (engine().call_method(c, event.method, event.argument)) received = true;
  }
  if (received) return;
  // Looked up by the event itself first, so a looping clip's event costs no message each cycle.
  if (std::find(unreceived_.begin(), unreceived_.end(), &event) != unreceived_.end()) return;
  // The address stays good while playing_ holds the controller, and ensure() clears the list when
  // that changes. on_warning() also compares the text, so two events naming the same method log
  // once.
  unreceived_.push_back(&event);
  on_warning("animation event \"" + event.method + "\" has no receiver on the object");
}

// Offers the motion to the other active components, even after one has taken it, and moves the
// object itself only when none did.
void Animator::deliver_root_motion() {
  const Vec3& dp = runtime_->delta_position();
  const Quat& dr = runtime_->delta_rotation();
  bool taken = false;
  const auto& components = object().components();
  for (std::size_t i = 0; i < components.size(); ++i) {
    Component& c = *components[i];
    if (&c == this || !c.active_and_enabled()) continue;
    // A hook that throws does not count as taking the motion, and the components after it are
    // still asked.
    try {
      if (c.root_motion(dp, dr)) taken = true;
    } catch (...) {
      engine().report_failure(c, "root_motion", std::current_exception());
    }
  }
  if (taken || !apply_root_motion) return;
  // With no movement and the identity rotation, the pose is not written at all.
  if (dp == Vec3(0.0f) && dr == Quat(1.0f, 0.0f, 0.0f, 0.0f)) return;
  GameObject& o = object();
  // The position delta is in world space and is added; the rotation delta multiplies on the right,
  // so it turns the object about its own axes.
  o.set_pose(o.position() + dp, o.rotation() * dr);
}

void Animator::advance(float dt) {
  AnimatorRuntime* rt = ensure();
  if (!rt) return;
  // Clip events fire inside this call, so their handlers run before the root motion moves the
  // object.
  rt->update(dt, object().rotation());
  deliver_root_motion();
}

// --- lifecycle ---

void Animator::wake() {
  // Building here puts the controller's defaults in place early; otherwise the first parameter or
  // state call would do it.
  ensure();
}

void Animator::enable() {
  if (AnimatorSystem* s = engine().system<AnimatorSystem>())
    s->add(*this);
  else
    on_warning("no AnimatorSystem is installed in the engine; this animator will not advance");
}

void Animator::disable() {
  if (AnimatorSystem* s = engine().system<AnimatorSystem>()) s->remove(*this);
}

// --- forwarding ---

void Animator::set_float(int id, float value) {
  // Without a controller the value is dropped, not kept for a controller set later.
  if (auto* rt = ensure()) rt->set_float(id, value);
}
void Animator::set_int(int id, int value) {
  if (auto* rt = ensure()) rt->set_int(id, value);
}
void Animator::set_bool(int id, bool value) {
  if (auto* rt = ensure()) rt->set_bool(id, value);
}
void Animator::set_trigger(int id) {
  if (auto* rt = ensure()) rt->set_trigger(id);
}
void Animator::reset_trigger(int id) {
  if (auto* rt = ensure()) rt->reset_trigger(id);
}
float Animator::get_float(int id) const {
  const auto* rt = ensure();
  return rt ? rt->get_float(id) : 0.0f;
}
int Animator::get_int(int id) const {
  const auto* rt = ensure();
  return rt ? rt->get_int(id) : 0;
}
bool Animator::get_bool(int id) const {
  const auto* rt = ensure();
  // False also stands for "no controller"; runtime() tells the two apart.
  return rt && rt->get_bool(id);
}
void Animator::set_float(std::string_view name, float value) {
  if (auto* rt = ensure()) rt->set_float(name, value);
}
void Animator::set_int(std::string_view name, int value) {
  if (auto* rt = ensure()) rt->set_int(name, value);
}
void Animator::set_bool(std::string_view name, bool value) {
  if (auto* rt = ensure()) rt->set_bool(name, value);
}
void Animator::set_trigger(std::string_view name) {
  if (auto* rt = ensure()) rt->set_trigger(name);
}
void Animator::reset_trigger(std::string_view name) {
  if (auto* rt = ensure()) rt->reset_trigger(name);
}
float Animator::get_float(std::string_view name) const {
  const auto* rt = ensure();
  return rt ? rt->get_float(name) : 0.0f;
}
int Animator::get_int(std::string_view name) const {
  const auto* rt = ensure();
  return rt ? rt->get_int(name) : 0;
}
bool Animator::get_bool(std::string_view name) const {
  const auto* rt = ensure();
  return rt && rt->get_bool(name);
}

AnimatorStateInfo Animator::current_state() const {
  const auto* rt = ensure();
  return rt ? rt->current_state() : AnimatorStateInfo{};
}
AnimatorStateInfo Animator::next_state() const {
  const auto* rt = ensure();
  return rt ? rt->next_state() : AnimatorStateInfo{};
}
bool Animator::in_transition() const {
  const auto* rt = ensure();
  return rt && rt->in_transition();
}
std::string_view Animator::current_state_name() const {
  const auto* rt = ensure();
  return rt ? rt->current_state_name() : std::string_view();
}
Vec3 Animator::delta_position() const {
  const auto* rt = ensure();
  return rt ? rt->delta_position() : Vec3(0.0f);
}
Quat Animator::delta_rotation() const {
  const auto* rt = ensure();
  // The identity rotation, so a caller can multiply by it without checking for a controller.
  return rt ? rt->delta_rotation() : Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace rl
