/*
 * Runs a world of objects and their components frame by frame. A component that wakes is enlisted
 * by kind, queued for its start and, if its kind has hooks, merged into sorted per-hook lists that
 * the frame walks between delayed calls, routines and systems. Destroying only marks and queues;
 * hooks run and memory goes at the frame's end, so the raw pointers in those lists hold until they
 * are purged. Scene changes asked for during a frame also wait for its end, and objects moved to
 * the persistent scene outlive them. Exceptions from guarded hooks are reported and counted, and
 * the frame goes on.
 */
#include "platform/engine.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <functional>
#include <unordered_set>

#include "platform/due_time.hpp"
#include "platform/scene_builder.hpp"

namespace rl {

namespace {

// Lower execution order goes first, and creation order settles ties: order 0 with serial 9 runs
// before order 5 with serial 2. Serials come from one rising counter, so two different components
// do not compare equal and the lists have one possible order.
bool by_order(const Component* a, const Component* b) {
  const int oa = a->type().execution_order, ob = b->type().execution_order;
  return oa != ob ? oa < ob : a->serial() < b->serial();
}

// An FNV-1a pass that takes the running hash, so several strings can be chained into one key. The
// loop reads unsigned char because a signed byte above 127 would extend its sign bits over the
// whole hash.
std::uint64_t fnv(std::uint64_t h, std::string_view s) {
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

// Failures inside routines arrive through the callback given here and end in the same
// report_failure as the hooks, so they are logged once and counted alike.
Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      assets_(config_.assets_root),
      routines_(
          [this](Component& c, const std::exception_ptr& e) { report_failure(c, "routine", e); }) {
  log_.add_sink([this](LogLevel level, std::string_view message) {
    if (trace_.on()) trace_.event("log").field("level", to_string(level)).field("message", message);
  });
  assets_.set_check<Template>([this](const Template& t) { SceneBuilder(*this).validate(t); });
  // An empty, nameless scene stands in until the first load, so methods that dereference scene_
  // need no null test.
  scene_ = std::make_unique<Scene>("");
  for (auto& list : lists_) list.items.reserve(1024);
  // A watch window schedules a return to rest every frame, a few hundred pending at once.
  std::vector<DelayedCall> storage;
  // The room is reserved before the vector moves into the queue, because a priority queue offers
  // no reserve of its own. std::greater turns it into a min-heap with the earliest call on top.
  storage.reserve(2048);
  calls_ = decltype(calls_)(std::greater<>(), std::move(storage));
  incoming_.reserve(256);
  unstarted_.reserve(256);
  starting_.reserve(256);
}

// Unloading runs disable and destroyed hooks, which may use the engine, so it happens in the body
// while the members still exist. Failure counts are flushed last to include what those hooks
// threw.
Engine::~Engine() {
  unload_scene_objects(*scene_);
  unload_scene_objects(persistent_);
  spares_.clear();  // while the handle table stands
  flush_failure_counts();
}

// Compares the address of the TypeInfo, so only the exact kind matches. The object must be active,
// but the component's own enabled flag is not looked at.
Component* Engine::find_first(const TypeInfo& kind) const {
  for (const Scene* s : running_scenes()) {
    for (const auto& o : s->objects()) {
      if (!o->active_in_hierarchy() || o->destroy_pending()) continue;
      for (const auto& c : o->components())
        if (&c->type() == &kind) return c.get();
    }
  }
  return nullptr;
}

// Stores a handle and not a pointer, so a holder that has been destroyed reads as null instead of
// dangling. A kind beyond the end of the table has had no instance set.
Component* Engine::instance(const TypeInfo& kind) const {
  return kind.index < instances_.size()
             ? static_cast<Component*>(HandleTable::resolve(instances_[kind.index]))
             : nullptr;
}

// Succeeds when the slot is vacant, when its holder is gone, or when the caller already holds it,
// so claiming twice is harmless. A live holder keeps the slot; set_instance is the way to replace
// it regardless.
bool Engine::claim_instance(Component& c) {
  if (Component* held = instance(c.type())) return held == &c;
  set_instance(c);
  return true;
}

void Engine::set_instance(Component& c) {
  const std::size_t i = c.type().index;
  // Grows to the registry's full size at once, so kinds registered by now need no further resize.
  if (i >= instances_.size()) instances_.resize(registry_.size());
  instances_[i] = c.handle();
}

const std::string& Engine::scene_name() const {
  return scene_->name();
}

// ---------------------------------------------------------------- components and objects

Component& Engine::attach(GameObject& object, std::unique_ptr<Component> component,
                          const TypeInfo& type) {
  // typeid gives the dynamic type only through a reference to the object, hence this name for it;
  // builds without asserts leave it unused.
  [[maybe_unused]] const Component& made = *component;
  assert(typeid(made) == type.type && "a component's kind is the one it is put on as");
  component->join(handles_);
  component->object_ = &object;
  component->engine_ = this;
  component->type_ = &type;
  component->serial_ = ++serial_;
  object.components_.push_back(std::move(component));
  // The reference survives later growth of the vector, which moves the owning pointers and not the
  // components.
  return *object.components_.back();
}

// The component wakes at once only if its object stands in a running scene. In a scene still being
// built it stays asleep until switch_scene refreshes every object together.
Component& Engine::add_component(GameObject& object, const TypeInfo& type) {
  assert(type.factory && "this component kind cannot be made without arguments");
  Component& c = attach(object, type.factory(), type);
  object.spare_ = nullptr;  // no longer as its template made it
  if (object.scene_ == scene_.get() || object.scene_ == &persistent_) refresh_component(c);
  return c;
}

// The object joins the current scene, which owns it; the reference returned carries no ownership.
// Its active state is worked out last, once the parent is known, and a root counts as having an
// active parent.
GameObject& Engine::create_object(std::string name, GameObject* parent) {
  auto object = std::make_unique<GameObject>(*this, scene_.get(), std::move(name));
  GameObject& o = *object;
  scene_->objects_.push_back(std::move(object));
  if (parent) o.set_parent(parent, false);
  o.refresh_active(parent ? parent->active_in_hierarchy_ : true);
  return o;
}

namespace {
// Kind versions are drawn from one counter for all engines, so tables a reader built from one
// engine's components never pass for another's (an engine made where an earlier one stood).
std::atomic<std::uint64_t> g_kind_versions{0};
}  // namespace

// The first number given out is 1, which leaves 0 for kind_version to return for a kind without a
// table. Relaxed ordering is enough because the numbers only need to be distinct.
std::uint64_t Engine::next_kind_version() {
  return g_kind_versions.fetch_add(1, std::memory_order_relaxed) + 1;
}

Engine::KindTable& Engine::kind_table(std::size_t index) {
  if (index >= kinds_.size()) kinds_.resize(index + 1);
  return kinds_[index];
}

// Lists every woken component of the kind in creation order, disabled ones included, and also
// those marked for destruction until the next purge. Sorting waits until somebody asks, so waking
// many out of order costs one sort.
const std::vector<Component*>& Engine::components_of(const TypeInfo& kind) {
  KindTable& t = kind_table(kind.index);
  if (t.unsorted) {
    std::sort(t.items.begin(), t.items.end(),
              [](const Component* a, const Component* b) { return a->serial_ < b->serial_; });
    t.unsorted = false;
  }
  return t.items;
}

std::uint64_t Engine::kind_version(const TypeInfo& kind) const {
  return kind.index < kinds_.size() ? kinds_[kind.index].version : 0;
}

// Runs once in a component's life, at its first wake. The lists hold raw pointers, so
// drop_destroyed_from_lists must take the component out before its memory goes.
void Engine::enlist(Component& c) {
  KindTable& kind = kind_table(c.type().index);
  // Waking need not follow creation: if serial 7 was made inactive and wakes after serial 12, it
  // lands behind 12 and the table is marked for sorting.
  if (!kind.items.empty() && kind.items.back()->serial_ > c.serial_) kind.unsorted = true;
  kind.items.push_back(&c);
  kind.version = next_kind_version();
  // The hook lists may be in the middle of a walk right now, so the component waits in incoming_
  // until the next merge.
  if (c.type().hooks != 0) incoming_.push_back(&c);
  unstarted_.insert(std::upper_bound(unstarted_.begin(), unstarted_.end(), &c, by_order), &c);
}

// Brings a component in line with its flags and its object's state: wake runs once, then enable or
// disable runs on each real change. Calling it again with nothing changed does nothing, so callers
// may refresh freely.
void Engine::refresh_component(Component& c) {
  const GameObject& o = *c.object_;
  if (!c.woken_ && o.active_in_hierarchy_ && !c.destroy_pending_) {
    // Set before the hook runs, so a refresh triggered from inside wake does not wake it a second
    // time.
    c.woken_ = true;
    enlist(c);
    guarded(c, "wake", [&] { c.wake(); });
  }
  // Worked out after wake, which may itself have switched the component off or on. If wake calls
  // set_enabled(false), this is false, matches the stored state, and neither enable nor disable
  // runs.
  const bool now = c.woken_ && c.enabled_ && o.active_in_hierarchy_ && !c.destroy_pending_;
  if (now == c.active_and_enabled_) return;
  // Stored ahead of the hook, so an enable hook that disables its own component is seen as a
  // change and gets its disable call.
  c.active_and_enabled_ = now;
  c.settle();
  if (now)
    guarded(c, "enable", [&] { c.enable(); });
  else
    guarded(c, "disable", [&] { c.disable(); });
}

// Before the component is attached there is no engine to tell; the flag is just kept and takes
// effect at the first refresh.
void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (engine_) engine_->refresh_component(*this);
}

void Component::invoke(std::string_view method, float seconds) {
  engine_->invoke(*this, method, seconds);
}

RoutineHandle Component::start_routine(Routine routine) {
  return engine_->routines_.start(*this, std::move(routine));
}

void Component::stop_routine(RoutineHandle handle) {
  engine_->routines_.stop(handle);
}

void Component::stop_all_routines() {
  engine_->routines_.stop_all(*this);
}

// Marks the whole tree now and queues only its root; hooks and removal wait for run_destroys. The
// marks hide the objects from searches and stop delayed calls during the rest of the frame. A
// second request for a marked object is ignored, so it is not queued twice.
void Engine::destroy(GameObject& object) {
  if (object.destroy_pending_) return;
  std::vector<GameObject*>& stack = destroy_walk_;  // no hook runs here: one scratch will do
  stack.assign(1, &object);
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->destroy_pending_ = true;
    for (auto& c : o->components_) {
      c->destroy_pending_ = true;
      c->settle();
    }
    for (GameObject* child : o->children_) stack.push_back(child);
  }
  destroy_queue_.push_back(&object);
}

void Engine::destroy(Component& component) {
  if (component.destroy_pending_) return;
  component.destroy_pending_ = true;
  component.settle();
  component_destroy_queue_.push_back(&component);
}

// Keeps a Ref, so an object destroyed earlier by other means is skipped when its time comes. The
// sequence number records the order of asking, which run_timed_destroys restores.
void Engine::destroy_after(GameObject& object, float seconds) {
  timed_destroys_.push_back(
      {time_ + static_cast<double>(seconds), destroy_seq_++, Ref<GameObject>(object)});
  std::push_heap(timed_destroys_.begin(), timed_destroys_.end(), std::greater<>());
}

// Moves the whole tree, starting from the topmost parent whichever member was given, since a
// parent and its children must not end up in scenes with different lives. Nothing happens if the
// root already persists or belongs to a scene that is not the current one.
void Engine::keep_across_loads(GameObject& object) {
  GameObject* root = &object;
  while (root->parent_) root = root->parent_;
  if (root->scene_ == &persistent_ || root->scene_ != scene_.get()) return;
  std::unordered_set<GameObject*> moving;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    moving.insert(o);
    o->scene_ = &persistent_;
    o->persistent_ = true;
    for (GameObject* c : o->children_) stack.push_back(c);
  }
  auto& objects = scene_->objects_;
  // Ownership moves across in the scene's own order, so the objects keep their relative order; the
  // emptied slots are erased afterwards.
  for (auto& o : objects)
    if (moving.count(o.get())) persistent_.objects_.push_back(std::move(o));
  std::erase_if(objects, [](const auto& o) { return o == nullptr; });
}

