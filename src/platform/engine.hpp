#pragma once
// The engine: owns the running scene, the handle table of its objects and components, the
// routines, the type registry, the assets, the log, the trace, the random generator and the
// services (systems), and runs one frame at a time. The order of everything inside a frame is
// written in docs/architecture.md and pinned by tests; it is:
//
//   1. clock: frame delta, game time, time since scene load (0 in a scene's first frame)
//   2. start: components that became active-and-enabled since last frame get start()
//   3. fixed steps while the accumulator holds a whole step (at most max_fixed_steps):
//        fixed_step() of components, then the systems' fixed steps (animators, physics, triggers)
//   4. update() of components
//   5. delayed calls that fell due, in due-time then request order
//   6. timed routines whose wait is over
//   7. the systems' frame work (animators on per-frame update, navigation crowd, audio)
//   8. late_update() of components
//   9. the systems' late work (camera placement, pose trace)
//  10. deferred destroys, then a requested scene load
//
// While the scene is held (a full-screen advert covers the game), a frame advances only the
// application clock and runs the systems' held_frame(); the scene's clocks, starts, fixed steps,
// updates, delayed calls, routines and systems all wait, and the game goes on from where it was.
// A scene whose file says "runs_while_held" (the menu, the win scenes) is never held: its frames
// run as usual under the cover, and a scene it loads meanwhile is held until the cover lifts.
//
// Front ends feed input before calling frame(); nothing in the loop reads the wall clock.

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <queue>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/assets.hpp"
#include "platform/component.hpp"
#include "platform/due_time.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/random.hpp"
#include "platform/routine_runner.hpp"
#include "platform/scene_builder.hpp"
#include "platform/trace.hpp"
#include "platform/type_registry.hpp"

namespace rl {

class Engine;
class FieldReader;
class Template;

// A one-object template's destroyed copies, kept to be made again by its next spawns (when every
// component kind of it is TypeBuilder::reusable): a blood spray spawned every frame allocates
// nothing once its first copies have gone. The root's values are taken from its first fresh
// copy; the components' fields are read again from the template. Kept across scene loads (the
// next level sprays the same blood), as many as were ever gone at once; freed with the engine.
struct SpareCopies {
  const Template* tmpl = nullptr;
  std::uint64_t serial = 0;  // the template's (another template may come to stand at tmpl)
  bool reusable = false;
  bool noted = false;  // the values below were taken from a fresh copy
  std::string name, tag;
  int layer = 0;
  bool active = true;
  Vec3 position{0.0f}, scale{1.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  struct Part {
    const TypeInfo* type = nullptr;
    bool enabled = true;
  };
  std::vector<Part> parts;
  std::unique_ptr<FieldReader> reader;  // made once: reading fields again allocates nothing
  std::vector<std::unique_ptr<GameObject>> free;
};

// A scene: the objects of one loaded scene file (and what was spawned into it), owned here.
class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  // The file's "runs_while_held": its frames go on while the engine is asked to hold.
  bool runs_while_held() const { return runs_while_held_; }