void Engine::trace_object_active(const GameObject& object, bool value) {
  if (!trace_.on()) return;
  // Objects of a scene still being built are left out; only the current and the persistent scene
  // are traced.
  if (object.scene_ != scene_.get() && object.scene_ != &persistent_) return;
  trace_.event("active").field("object", object.name()).field("value", value);
}

// Finds or makes the record of spare copies for a template. Each record sits behind its own
// pointer, so references to it, and the spare_ pointers in objects, stay valid when the list
// grows.
SpareCopies& Engine::spares_of(const Template& tmpl) {
  // A template that came to stand where another one was gets an entry of its own: copies of the
  // old one may still point at theirs.
  for (auto& s : spares_)
    if (s->tmpl == &tmpl && s->serial == tmpl.serial()) return *s;
  auto& s = *spares_.emplace_back(std::make_unique<SpareCopies>());
  s.tmpl = &tmpl;
  s.serial = tmpl.serial();
  // One object, no template inside, no ids (nothing refers into a copy), every kind reusable.
  const nlohmann::json& root = tmpl.root();
  s.reusable = !root.contains("template") && !root.contains("children") &&
               !root.contains("overrides") && !root.contains("id");
  if (auto list = root.find("components"); s.reusable && list != root.end() && list->is_array()) {
    for (const nlohmann::json& c : *list) {
      const TypeInfo* type = c.contains("type") && c["type"].is_string()
                                 ? registry_.find(c["type"].get<std::string>())
                                 : nullptr;
      // One kind that is unknown or cannot be renewed rules out reuse for the whole template. The
      // parts gathered so far then go unused, because spawn marks only copies of reusable
      // templates.
      if (!type || !type->renew) {
        s.reusable = false;
        break;
      }
      const bool enabled =
          !c.contains("enabled") || !c["enabled"].is_boolean() || c["enabled"].get<bool>();
      // One part is pushed per entry in the template's order, so index i means the same component
      // in parts, in the JSON list and in the object. respawn depends on this.
      s.parts.push_back({type, enabled});
    }
  }
  return s;
}

// Turns a retired copy back into a fresh one without allocating the object or its components
// again. The free list must not be empty. Its components still match the parts one to one, because
// adding or destroying a component clears spare_ and keeps a changed object out of the list.
GameObject& Engine::respawn(SpareCopies& spare) {
  std::unique_ptr<GameObject> owned = std::move(spare.free.back());
  spare.free.pop_back();
  GameObject& o = *owned;
  // Handles and creation order are taken as a fresh copy takes them: the object, then its
  // components in the template's order.
  o.join(handles_);
  o.scene_ = scene_.get();
  o.name_ = spare.name;
  o.tag_ = spare.tag;
  o.layer_ = spare.layer;
  o.active_self_ = spare.active;
  o.active_in_hierarchy_ = o.destroy_pending_ = o.persistent_ = o.removed_ = false;
  o.local_position_ = spare.position;
  o.local_rotation_ = spare.rotation;
  o.local_scale_ = spare.scale;
  for (std::size_t i = 0; i < spare.parts.size(); ++i) {
    Component& c = *o.components_[i];
    // Renew must leave the component unwoken, unstarted and no longer marked for destruction:
    // nothing below resets those flags, and refresh_component passes over a component that carries
    // the old ones. Identity is written after it, so that renewing cannot undo it.
    spare.parts[i].type->renew(c);
    c.join(handles_);
    c.object_ = &o;
    c.engine_ = this;
    c.type_ = spare.parts[i].type;
    c.serial_ = ++serial_;
    c.enabled_ = spare.parts[i].enabled;
  }
  // The reader is made on the first reuse and kept with the record, so later copies do not build
  // another.
  if (!spare.reader)
    spare.reader = std::make_unique<FieldReader>(spare.tmpl->path(), assets_, nullptr);
  FieldReader& r = *spare.reader;
  const nlohmann::json& root = spare.tmpl->root();
  const auto list = root.find("components");
  for (std::size_t i = 0; list != root.end() && i < spare.parts.size(); ++i) {
    const nlohmann::json& entry = (*list)[i];
    const auto fields = entry.find("fields");
    if (fields == entry.end()) continue;
    for (auto it = fields->begin(); it != fields->end(); ++it) {
      r.set_path("/object/components");
      FieldReader::Scope index(r, i);
      FieldReader::Scope field(r, "fields");
      FieldReader::Scope key(r, it.key());
      spare.parts[i].type->find_field(it.key())->read(*o.components_[i], it.value(), r);
    }
  }
  // The object enters the scene only after all its fields are read. If a read throws, the local
  // owner frees it and the scene does not get a half-set copy.
  scene_->objects_.push_back(std::move(owned));
  return o;
}