 private:
  friend class Engine;
  friend class SceneBuilder;
  friend class SceneBuild;
  std::string name_;
  bool runs_while_held_ = false;
  std::vector<std::unique_ptr<GameObject>> objects_;  // parents before their children
};

// An engine service with work at fixed points of the frame. Systems run in ascending order().
class System {
 public:
  virtual ~System() = default;
  virtual int order() const { return 0; }
  // At the top of each fixed step, before any component's fixed_step().
  virtual void before_fixed_step(Engine&) {}
  virtual void fixed_step(Engine&) {}
  virtual void frame(Engine&) {}
  virtual void late_frame(Engine&) {}
  // Instead of all the above in a frame while the scene is held (see Engine::hold_scene).
  virtual void held_frame(Engine&) {}
  // After a new scene's objects woke and were enabled (before their start).
  virtual void scene_loaded(Engine&) {}
  // Before the current scene's objects are destroyed for a scene change.
  virtual void scene_unloading(Engine&) {}
};

// Where the engine's clocks and random generator stood as a scene began to load. A fresh engine
// started from it (Engine::start_scene_at) plays that scene's frames exactly as the engine that
// recorded it did, given the same deltas and input: the fixed-step phase, the delayed calls'
// rounding and the random numbers all follow from it.
struct SceneStart {
  std::uint64_t frame = 0;   // the frame whose end loaded the scene (0 when loaded before any)
  bool in_frame = false;     // loaded at a frame's end (else before the first frame)
  double time = 0.0;         // game time, seconds
  double app_time = 0.0;     // application time, seconds (held frames included)
  double accumulator = 0.0;  // fixed-step time not yet stepped, seconds
  Random::State random{};
  friend bool operator==(const SceneStart&, const SceneStart&) = default;
};

struct EngineConfig {
  float fixed_step = 0.02f;  // seconds per fixed step
  int max_fixed_steps = 8;   // per frame; the rest of a long frame is dropped
  std::uint64_t seed = 1;
  std::filesystem::path assets_root = default_assets_root();
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- services ---
  Log& log() { return log_; }
  Trace& trace() { return trace_; }
  Random& random() { return random_; }
  TypeRegistry& registry() { return registry_; }
  AssetStore& assets() { return assets_; }
  const AssetStore& assets() const { return assets_; }
  const HandleTable& handles() const { return handles_; }
  template <class T, class... Args>
  T& add_system(Args&&... args);
  template <class T>
  T* system() const;

  // --- time ---
  // The frame's delta time; inside fixed steps, the fixed step's length.
  float delta_time() const { return step_delta_; }
  float fixed_delta_time() const { return config_.fixed_step; }
  float frame_delta_time() const { return delta_; }
  bool in_fixed_step() const { return in_fixed_step_; }
  // How far the game time has run past the latest fixed step, in fixed steps (0..1): what a
  // frame drawn now blends between the last two steps' poses by.
  float fixed_step_fraction() const;
  double time() const { return time_; }              // game time since the program started
  double scene_time() const { return scene_time_; }  // since the current scene loaded
  // Seconds since the program started, held frames included: the clock of what goes on over a
  // held scene (a video advert's length). Equal to time() until the scene is first held.
  double app_time() const { return app_time_; }
  std::uint64_t frame_count() const { return frame_; }
  void set_fixed_step(float seconds) {
    config_.fixed_step = seconds;
    if (in_fixed_step_) step_delta_ = seconds;
  }
  void set_max_fixed_steps(int steps) { config_.max_fixed_steps = steps; }

  // --- the loop ---
  void frame(float dt);
  // Holds the scene from the next frame on, or lets it go on: while held, no game time, scene
  // time or fixed-step time passes and no component or scene system runs (the advert service
  // holds it while a full-screen video is on screen). Nothing queued is lost. A scene that
  // runs while held (Scene::runs_while_held) goes on; the one it loads under the hold waits.
  void hold_scene(bool held) { hold_asked_ = held; }
  // Something covers the game (a hold was asked for), whether or not the scene waits under it:
  // no player can touch the game meanwhile.
  bool hold_asked() const { return hold_asked_; }
  // The current scene waits this frame.
  bool scene_held() const { return hold_asked_ && !(scene_ && scene_->runs_while_held()); }