// Takes a spare copy if one waits, otherwise builds one from the template. A LoadError is logged
// and gives null, so callers must test the result.
GameObject* Engine::spawn(const Template& tmpl, const Vec3& position, const Quat& rotation) {
  GameObject* root = nullptr;
  SpareCopies& spare = spares_of(tmpl);
  try {
    if (!spare.free.empty()) {
      root = &respawn(spare);
    } else {
      root = &SceneBuilder(*this).build_template(tmpl, *scene_);
      // The first built copy is recorded before it is posed or woken, so what later copies get
      // back is what the template gave. A spare can exist only after this has happened.
      if (spare.reusable && !spare.noted) {
        spare.name = root->name_;
        spare.tag = root->tag_;
        spare.layer = root->layer_;
        spare.active = root->active_self_;
        spare.position = root->local_position_;
        spare.rotation = root->local_rotation_;
        spare.scale = root->local_scale_;
        spare.noted = true;
      }
    }
  } catch (const LoadError& e) {
    log_.error(e.what());
    return nullptr;
  }
  // Must come before refresh_active: a wake hook may add a component, which clears this pointer.
  // Set afterwards, it would mark a changed object as reusable.
  if (spare.reusable) root->spare_ = &spare;
  // The pose is set while the copy is still asleep, so its wake and enable hooks already see where
  // it stands.
  root->set_pose(position, rotation);
  root->refresh_active(true);
  if (trace_.on())
    trace_.event("spawn")
        .field("template", tmpl.path())
        .field("object", root->name())
        .field("position", position);
  if (tmpl.lifetime() > 0.0f) destroy_after(*root, tmpl.lifetime());
  return root;
}

// Uses the template's own position and rotation, each zero when absent; the rotation is read as
// Euler angles and turned into a quaternion.
GameObject* Engine::spawn(const Template& tmpl) {
  Vec3 p{0.0f};
  Vec3 e{0.0f};
  FieldReader r(tmpl.path(), assets_, nullptr);
  if (tmpl.root().contains("position")) FieldTraits<Vec3>::read(tmpl.root()["position"], r, p);
  if (tmpl.root().contains("rotation")) FieldTraits<Vec3>::read(tmpl.root()["rotation"], r, e);
  return spawn(tmpl, p, euler(e));
}

GameObject* Engine::find_with_tag(std::string_view tag) const {
  for (const Scene* s : running_scenes())
    for (const auto& o : s->objects())
      if (o->active_in_hierarchy() && !o->destroy_pending() && o->compare_tag(tag)) return o.get();
  return nullptr;
}

// Appends to out without clearing it, so results from several tags can be gathered in one vector.
void Engine::find_all_with_tag(std::string_view tag, std::vector<GameObject*>& out) const {
  for (const Scene* s : running_scenes())
    for (const auto& o : s->objects())
      if (o->active_in_hierarchy() && !o->destroy_pending() && o->compare_tag(tag))
        out.push_back(o.get());
}

// Unlike the tag searches this also finds inactive objects, so a hidden object can be looked up by
// name and switched on.
GameObject* Engine::find_object(std::string_view name) const {
  for (const Scene* s : running_scenes())
    for (const auto& o : s->objects())
      if (!o->destroy_pending() && o->name() == name) return o.get();
  return nullptr;
}

// Visits inactive objects too. The callback must not add objects to or remove them from a running
// scene, since the loop holds iterators into its list; destroy is fine because it only marks and
// queues.
void Engine::for_each_object(const std::function<void(GameObject&)>& fn) const {
  for (const Scene* s : running_scenes())
    for (const auto& o : s->objects())
      if (!o->destroy_pending()) fn(*o);
}

// ---------------------------------------------------------------- delayed calls

bool Engine::invoke(Component& target, std::string_view method, float seconds, int arg) {
  // The name is looked up when the call is requested, so a misspelled one is reported here and not
  // when it comes due.
  const MethodInfo* m = target.type().find_method(method);
  if (!m) {
    log_.error("cannot call \"" + std::string(method) + "\" later: " + target.type().name +
               " has no such method (on \"" + target.object().name() + "\")");
    return false;
  }
  return invoke(target, *m, seconds, arg);
}

bool Engine::invoke(Component& target, const MethodInfo& method, float seconds, int arg) {
  // The target is kept as a handle, so a component that dies first is simply skipped. The method
  // is kept by address, so its MethodInfo must outlive the call.
  calls_.push({time_ + static_cast<double>(seconds), call_seq_++, target.handle(), &method, arg});
  return true;
}

// Calls at once. True means the method exists, not that it succeeded: an exception is reported by
// guarded and true is still returned.
bool Engine::call_method(Component& target, std::string_view method, int arg) {
  const MethodInfo* m = target.type().find_method(method);
  if (!m) return false;
  guarded(target, m->name, [&] { m->call(target, arg); });
  return true;
}

std::size_t Engine::pending_calls() const {
  // Calls of destroyed components are dropped lazily when they come due; count only live ones.
  auto copy = calls_;
  // The queue cannot be walked in place, so a copy is emptied. That costs a full copy and a pop
  // for each call, which is too much for code that runs often.
  std::size_t n = 0;
  while (!copy.empty()) {
    if (HandleTable::resolve(copy.top().target)) ++n;
    copy.pop();
  }
  return n;
}

void Engine::run_delayed_calls() {
  // Calls requested while this runs are due next frame at the earliest, so a method that
  // re-invokes itself with no delay cannot stall the frame.
  const std::uint64_t limit = call_seq_;
  while (!calls_.empty() && is_due(calls_.top().due, time_) && calls_.top().seq < limit) {
    // Copied and popped before it runs, because the method may push new calls and rearrange the
    // heap under a reference to its top.
    const DelayedCall call = calls_.top();
    calls_.pop();
    auto* c = static_cast<Component*>(HandleTable::resolve(call.target));
    // Only destruction cancels a call; a disabled component still receives it.
    if (!c || c->destroy_pending_) continue;
    guarded(*c, call.method->name, [&] { call.method->call(*c, call.arg); });
  }
}

// ---------------------------------------------------------------- errors

void Engine::report_failure(const Component& component, std::string_view hook,
                            std::exception_ptr error) {
  // This text stays when the thrown object does not derive from std::exception.
  std::string what = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  // The key combines kind, object name, hook and message, so the same failure repeated every frame
  // falls on one entry while a different message gets its own.
  std::uint64_t key = 1469598103934665603ull;
  key = fnv(key, component.type().name);
  key = fnv(key, component.object().name());
  key = fnv(key, hook);
  key = fnv(key, what);
  Failure& f = failures_[key];
  // Only the first occurrence is logged; later ones just raise the count, so a hook that fails
  // every frame does not flood the log.
  if (f.count++ == 0) {
    f.message = component.type().name + " on \"" + component.object().name() + "\" failed in " +
                std::string(hook) + ": " + what;
    log_.error(f.message);
  }
}

// The count includes the failure already logged: one that happened once adds no line, and one that
// happened 300 times adds a single line saying 300. Clearing lets the same failure be logged
// afresh in the next scene.
void Engine::flush_failure_counts() {
  for (auto& [key, f] : failures_)
    if (f.count > 1) log_.error(f.message + " (repeated " + std::to_string(f.count) + " times)");
  failures_.clear();
}

// Runs one hook and turns any exception into a report, so the caller carries on with the next
// component. Flags the caller set beforehand stay set, so a wake or start that throws is not tried
// again.
template <class F>
void Engine::guarded(Component& c, std::string_view hook, F&& f) {
  try {
    f();
  } catch (...) {
    report_failure(c, hook, std::current_exception());
  }
}

// ---------------------------------------------------------------- the frame

void Engine::merge_incoming() {
  if (incoming_.empty()) return;
  // One merge per list, into a scratch list that keeps its room: a frame that spawns many copies
  // costs the list's length once, not once per copy.
  std::sort(incoming_.begin(), incoming_.end(), by_order);
  for (unsigned bit = 0; bit < kHookCount; ++bit) {
    HookList& list = lists_[bit];
    merged_.clear();
    auto at = list.items.begin();
    for (Component* c : incoming_) {
      if (!(c->type().hooks & (1u << bit))) continue;
      // Both sequences are sorted the same way, so the search can begin where the last one
      // stopped. With orders 1, 4, 9 in the list and 2, 10 coming in, the first step copies 1 and
      // adds 2, the second copies 4 and 9 and adds 10.
      const auto until = std::upper_bound(at, list.items.end(), c, by_order);
      merged_.insert(merged_.end(), at, until);
      merged_.push_back(c);
      at = until;
    }
    if (at == list.items.begin() && merged_.empty()) continue;  // nothing joins this list
    merged_.insert(merged_.end(), at, list.items.end());
    list.items.swap(merged_);
    // Runs are stored as indexes, and those have just shifted.
    list.find_runs(bit);
  }
  incoming_.clear();
}

// Splits the list into stretches that share one batch function, so each stretch takes one call.
// Batches A, A, B, A give the runs 0 to 2, 2 to 3 and 3 to 4, ends excluded; the last A is not
// joined to the first, since that would break the execution order.
void Engine::HookList::find_runs(unsigned hook) {
  runs.clear();
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    const HookBatch batch = items[i]->type().batch[hook];
    if (runs.empty() || runs.back().batch != batch) runs.push_back({batch, i, i});
    runs.back().end = i + 1;
  }
}

void Engine::run_starts() {
  if (unstarted_.empty()) return;
  // Components made by a start() join unstarted_ meanwhile and start next frame.
  starting_.swap(unstarted_);
  for (Component* c : starting_) {
    if (!c->active_and_enabled_ || c->destroy_pending_) continue;
    // Set before start runs, so a start that throws is still counted as done.
    c->started_ = true;
    c->settle();
    guarded(*c, "start", [&] { c->start(); });
  }
  // Components that were disabled or inactive go back in sorted position and are tried again each
  // frame until they can start. Those marked for destruction are dropped here.
  for (Component* c : starting_)
    if (!c->started_ && !c->destroy_pending_)
      unstarted_.insert(std::upper_bound(unstarted_.begin(), unstarted_.end(), c, by_order), c);
  starting_.clear();
}

void Engine::run_hook_list(unsigned hook) {
  // By index, and each run within the list as it stands: a hook cannot make the walk leave it.
  const HookList& list = lists_[hook];
  for (std::size_t r = 0; r < list.runs.size(); ++r) {
    const HookList::Run run = list.runs[r];
    if (run.end > list.items.size()) break;
    run.batch(list.items.data() + run.begin, list.items.data() + run.end);
  }
}

// Must be called from within a catch block, since it picks up the exception in flight. The hook
// number indexes the names below, and the same numbers select the lists in run_hook_list.
void report_hook_failure(Component& c, unsigned hook) noexcept {
  static constexpr std::string_view kNames[] = {"fixed_step", "update", "late_update"};
  c.engine().report_failure(c, kNames[hook], std::current_exception());
}

// Spends the frame's time in equal steps and carries the remainder over. With a step of 0.02 and a
// frame of 0.05 from an empty accumulator, two steps run and about 0.01 waits for the next frame.
void Engine::run_fixed_steps() {
  accumulator_ += delta_;
  const double step = config_.fixed_step;
  int steps = 0;
  while (is_due(step, accumulator_) && steps < config_.max_fixed_steps) {
    in_fixed_step_ = true;
    // While steps run, step_delta_ holds the fixed step, and it goes back to the frame's own
    // length afterwards.
    step_delta_ = config_.fixed_step;
    for (auto& [type, sys] : systems_) sys->before_fixed_step(*this);
    run_hook_list(0);
    for (auto& [type, sys] : systems_) sys->fixed_step(*this);
    in_fixed_step_ = false;
    step_delta_ = delta_;
    accumulator_ -= step;
    ++steps;
  }
  // A frame longer than the cap allows drops the rest instead of running away.
  if (accumulator_ >= step) accumulator_ = 0.0;
}