  // --- scenes ---
  // The build's scenes, start scene first (from a scene list file: {"scenes": ["Menu", ...]}).
  void load_scene_list(std::string_view asset_path);
  // The names of a scene list file's JSON; throws LoadError (each scene file must exist).
  std::vector<std::string> parse_scene_list(const nlohmann::json& list,
                                            const std::string& file) const;
  void set_scene_list(std::vector<std::string> names) { scene_list_ = std::move(names); }
  const std::vector<std::string>& scene_list() const { return scene_list_; }
  // Loads a scene at once (start-up, tests). Throws LoadError; the current scene stays on error.
  // Root objects marked "once": true in a scene file are built only the first time that scene
  // loads in a run (a kept service such as the ad controller, which must not be made twice).
  void load_scene_now(std::string_view name);
  // Loads a scene file's JSON at once as the scene `name` (a changed copy of a scene in tests;
  // errors name scenes/<name>.json). Throws LoadError; the current scene stays on error.
  void load_scene_json(const nlohmann::json& file, const std::string& name);
  // Asks for `name` to replace the current scene once the current frame's steps are over.
  // An unknown name logs an error listing the known scenes and returns false.
  bool load_scene(std::string_view name);
  const std::string& scene_name() const;
  Scene* scene() const { return scene_.get(); }
  // The clocks and random state as the current scene began to load.
  const SceneStart& scene_start() const { return scene_start_; }
  // Loads `name` in an engine that has run no frame yet as if it were the engine `start` was
  // taken from: its clocks and random generator set back to `start`, the scene loaded, and the
  // frame count moved on as the loading frame's end moves it. Throws LoadError like
  // load_scene_now().
  void start_scene_at(std::string_view name, const SceneStart& start);
  // Keeps an object (a root) alive across later scene loads.
  void keep_across_loads(GameObject& object);

  // --- objects ---
  // A new empty object in the current scene (active).
  GameObject& create_object(std::string name, GameObject* parent = nullptr);
  template <class T>
  T& add_component(GameObject& object);
  Component& add_component(GameObject& object, const TypeInfo& type);
  void destroy(GameObject& object);
  void destroy(Component& component);
  void destroy_after(GameObject& object, float seconds);
  // A copy of a template in the current scene, at a pose or where the template stands.
  GameObject* spawn(const Template& tmpl, const Vec3& position, const Quat& rotation);
  GameObject* spawn(const Template& tmpl);

  template <class T>
  T* find_first() const;  // first active component of kind T in the scene (file order)
  // The woken components of exactly `kind` in the running scenes (the current one and what is
  // kept across loads), in creation order: a scene's file order, then what was added or spawned.
  // Kept up to date as components wake and as the frame's destroy sweep takes them away, so a
  // reader walks one kind and never tests the rest. Inactive, disabled and destroy-pending ones
  // stay listed until the sweep (test them). Valid until the next frame's destroy sweep.
  const std::vector<Component*>& components_of(const TypeInfo& kind);
  // Changes whenever components_of(kind) gains or loses a member, to a value no other engine's
  // tables have had: what a reader's own tables built from it are checked against.
  std::uint64_t kind_version(const TypeInfo& kind) const;
  // The first active component of a registered kind (one of a family's kinds) in the scene.
  Component* find_first(const TypeInfo& kind) const;
  GameObject* find_with_tag(std::string_view tag) const;  // first active object with the tag
  void find_all_with_tag(std::string_view tag, std::vector<GameObject*>& out) const;
  GameObject* find_object(std::string_view name) const;  // first object of that name
  void for_each_object(const std::function<void(GameObject&)>& fn) const;

  // --- delayed calls and routines ---
  // Resolves `method` now; an unknown name is logged as an error and nothing is scheduled.
  bool invoke(Component& target, std::string_view method, float seconds, int arg = 0);
  bool invoke(Component& target, const MethodInfo& method, float seconds, int arg = 0);
  // Calls a registered method now (buttons, animation events); false when unknown.
  bool call_method(Component& target, std::string_view method, int arg = 0);
  std::size_t pending_calls() const;
  RoutineRunner& routines() { return routines_; }

  // --- class-wide instances and state, kept per engine ---
  // A component kind's Instance: the one component of that kind the game reaches it by. Each
  // engine keeps one slot per kind (a family's kinds each their own), so engines share nothing.
  // The live component the slot of `kind` holds, or null (a destroyed one reads as none).
  Component* instance(const TypeInfo& kind) const;
  template <class T>
  Ref<T> instance(const TypeInfo& kind) const;
  // The Instance of T's own kind (T registered once).
  template <class T>
  Ref<T> instance() {
    return instance<T>(registry_.info_of<T>());
  }
  // Puts `c` in its kind's slot when that holds no live component ("registered at start when
  // none is alive"); true when `c` holds it afterwards.
  bool claim_instance(Component& c);
  // Puts `c` in its kind's slot whatever it held ("the last one started").
  void set_instance(Component& c);
  // State the game keeps for the whole engine, in place of a class-wide or process-wide static
  // (the camera shakers' list, the level catalogue): made (value-initialised) on first use, gone
  // with the engine.
  template <class T>
  T& shared_state();
  // The same, or null while it was never made.
  template <class T>
  const T* find_shared_state() const;