// How far the leftover time reaches into the next step: 0.005 left of a 0.02 step gives 0.25. The
// negated comparison turns away a NaN step as well as zero and negative ones.
float Engine::fixed_step_fraction() const {
  const double step = config_.fixed_step;
  if (!(step > 0.0)) return 0.0f;
  return static_cast<float>(std::clamp(accumulator_ / step, 0.0, 1.0));
}

// One frame in fixed order: starts, fixed steps, update hooks, delayed calls, routines, systems,
// late hooks, then destruction. Other code may rely on that order, for instance on late hooks
// seeing what update hooks and routines did.
void Engine::frame(float dt) {
  delta_ = dt;
  step_delta_ = dt;
  const bool first = first_frame_;
  first_frame_ = false;
  // The first frame does not advance the clocks, so it runs at the time the engine began with and
  // dt counts from the second one.
  if (!first) app_time_ += static_cast<double>(dt);
  if (scene_held()) {
    // Only what goes on over the scene runs; the scene's clocks stay where they are, so its
    // delayed calls, routines, countdowns, animators, physics and crowd all wait.
    trace_.set_context(frame_, scene_time_, scene_->name());
    for (auto& [type, sys] : systems_) sys->held_frame(*this);
    finish_frame();
    return;
  }
  if (!first) time_ += static_cast<double>(dt);
  // Likewise, the first running frame of a new scene sees scene time 0, however long the load
  // took.
  if (scene_fresh_)
    scene_fresh_ = false;
  else
    scene_time_ += static_cast<double>(dt);
  trace_.set_context(frame_, scene_time_, scene_->name());
  routines_.set_clock(time_, frame_);

  // The first merge takes in what woke since the last one, such as a scene just loaded. The second
  // adds what start hooks woke, so those join this frame's lists although their own start waits
  // for the next.
  merge_incoming();
  run_starts();
  merge_incoming();
  run_fixed_steps();
  run_hook_list(1);
  run_delayed_calls();
  routines_.resume_due();
  for (auto& [type, sys] : systems_) sys->frame(*this);
  run_hook_list(2);
  for (auto& [type, sys] : systems_) sys->late_frame(*this);
  // Nothing is freed before this point, so component pointers taken by hooks earlier in the frame
  // are still good.
  run_destroys();
  finish_frame();
}

void Engine::finish_frame() {
  if (!pending_scene_.empty()) {
    // Taken out and cleared before loading, so a wake hook of the new scene can ask for another
    // load and have it kept for the next frame.
    const std::string name = std::move(pending_scene_);
    pending_scene_.clear();
    // Tells load_scene_json that the load happens inside a frame, before frame_ is raised; the
    // recorded SceneStart needs that to be repeated exactly.
    finishing_frame_ = true;
    try {
      load_scene_now(name);
    } catch (const LoadError& e) {
      // A scene that fails to build leaves the current one running, because the switch comes only
      // after a complete build.
      log_.error("cannot load scene \"" + name + "\": " + e.what());
    }
    finishing_frame_ = false;
  }
  ++frame_;
}

// ---------------------------------------------------------------- destroying

void Engine::retire(Component& c) {
  if (!c.handle().table) return;  // already gone (or never in the engine)
  // The order is disable, destroyed, routines, handle. The handle expires last so that the hooks
  // can still be reached through it, and destroyed is owed only to a component that once woke.
  if (c.active_and_enabled_) {
    c.active_and_enabled_ = false;
    c.settle();
    guarded(c, "disable", [&] { c.disable(); });
  }
  if (c.woken_) {
    guarded(c, "destroyed", [&] { c.destroyed(); });
    // Tells the next purge which kinds to scan, so kinds that lost nothing keep both their list
    // and their version.
    kinds_[c.type().index].has_gone = true;
  }
  routines_.stop_all(c);
  c.expire();
}

// Must run after marked components are retired and before their memory is freed, since every list
// here holds raw pointers.
void Engine::drop_destroyed_from_lists() {
  auto gone = [](Component* c) { return c->destroy_pending_; };
  for (unsigned bit = 0; bit < kHookCount; ++bit)
    if (std::erase_if(lists_[bit].items, gone) != 0) lists_[bit].find_runs(bit);
  std::erase_if(incoming_, gone);
  std::erase_if(unstarted_, gone);
  for (KindTable& kind : kinds_) {
    if (!kind.has_gone) continue;
    std::erase_if(kind.items, gone);
    kind.has_gone = false;
    kind.version = next_kind_version();
  }
}

void Engine::run_timed_destroys() {
  // The heap gives the due ones by due time; they are destroyed in the order they were asked for.
  while (!timed_destroys_.empty() && is_due(timed_destroys_.front().due, time_)) {
    std::pop_heap(timed_destroys_.begin(), timed_destroys_.end(), std::greater<>());
    due_destroys_.push_back(std::move(timed_destroys_.back()));
    timed_destroys_.pop_back();
  }
  if (due_destroys_.empty()) return;
  // If one object is due at 1.0 with number 5 and another at 1.1 with number 3, and both fall in
  // this frame, number 3 is destroyed first.
  std::sort(due_destroys_.begin(), due_destroys_.end(),
            [](const TimedDestroy& a, const TimedDestroy& b) { return a.seq < b.seq; });
  for (const TimedDestroy& td : due_destroys_)
    if (GameObject* o = td.object.get()) destroy(*o);
  due_destroys_.clear();
}