  // --- errors ---
  // Reports an exception thrown by a component's hook: logged once per place, repeats counted.
  void report_failure(const Component& component, std::string_view hook, std::exception_ptr error);
  // Logs the repeat counts gathered so far ("... (repeated N times)") and forgets them.
  void flush_failure_counts();

  // The trace gets every log line as {"event":"log",...} while it is on.
  void trace_object_active(const GameObject& object, bool value);

 private:
  friend class GameObject;
  friend class Component;
  friend class SceneBuild;
  friend class SceneBuilder;

  struct DelayedCall {
    double due;
    std::uint64_t seq;
    Handle target;
    const MethodInfo* method;
    int arg;
    bool operator>(const DelayedCall& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  struct TimedDestroy {
    double due;
    std::uint64_t seq;  // request order
    Ref<GameObject> object;
    bool operator>(const TimedDestroy& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  struct Failure {
    std::size_t count = 0;
    std::string message;
  };

  std::array<const Scene*, 2> running_scenes() const { return {scene_.get(), &persistent_}; }
  // Puts a component on an object without waking it (the scene builder's way in).
  Component& attach(GameObject& object, std::unique_ptr<Component> component, const TypeInfo& type);
  void activate_object_tree(GameObject& root);
  void wake_component(Component& c);
  void refresh_component(Component& c);
  void enlist(Component& c);
  void run_starts();
  void merge_incoming();
  void run_hook_list(unsigned hook);
  void run_fixed_steps();
  void run_delayed_calls();
  void run_destroys();
  void run_timed_destroys();
  void finish_frame();
  // Runs the last hooks of an object and its children and expires them; the sweep at the end of
  // run_destroys() takes them out of the frame lists and the scene.
  void retire_tree(GameObject& root);
  // A component's last steps: disable (if it was enabled), destroyed (if it woke), its routines
  // stopped, its handle expired. Nothing for a component already retired.
  void retire(Component& c);
  void drop_destroyed_from_lists();
  void switch_scene(std::unique_ptr<Scene> next);
  SpareCopies& spares_of(const Template& tmpl);
  // A kept copy of `spare`'s template made as a fresh one, in the current scene (not activated).
  GameObject& respawn(SpareCopies& spare);
  // The sweep's last step: destroyed objects leave the scenes, reusable copies to their spares.
  void remove_destroyed_objects();
  // Moves a destroyed copy still as its template made it to its template's spares.
  void keep_spare(std::unique_ptr<GameObject>& object);
  void unload_scene_objects(Scene& scene);
  template <class F>
  void guarded(Component& c, std::string_view hook, F&& f);

  EngineConfig config_;
  HandleTable handles_;  // first in, last out: every object and component holds a slot here
  Log log_;
  Trace trace_;
  Random random_;
  TypeRegistry registry_;
  AssetStore assets_;
  std::vector<std::pair<std::type_index, std::unique_ptr<System>>> systems_;

  std::unique_ptr<Scene> scene_;
  Scene persistent_{"(kept across loads)"};
  std::vector<std::string> scene_list_;
  std::vector<std::string> loaded_scenes_;  // every scene loaded so far (for "once" objects)
  std::string pending_scene_;
  bool scene_fresh_ = true;
  bool finishing_frame_ = false;  // inside finish_frame(): a scene loaded now loads "in frame"
  SceneStart scene_start_;

  float delta_ = 0.0f;
  float step_delta_ = 0.0f;  // what delta_time() reads: delta_, or the fixed step inside one
  double time_ = 0.0;
  double scene_time_ = 0.0;
  double app_time_ = 0.0;
  double accumulator_ = 0.0;
  std::uint64_t frame_ = 0;
  bool first_frame_ = true;
  bool in_fixed_step_ = false;
  bool hold_asked_ = false;
  std::uint64_t serial_ = 0;

  // The components of one hook in execution order, then creation order, and that order cut into
  // runs of one batch (TypeInfo::batch), each handed to it whole: the kinds of one class (a
  // family registered under several names) share their batch, so neighbours of the family make
  // one run.
  struct HookList {
    struct Run {
      HookBatch batch;
      std::uint32_t begin, end;
    };
    std::vector<Component*> items;
    std::vector<Run> runs;
    void find_runs(unsigned hook);
  };
  HookList lists_[kHookCount];
  std::vector<Component*> merged_;  // scratch of merge_incoming()
  std::vector<Component*> incoming_;
  std::vector<Component*> unstarted_;
  std::vector<Component*> starting_;
  std::vector<GameObject*> destroy_queue_;
  std::vector<Component*> component_destroy_queue_;
  std::vector<TimedDestroy> timed_destroys_;  // a heap by due time, then request order
  std::vector<TimedDestroy> due_destroys_;    // scratch of run_timed_destroys()
  std::uint64_t destroy_seq_ = 0;
  std::vector<GameObject*> doomed_, walk_;  // scratch of retire_tree()
  std::vector<GameObject*> destroy_walk_;   // scratch of destroy()
  std::vector<std::unique_ptr<SpareCopies>> spares_;

  std::priority_queue<DelayedCall, std::vector<DelayedCall>, std::greater<>> calls_;
  std::uint64_t call_seq_ = 0;
  RoutineRunner routines_;

  std::unordered_map<std::uint64_t, Failure> failures_;

  // Woken components by TypeInfo::index (components_of).
  struct KindTable {
    std::vector<Component*> items;
    std::uint64_t version = 0;
    bool unsorted = false;  // a component woke after one created later than it
    bool has_gone = false;  // one of them is retired and waits for the sweep
  };
  std::deque<KindTable> kinds_;  // a deque: a reader's reference stays good as kinds are added
  KindTable& kind_table(std::size_t index);
  static std::uint64_t next_kind_version();

  std::vector<Handle> instances_;  // by TypeInfo::index
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> shared_states_;
};

// --- templates ---

template <class T, class... Args>
T& Engine::add_system(Args&&... args) {
  auto sys = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *sys;
  auto it = systems_.begin();
  while (it != systems_.end() && it->second->order() <= ref.order()) ++it;
  systems_.insert(it, {std::type_index(typeid(T)), std::move(sys)});
  return ref;
}

template <class T>
T* Engine::system() const {
  for (const auto& [type, sys] : systems_)
    if (type == std::type_index(typeid(T))) return static_cast<T*>(sys.get());
  return nullptr;
}

template <class T>
Ref<T> Engine::instance(const TypeInfo& kind) const {
  return Ref<T>(static_cast<T*>(instance(kind)));
}

template <class T>
const T* Engine::find_shared_state() const {
  for (const auto& [type, state] : shared_states_)
    if (type == std::type_index(typeid(T))) return static_cast<const T*>(state.get());
  return nullptr;
}

template <class T>
T& Engine::shared_state() {
  if (const T* found = find_shared_state<T>()) return *const_cast<T*>(found);
  auto state = std::make_shared<T>();
  T& out = *state;
  shared_states_.emplace_back(std::type_index(typeid(T)), std::move(state));
  return out;
}

template <class T>
T& Engine::add_component(GameObject& object) {
  return static_cast<T&>(add_component(object, registry_.info_of<T>()));
}

template <class T>
T* Engine::find_first() const {
  if (!scene_) return nullptr;
  for (const Scene* s : running_scenes()) {
    for (const auto& o : s->objects()) {
      if (!o->active_in_hierarchy() || o->destroy_pending()) continue;
      if (T* c = o->get_component<T>()) return c;
    }
  }
  return nullptr;
}

}  // namespace rl