void Engine::run_destroys() {
  // Timed ones come first, so they join the queue handled below in this same frame.
  run_timed_destroys();
  if (destroy_queue_.empty() && component_destroy_queue_.empty()) return;

  // Components destroyed on their own.
  for (std::size_t i = 0; i < component_destroy_queue_.size(); ++i) {
    Component* c = component_destroy_queue_[i];
    if (c->object_->destroy_pending_) continue;  // goes with its object below
    retire(*c);
  }
  drop_destroyed_from_lists();
  // A second pass, because freeing has to wait until the lists have let go. A hook in the first
  // pass may have marked an object meanwhile; its component is then left for the object's own
  // retirement, where retire finds the handle gone and does nothing.
  for (Component* c : component_destroy_queue_) {
    if (c->object_->destroy_pending_) continue;
    c->object_->spare_ = nullptr;  // no longer as its template made it
    std::erase_if(c->object_->components_, [c](const auto& p) { return p.get() == c; });
  }
  component_destroy_queue_.clear();

  // Whole objects, with their children: their hooks run root by root in the order asked for (the
  // queue may grow while they run), then the frame lists and the scenes lose them all in one
  // sweep, so a frame's cost grows with what it destroys and not with that times what lives.
  if (destroy_queue_.empty()) return;
  for (std::size_t i = 0; i < destroy_queue_.size(); ++i) retire_tree(*destroy_queue_[i]);
  destroy_queue_.clear();
  drop_destroyed_from_lists();
  remove_destroyed_objects();
}

// Moves the object away and leaves null behind, so callers must erase the empty slots. It is meant
// for objects already retired.
void Engine::keep_spare(std::unique_ptr<GameObject>& o) {
  // A lone copy of a reusable template waits for the next spawn instead of being freed.
  if (o->spare_ && !o->parent_ && o->children_.empty()) o->spare_->free.push_back(std::move(o));
}

void Engine::remove_destroyed_objects() {
  for (Scene* s : std::array<Scene*, 2>{scene_.get(), &persistent_}) {
    for (auto& o : s->objects_)
      if (o->removed_) keep_spare(o);
    std::erase_if(s->objects_, [](const auto& o) { return !o || o->removed_; });
  }
}

void Engine::retire_tree(GameObject& root) {
  if (trace_.on()) trace_.event("destroy").field("object", root.name());
  // Every object of the tree is gathered before any hook runs, parents before their children.
  doomed_.clear();
  // A stack walk that lists each parent before its children. Hooks may alter the tree, so they run
  // only over the finished list.
  walk_.assign(1, &root);
  while (!walk_.empty()) {
    GameObject* o = walk_.back();
    walk_.pop_back();
    doomed_.push_back(o);
    for (GameObject* c : o->children_) walk_.push_back(c);
  }
  for (GameObject* o : doomed_) {
    for (auto& c : o->components_) retire(*c);
    o->active_in_hierarchy_ = false;
    // The mark by which remove_destroyed_objects later picks the object out of its scene.
    o->removed_ = true;
    o->expire();
  }
  // Only the root needs unlinking, as the rest of the tree goes with it. A child queued ahead of
  // its parent is cut off here, so the parent's walk does not retire it again, and without a
  // parent it can qualify as a spare.
  if (root.parent_) {
    std::erase(root.parent_->children_, &root);
    root.parent_ = nullptr;
  }
}

// ---------------------------------------------------------------- scenes

void Engine::load_scene_list(std::string_view asset_path) {
  // Assigned only once parsing has succeeded, so a bad file leaves the earlier list in place.
  scene_list_ = parse_scene_list(assets_.read_json(asset_path), std::string(asset_path));
}

std::vector<std::string> Engine::parse_scene_list(const nlohmann::json& j,
                                                  const std::string& file) const {
  if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty())
    throw LoadError(file, "/scenes", "expected a non-empty array of scene names");
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "scenes" && it.key() != "comment")
      throw LoadError(file, "/" + it.key(), "unknown key (a scene list has \"scenes\")");
  std::vector<std::string> names;
  for (std::size_t i = 0; i < j["scenes"].size(); ++i) {
    const auto& n = j["scenes"][i];
    const std::string path = "/scenes/" + std::to_string(i);
    if (!n.is_string() || n.get<std::string>().empty())
      throw LoadError(file, path, "expected a scene name");
    const std::string name = n.get<std::string>();
    // The name is pasted between the scenes folder and the .json ending, so a slash or two dots
    // could point outside that folder.
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
      throw LoadError(file, path, "a scene name is a plain name, not a path");
    // Names are printed (the autoplay player's lines, messages): no control characters.
    if (std::any_of(name.begin(), name.end(),
                    [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f; }))
      throw LoadError(file, path, "a scene name has no control characters");
    if (std::find(names.begin(), names.end(), name) != names.end())
      throw LoadError(file, path, "scene \"" + name + "\" is listed twice");
    assets_.resolve("scenes/" + name + ".json", file, path);
    names.push_back(name);
  }
  return names;
}

namespace {
std::string known_scenes(const std::vector<std::string>& list) {
  std::string s;
  for (const auto& n : list) s += (s.empty() ? "" : ", ") + n;
  return s;
}
}  // namespace

// An empty scene list means no restriction, and any name is tried as a file. An unlisted name
// throws before the current scene is touched.
void Engine::load_scene_now(std::string_view name) {
  const std::string n(name);
  if (!scene_list_.empty() &&
      std::find(scene_list_.begin(), scene_list_.end(), n) == scene_list_.end())
    throw LoadError(
        "scenes/" + n + ".json", "",
        "no scene \"" + n + "\" in the build; known scenes: " + known_scenes(scene_list_));
  load_scene_json(assets_.read_json("scenes/" + n + ".json"), n);
}

// Puts back the clocks, the accumulator and the random state that load_scene_json recorded, then
// loads, so the scene builds and wakes under the same conditions. For a load inside frame 120,
// frame_ is 120 during the build and 121 afterwards, as finish_frame would leave it.
void Engine::start_scene_at(std::string_view name, const SceneStart& start) {
  frame_ = start.frame;
  // Clocks hold still only if no frame had run; a load at the end of frame 0 already has its first
  // frame behind it.
  first_frame_ = !start.in_frame && start.frame == 0;
  time_ = start.time;
  app_time_ = start.app_time;
  accumulator_ = start.accumulator;
  random_.set_state(start.random);
  finishing_frame_ = start.in_frame;
  try {
    load_scene_now(name);
  } catch (...) {
    finishing_frame_ = false;
    throw;
  }
  finishing_frame_ = false;
  if (start.in_frame) ++frame_;
}

void Engine::load_scene_json(const nlohmann::json& file, const std::string& name) {
  // Taken before anything of the new scene is built: its build and wake may draw random numbers.
  const SceneStart start{.frame = frame_,
                         .in_frame = finishing_frame_,
                         .time = time_,
                         .app_time = app_time_,
                         .accumulator = accumulator_,
                         .random = random_.state()};
  // Built apart from the running scene: if the build throws, the local owner frees the partial
  // scene, and neither the loaded list nor scene_start_ changes.
  auto next = std::make_unique<Scene>(name);
  const bool again =
      std::find(loaded_scenes_.begin(), loaded_scenes_.end(), name) != loaded_scenes_.end();
  SceneBuilder(*this).build_scene(file, "scenes/" + name + ".json", *next, again);
  if (!again) loaded_scenes_.push_back(name);
  scene_start_ = start;
  switch_scene(std::move(next));
}

// Only records the wish; finish_frame does the loading. A later request in the same frame replaces
// an earlier one, and true means accepted, not loaded.
bool Engine::load_scene(std::string_view name) {
  const std::string n(name);
  if (!scene_list_.empty() &&
      std::find(scene_list_.begin(), scene_list_.end(), n) == scene_list_.end()) {
    log_.error("cannot load scene \"" + n +
               "\": no such scene; known scenes: " + known_scenes(scene_list_));
    return false;
  }
  pending_scene_ = n;
  return true;
}

void Engine::unload_scene_objects(Scene& scene) {
  // Everything is marked before any hook runs, so hooks that search find nothing of the dying
  // scene and their destroy calls on it are ignored.
  for (auto& o : scene.objects_) {
    o->destroy_pending_ = true;
    for (auto& c : o->components_) {
      c->destroy_pending_ = true;
      c->settle();
    }
  }
  // All components are disabled before the first destroyed hook runs, so a disable hook can still
  // reach any other component of the scene.
  for (auto& o : scene.objects_) {
    for (auto& c : o->components_) {
      if (c->active_and_enabled_) {
        c->active_and_enabled_ = false;
        guarded(*c, "disable", [&] { c->disable(); });
      }
    }
  }
  for (auto& o : scene.objects_) {
    for (auto& c : o->components_) retire(*c);  // already disabled above
    o->expire();
  }
  for (auto& o : scene.objects_) keep_spare(o);  // the next scene sprays the same blood
  std::erase(scene.objects_, nullptr);
  // The frame lists and both queues are purged while the objects still exist, because the tests
  // below read through those very pointers.
  drop_destroyed_from_lists();
  std::erase_if(destroy_queue_, [&scene](GameObject* o) { return o->scene_ == &scene; });
  std::erase_if(component_destroy_queue_,
                [&scene](Component* c) { return c->object_->scene_ == &scene; });
  // Children unlink from their parents as they go; drop them leaf-first.
  while (!scene.objects_.empty()) scene.objects_.pop_back();
}

void Engine::switch_scene(std::unique_ptr<Scene> next) {
  // Systems hear of the unloading while the old objects are still whole, and of the loading only
  // after the new ones have woken.
  for (auto& [type, sys] : systems_) sys->scene_unloading(*this);
  unload_scene_objects(*scene_);
  // Drop the delayed calls of what just went, so nothing of the old scene lingers.
  {
    // The queue cannot erase from its middle, so it is emptied and refilled. Calls of persistent
    // objects keep their due time and number, and so their order.
    std::vector<DelayedCall> keep;
    while (!calls_.empty()) {
      if (HandleTable::resolve(calls_.top().target)) keep.push_back(calls_.top());
      calls_.pop();
    }
    for (auto& c : keep) calls_.push(c);
  }
  std::erase_if(timed_destroys_, [](const TimedDestroy& td) { return !td.object; });
  // Erasing from the middle breaks the heap order that push_heap and pop_heap count on.
  std::make_heap(timed_destroys_.begin(), timed_destroys_.end(), std::greater<>());
  flush_failure_counts();

  // The new scene becomes current before anything wakes, so objects made by wake hooks go into it.
  scene_ = std::move(next);
  scene_time_ = 0.0;
  scene_fresh_ = true;
  trace_.set_context(frame_, 0.0, scene_->name());
  if (trace_.on()) trace_.event("scene").field("name", scene_->name());
  // Every object of the file is active before any component wakes (so a wake hook finds the
  // whole scene); then components wake and are enabled object by object in file order.
  std::vector<GameObject*> changed;
  for (auto& o : scene_->objects_)
    if (!o->parent_) o->collect_active_changes(true, changed);
  // By index, because a wake hook may add components and grow the vector. Those have already been
  // refreshed by add_component, and a second refresh changes nothing.
  for (GameObject* o : changed)
    for (std::size_t i = 0; i < o->components_.size(); ++i) refresh_component(*o->components_[i]);
  for (auto& [type, sys] : systems_) sys->scene_loaded(*this);
}

}  // namespace rl
