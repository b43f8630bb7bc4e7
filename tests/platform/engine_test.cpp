// The frame loop, lifecycle hooks, references, delayed calls, routines and failures, driven with
// explicit deltas and read as a timeline.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "temp_assets.hpp"

namespace rl {
namespace {

// Drives the engine through small components and hand-written scenes, then compares what happened
// with an expected timeline. Recorder and the classes derived from it append a string per hook to
// the vector g_events points at; EngineTest points it at its own events and registers the main
// kinds, so scene files can name them. A typical test loads a scene or creates objects, clears the
// events, steps frames with a fixed delta and compares the list. Where order does not matter,
// other components keep counters or logs of their own instead.
std::vector<std::string>* g_events = nullptr;
// Does nothing while g_events is null, so recorders whose hooks run outside a fixture's life leave
// no trace.
void note(const std::string& s) {
  if (g_events) g_events->push_back(s);
}

// Writes every hook it gets into the shared timeline, prefixed by its tag.
class Recorder : public Component {
 public:
  std::string tag = "r";
  void wake() override { note(tag + ".wake"); }
  void enable() override { note(tag + ".enable"); }
  void disable() override { note(tag + ".disable"); }
  void start() override { note(tag + ".start"); }
  void fixed_step() override { note(tag + ".fixed"); }
  void update() override { note(tag + ".update"); }
  void late_update() override { note(tag + ".late"); }
  void destroyed() override { note(tag + ".destroyed"); }
  void ping() { note(tag + ".ping"); }
  void ping_n(int n) { note(tag + ".ping" + std::to_string(n)); }
  // Names registered here are the ones scene files use for fields and Engine::invoke uses for
  // methods. invoke takes a string, so a method that is not listed cannot be called later by name.
  static void register_type(TypeRegistry& r) {
    r.add<Recorder>("Recorder")
        .field("tag", &Recorder::tag)
        .method<&Recorder::ping>("ping")
        .method<&Recorder::ping_n>("ping_n");
  }
};

// These two add no behaviour. They are separate types so that the fixture can register them with
// their own order, before and after a plain Recorder.
class Early : public Recorder {};
class Late : public Recorder {};
// A recorder whose spawned copies the engine may make again in place (TypeBuilder::reusable).
class Spark : public Recorder {
 public:
  // Set by the template and changed by a test during a copy's life, so a copy made again shows
  // whether its fields were written anew.
  int hits = 0;
  static void register_type(TypeRegistry& r) {
    r.add<Spark>("Spark").reusable().field("tag", &Spark::tag).field("hits", &Spark::hits);
  }
};

// Holds references a scene file sets.
class Holder : public Component {
 public:
  Ref<GameObject> target;
  Ref<Recorder> recorder;
  float speed = 1.0f;
  Vec3 offset{0.0f};
  bool flag = false;
  int count = 0;
  std::vector<Ref<GameObject>> list;
  static void register_type(TypeRegistry& r) {
    r.add<Holder>("Holder")
        .field("target", &Holder::target)
        .field("recorder", &Holder::recorder)
        .field("speed", &Holder::speed)
        .field("offset", &Holder::offset)
        .field("flag", &Holder::flag)
        .field("count", &Holder::count)
        .field("list", &Holder::list);
  }
};

// Reaches through its reference every frame; the reference may be empty.
class Reacher : public Component {
 public:
  Ref<GameObject> target;
  int updates = 0;
  void update() override {
    // Going through an empty reference with -> throws MissingReference, so the increment below is
    // not reached and updates stays 0 while the target is empty.
    target->name();
    ++updates;
  }
};

// Looks around when it wakes: its child and the scene's last object must already be active.
class Looker : public Component {
 public:
  bool saw_child = false;
  bool saw_last = false;
  void wake() override {
    saw_child = object().get_component_in_children<Recorder>() != nullptr;
    saw_last = engine().find_with_tag("Last") != nullptr;
  }
};

// Put on the same object after a Reacher, it shows that a failed update of one component does not
// keep the next one from its own.
class Counter : public Component {
 public:
  int updates = 0;
  void update() override { ++updates; }
};

class Waiter : public Component {
 public:
  std::vector<std::string> log;
  RoutineHandle handle;
  // The delay is taken by value, which copies it into the coroutine's frame. It is read again
  // after the first wait, when a reference to the caller's argument could already be dead.
  Routine wait_then(float s) {
    log.push_back("begin");
    co_await seconds(s);
    log.push_back("after " + std::to_string(s));
    co_await next_frame();
    log.push_back("next frame");
  }
};

// Notes the frame in which a delayed call and a routine wait, asked for together, come due.
class DueWatcher : public Component {
 public:
  // Zero stands for "not come due yet", and the test's loop relies on that. It runs three frames
  // before asking, so a real due frame cannot be 0.
  std::uint64_t call_frame = 0, routine_frame = 0;
  void called() { call_frame = engine().frame_count(); }
  Routine wait(float s) {
    co_await seconds(s);
    routine_frame = engine().frame_count();
  }
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : engine(make_config()) {
    g_events = &events;
    Recorder::register_type(engine.registry());
    // A lower order runs earlier within a phase. Recorder is registered without one and lands
    // between -1 and 9999.
    engine.registry().add<Early>("Early").field("tag", &Early::tag).order(-1);
    engine.registry().add<Late>("Late").field("tag", &Late::tag).order(9999);
    Holder::register_type(engine.registry());
    Spark::register_type(engine.registry());
    engine.log().add_sink(log.sink());
  }
  // This body runs before the members are destroyed, so hooks that might still run while the
  // engine is torn down no longer write to events.
  ~EngineTest() override { g_events = nullptr; }
  EngineConfig make_config() {
    EngineConfig c;
    c.assets_root = assets.root();
    return c;
  }
  void scene(const std::string& name, const std::string& json) {
    assets.write("scenes/" + name + ".json", json);
  }
  // The default delta of 1/64 s is exact in binary, so the clock sums carry no error: 16 frames
  // are exactly 0.25 s, and tests may compare times with equality.
  void run(int frames, float dt = 1.0f / 64.0f) {
    for (int i = 0; i < frames; ++i) engine.frame(dt);
  }

  // The order of these members matters. make_config() reads assets while engine is being
  // initialised, so assets must come before it. The engine stands last and is therefore destroyed
  // first, while the log it has a sink into still exists.
  testing::TempAssets assets;
  std::vector<std::string> events;
  LogCapture log;
  Engine engine;
};

TEST_F(EngineTest, HooksRunInTheDocumentedOrderWithinAFrame) {
  // The file lists the objects as a, late, early, which is not their running order. Wake and
  // enable follow the file, while start, the steps and the updates follow the order of the kinds.
  scene("S", R"({"objects": [
    {"name": "a", "components": [{"type": "Recorder", "fields": {"tag": "a"}}]},
    {"name": "l", "components": [{"type": "Late", "fields": {"tag": "late"}}]},
    {"name": "e", "components": [{"type": "Early", "fields": {"tag": "early"}}]}]})");
  engine.set_fixed_step(1.0f / 64.0f);
  engine.load_scene_now("S");
  EXPECT_EQ(events, (std::vector<std::string>{"a.wake", "a.enable", "late.wake", "late.enable",
                                              "early.wake", "early.enable"}));
  events.clear();
  // A delay of zero does not call at once. The call waits for the next frame and comes after that
  // frame's updates, before the late updates.
  engine.invoke(*engine.find_object("a")->get_component<Recorder>(), "ping", 0.0f);
  run(1);
  EXPECT_EQ(events,
            (std::vector<std::string>{"early.start", "a.start", "late.start",     // start, by order
                                      "early.fixed", "a.fixed", "late.fixed",     // one fixed step
                                      "early.update", "a.update", "late.update",  // updates
                                      "a.ping",  // delayed calls after them
                                      "early.late", "a.late", "late.late"}));
}

TEST_F(EngineTest, FixedStepsFollowTheAccumulatorAndAreCapped) {
  scene("S", R"({"objects": [{"name": "a", "components": [{"type": "Recorder"}]}]})");
  engine.set_fixed_step(0.02f);
  engine.set_max_fixed_steps(3);
  engine.load_scene_now("S");
  auto fixed_in_frame = [&](float dt) {
    events.clear();
    engine.frame(dt);
    return std::count(events.begin(), events.end(), "r.fixed");
  };
  EXPECT_EQ(fixed_in_frame(0.01f), 0);
  EXPECT_EQ(fixed_in_frame(0.01f), 1);  // the two halves make a step
  // 0.05 s holds two steps of 0.02 and leaves 0.01 in the accumulator for the next frame.
  EXPECT_EQ(fixed_in_frame(0.05f), 2);
  EXPECT_EQ(fixed_in_frame(0.01f), 1);  // 0.01 left over + 0.01
  // One second would owe 50 steps, and the cap lets 3 through. Were the rest kept, the next frame
  // would run 3 again instead of none.
  EXPECT_EQ(fixed_in_frame(1.0f), 3);   // capped, the rest dropped
  EXPECT_EQ(fixed_in_frame(0.01f), 0);
}

TEST_F(EngineTest, SceneTimeIsZeroInTheFirstFrameAndCountsAfter) {
  scene("S", R"({"objects": []})");
  engine.load_scene_now("S");
  // The three frames see scene times 0, 0.25 and 0.5: a frame's delta is not counted in the
  // scene's first frame.
  run(1, 0.25f);
  EXPECT_EQ(engine.scene_time(), 0.0);
  run(2, 0.25f);
  EXPECT_EQ(engine.scene_time(), 0.5);
  EXPECT_EQ(engine.frame_count(), 3u);
}

// Counts the frames it works in, held or not.
class FrameCounter : public System {
 public:
  int frames = 0;
  int held = 0;
  // The engine calls one or the other for a frame, depending on whether the scene is held, so the
  // two counters together tell how the frames were split.
  void frame(Engine&) override { ++frames; }
  void held_frame(Engine&) override { ++held; }
};

TEST_F(EngineTest, AHeldSceneWaitsAndGoesOnWhereItWas) {
  scene("S", R"({"objects": [{"name": "a", "components": [{"type": "Recorder"}]}]})");
  scene(
      "T",
      R"({"objects": [{"name": "b", "components": [{"type": "Recorder", "fields": {"tag": "b"}}]}]})");
  auto& counter = engine.add_system<FrameCounter>();
  engine.set_fixed_step(1.0f / 64.0f);
  engine.load_scene_now("S");
  auto& rec = *engine.find_object("a")->get_component<Recorder>();
  auto& w = engine.add_component<Waiter>(*engine.find_object("a"));
  run(1);
  engine.invoke(rec, "ping", 0.25f);
  w.start_routine(w.wait_then(0.25f));
  // Together with the frame before the requests this makes the 9 unheld frames that counter.frames
  // must still show after the hold.
  run(8);  // 0.125 s of the quarter second
  const double time = engine.time(), scene_time = engine.scene_time(), app = engine.app_time();
  EXPECT_EQ(app, time);

  engine.hold_scene(true);
  events.clear();
  run(100);
  EXPECT_TRUE(events.empty());  // no start, fixed step, update, delayed call or late update
  EXPECT_EQ(w.log.size(), 1u);
  EXPECT_EQ(engine.time(), time);
  EXPECT_EQ(engine.scene_time(), scene_time);
  EXPECT_EQ(engine.app_time(), app + 100.0 / 64.0);
  EXPECT_EQ(counter.frames, 9);
  EXPECT_EQ(counter.held, 100);

  // Let go, the scene takes the rest of the quarter second: 7 frames, then the call and the wait.
  engine.hold_scene(false);
  run(7);
  EXPECT_EQ(std::count(events.begin(), events.end(), "r.ping"), 0);
  EXPECT_EQ(std::count(events.begin(), events.end(), "r.fixed"), 7);  // one step a frame, none lost
  run(1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "r.ping"), 1);
  EXPECT_EQ(w.log.size(), 2u);

  // A scene loaded under a hold sees its first frame, at scene time 0, once the hold ends.
  engine.load_scene("T");
  engine.hold_scene(true);
  run(1);
  EXPECT_EQ(engine.scene_name(), "T");
  events.clear();
  run(10);
  EXPECT_TRUE(events.empty());
  engine.hold_scene(false);
  run(1);
  EXPECT_EQ(engine.scene_time(), 0.0);
  EXPECT_EQ(events.front(), "b.start");
}

// The menu's kind of scene: its clocks, calls and systems go on under the hold, and the scene it
// loads meanwhile waits for the hold to end.
TEST_F(EngineTest, ASceneThatRunsWhileHeldGoesOnAndTheSceneItLoadsWaits) {
  scene("M", R"({"runs_while_held": true,
                 "objects": [{"name": "m", "components": [{"type": "Recorder", "fields": {"tag": "m"}}]}]})");
  scene(
      "L",
      R"({"objects": [{"name": "l", "components": [{"type": "Recorder", "fields": {"tag": "l"}}]}]})");
  auto& counter = engine.add_system<FrameCounter>();
  engine.set_fixed_step(1.0f / 64.0f);
  engine.load_scene_now("M");
  auto& rec = *engine.find_object("m")->get_component<Recorder>();
  run(1);
  engine.invoke(rec, "ping", 0.25f);
  engine.hold_scene(true);
  // Asking for a hold and being held are separate states. This scene's runs_while_held keeps it
  // going although the hold is asked for, so systems get frame() and not held_frame().
  EXPECT_TRUE(engine.hold_asked());
  EXPECT_FALSE(engine.scene_held());
  events.clear();
  run(16);  // the quarter second passes under the hold
  EXPECT_EQ(std::count(events.begin(), events.end(), "m.ping"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "m.update"), 16);
  EXPECT_EQ(engine.time(), engine.app_time());
  EXPECT_EQ(counter.held, 0);

  // M still runs one frame, and L replaces it at that frame's end. L lacks runs_while_held, so the
  // hold asked for earlier takes effect without a second hold_scene call.
  engine.load_scene("L");
  run(1);
  EXPECT_EQ(engine.scene_name(), "L");
  EXPECT_TRUE(engine.scene_held());
  events.clear();
  const double time = engine.time();
  run(10);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(engine.time(), time);
  EXPECT_EQ(counter.held, 10);
  engine.hold_scene(false);
  run(1);
  EXPECT_EQ(engine.scene_time(), 0.0);
  EXPECT_EQ(events.front(), "l.start");
}

TEST_F(EngineTest, AnObjectMarkedOnceIsBuiltOnlyTheFirstTimeItsSceneLoads) {
  scene("S", R"({"objects": [
    {"name": "service", "once": true, "children": [{"name": "part"}]},
    {"name": "plain"}]})");
  scene("T", R"({"objects": []})");
  engine.load_scene_now("S");
  EXPECT_NE(engine.find_object("service"), nullptr);
  EXPECT_NE(engine.find_object("part"), nullptr);
  engine.load_scene_now("T");
  // The engine remembers across loads that this scene's marked root was built. The second load
  // leaves it out along with its children, while "plain" is built again.
  engine.load_scene_now("S");
  EXPECT_EQ(engine.find_object("service"), nullptr);
  EXPECT_EQ(engine.find_object("part"), nullptr);
  EXPECT_NE(engine.find_object("plain"), nullptr);

  // Only on a root, as true or false; and nothing may hold such an object, even the first time.
  const char* bad[] = {
      R"({"objects": [{"name": "a", "children": [{"name": "b", "once": true}]}]})",
      R"({"objects": [{"name": "a", "once": 1}]})",
      R"({"objects": [{"id": "s", "name": "s", "once": true},
                      {"name": "h", "components": [{"type": "Holder", "fields": {"target": {"ref": "s"}}}]}]})",
  };
  // The reference to "s" would resolve on the first load and have nothing to point at on the
  // second, so the loader refuses it at once. The same scene name is written anew for each row.
  for (const char* file : bad) {
    scene("Bad", file);
    EXPECT_THROW(engine.load_scene_now("Bad"), LoadError) << file;
  }
}

TEST_F(EngineTest, DestroyIsDeferredAndReferencesReadEmptyAfter) {
  GameObject& a = engine.create_object("a");
  GameObject& child = engine.create_object("child", &a);
  auto& rec = engine.add_component<Recorder>(child);
  Ref<GameObject> ra(a), rc(child);
  Ref<Recorder> rr(rec);
  run(1);
  events.clear();
  // destroy() marks the object, and the sweep at the end of the frame removes it together with its
  // children. Until then references still reach it.
  engine.destroy(a);
  EXPECT_TRUE(ra.alive());  // still there until the frame ends
  EXPECT_TRUE(a.destroy_pending());
  run(1);
  EXPECT_FALSE(ra.alive());
  EXPECT_FALSE(rc.alive());
  EXPECT_FALSE(rr.alive());
  EXPECT_THROW(rr->ping(), MissingReference);
  // No update or late update appears: a component whose object waits to be destroyed gets no
  // ordinary hooks in that frame.
  EXPECT_EQ(events, (std::vector<std::string>{"r.disable", "r.destroyed"}));
}

// Destroys one more object from its own destroyed() hook: it goes in the same frame.
class Chain : public Component {
 public:
  Ref<GameObject> next;
  void destroyed() override {
    note(object().name() + ".destroyed");
    // get() gives a pointer that can be tested for null, while -> would throw on an empty
    // reference, so a Chain without a next object destroys nothing.
    if (GameObject* n = next.get()) engine().destroy(*n);
  }
};

TEST_F(EngineTest, ObjectsDestroyedInOneFrameGoInRequestOrderAndTheRestKeepTheirOrder) {
  std::vector<GameObject*> o;
  for (int i = 0; i < 10; ++i) {
    o.push_back(&engine.create_object("o" + std::to_string(i)));
    engine.add_component<Recorder>(*o.back()).tag = "o" + std::to_string(i);
  }
  engine.add_component<Recorder>(engine.create_object("child", o[8])).tag = "o8/child";
  engine.registry().add<Chain>("Chain");
  engine.add_component<Chain>(*o[1]).next = *o[6];
  const std::size_t live = engine.handles().live_count();
  run(1);
  // Timed destroys fall due in one frame in the order they were asked for, whatever their due
  // times: o5 (due at 1.0) was asked for before o2 (due at 0.99).
  engine.destroy_after(*o[5], 1.0f);
  run(32);
  engine.destroy_after(*o[2], 0.49f);
  run(31);
  events.clear();
  engine.destroy(*o[8]);
  engine.destroy(*o[1]);
  run(1);
  std::erase_if(events, [](const std::string& e) {
    return !e.ends_with(".disable") && !e.ends_with(".destroyed");
  });
  // o1.destroyed stands twice because o1 carries a Recorder and a Chain, which both note it. The
  // Chain asks for o6 in the middle of the sweep, so o6 goes to the end of the queue, behind the
  // timed o5 and o2, yet still in this frame.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "o8.disable", "o8.destroyed", "o8/child.disable", "o8/child.destroyed",
                        "o1.disable", "o1.destroyed", "o1.destroyed", "o5.disable", "o5.destroyed",
                        "o2.disable", "o2.destroyed", "o6.disable", "o6.destroyed"}))
      << "the hooks of every destroyed object, root by root in request order";
  std::vector<std::string> left;
  for (const auto& obj : engine.scene()->objects()) left.push_back(obj->name());
  EXPECT_EQ(left, (std::vector<std::string>{"o0", "o3", "o4", "o7", "o9"}));
  // The objects are o8, its child, o1, o5, o2 and o6; the components are a Recorder on each of
  // them and the Chain on o1.
  EXPECT_EQ(engine.handles().live_count(), live - 13);  // 6 objects and 7 components
  events.clear();
  run(1);
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& e) { return e.ends_with(".update"); }),
            5);  // the five left, and no one else
}

// One class under two names, with a pass of its own over each run of its components.
class Member : public Recorder {
 public:
  // Gets a run of neighbouring components as a half-open range and takes the place of their
  // separate update calls. Disabled components and those about to be destroyed are still in the
  // range, so it has to ask runs_hooks() itself.
  static void pass(Component* const* it, Component* const* last) {
    note("pass of " + std::to_string(last - it));
    for (; it != last; ++it)
      if ((*it)->runs_hooks()) static_cast<Member*>(*it)->update();
  }
};

TEST_F(EngineTest, NeighboursOfOneFamilyAreOnePassWhateverTheirKindAndTheSweepJoinsThem) {
  // Both names share one class and one pass function, which lets neighbours of different kinds
  // fall into the same run. In the scene below the plain Recorder c splits the four members into
  // two runs of 2.
  for (const char* kind : {"MemberA", "MemberB"})
    engine.registry().add<Member>(kind).field("tag", &Member::tag).update_pass(&Member::pass);
  scene("A", R"({"objects": [
      {"name": "a", "components": [{"type": "MemberA", "fields": {"tag": "a"}}]},
      {"name": "b", "components": [{"type": "MemberB", "fields": {"tag": "b"}}]},
      {"name": "c", "components": [{"type": "Recorder", "fields": {"tag": "c"}}]},
      {"name": "d", "components": [{"type": "MemberB", "fields": {"tag": "d"}}]},
      {"name": "e", "components": [{"type": "MemberA", "fields": {"tag": "e"}}]}]})");
  engine.load_scene_now("A");
  auto updates = [&] {
    events.clear();
    run(1);
    std::erase_if(events, [](const std::string& e) {
      return !e.ends_with(".update") && !e.starts_with("pass");
    });
    return events;
  };
  using Events = std::vector<std::string>;
  EXPECT_EQ(updates(), (Events{"pass of 2", "a.update", "b.update", "c.update", "pass of 2",
                               "d.update", "e.update"}));
  engine.find_object("b")->get_component<Member>()->set_enabled(false);
  engine.destroy(*engine.find_object("c"));
  EXPECT_EQ(updates(), (Events{"pass of 2", "a.update", "pass of 2", "d.update", "e.update"}))
      << "the pass skips a disabled member; the lists change at the frame's end";
  // Four and not three: the disabled b keeps its place in the run and is counted, though it gets
  // no update. Only c has left the list.
  EXPECT_EQ(updates(), (Events{"pass of 4", "a.update", "d.update", "e.update"}))
      << "with c gone, the two runs are one";
}

TEST_F(EngineTest, EachKindsTableListsItsWokenComponentsInCreationOrderUntilTheSweep) {
  scene("A", R"({"objects": [
      {"name": "a", "components": [{"type": "Recorder", "fields": {"tag": "a"}}]},
      {"name": "asleep", "active": false,
       "components": [{"type": "Recorder", "fields": {"tag": "asleep"}}]},
      {"name": "b", "components": [{"type": "Recorder", "fields": {"tag": "b"}},
                                   {"type": "Holder"}]},
      {"name": "kept", "components": [{"type": "Recorder", "fields": {"tag": "kept"}}]}]})");
  scene("B", R"({"objects": [{"name": "c", "components": [{"type": "Recorder",
      "fields": {"tag": "c"}}]}]})");
  const TypeInfo& kind = engine.registry().info_of<Recorder>();
  auto tags = [&] {
    std::vector<std::string> out;
    for (Component* c : engine.components_of(kind)) out.push_back(static_cast<Recorder*>(c)->tag);
    return out;
  };
  using Tags = std::vector<std::string>;
  engine.load_scene_now("A");
  EXPECT_EQ(tags(), (Tags{"a", "b", "kept"})) << "only woken components are listed";
  EXPECT_EQ(engine.components_of(engine.registry().info_of<Holder>()).size(), 1u);

  // One that wakes late takes its place by creation, not by waking; a new one goes last.
  std::uint64_t version = engine.kind_version(kind);
  engine.find_object("asleep")->set_active(true);
  engine.add_component<Recorder>(engine.create_object("new")).tag = "new";
  EXPECT_EQ(tags(), (Tags{"a", "asleep", "b", "kept", "new"}));
  EXPECT_NE(engine.kind_version(kind), version);

  // A destroyed one stays listed (destroy pending) until the frame's sweep; a disabled one stays.
  engine.find_object("b")->get_component<Recorder>()->set_enabled(false);
  engine.destroy(*engine.find_object("a"));
  version = engine.kind_version(kind);
  EXPECT_EQ(tags().size(), 5u);
  run(1);
  EXPECT_EQ(tags(), (Tags{"asleep", "b", "kept", "new"}));
  EXPECT_NE(engine.kind_version(kind), version);
  version = engine.kind_version(kind);
  run(1);
  EXPECT_EQ(engine.kind_version(kind), version) << "nothing came or went";

  // A scene load takes the old scene's away and keeps what is kept across loads.
  engine.keep_across_loads(*engine.find_object("kept"));
  engine.load_scene_now("B");
  EXPECT_EQ(tags(), (Tags{"kept", "c"}));
  EXPECT_TRUE(engine.components_of(engine.registry().info_of<Holder>()).empty());

  // Another engine's versions never match this one's.
  Engine other(make_config());
  Recorder::register_type(other.registry());
  other.add_component<Recorder>(other.create_object("x"));
  EXPECT_NE(other.kind_version(other.registry().info_of<Recorder>()), engine.kind_version(kind));
}

TEST_F(EngineTest, ReferencesReadEmptyAfterASceneLoadButKeptObjectsSurvive) {
  scene("A", R"({"objects": [{"name": "stays"}, {"name": "goes",
      "components": [{"type": "Recorder"}]}]})");
  scene("B", R"({"objects": [{"name": "new"}]})");
  engine.load_scene_now("A");
  Ref<GameObject> stays(engine.find_object("stays")), goes(engine.find_object("goes"));
  engine.keep_across_loads(*stays);
  // The call is due after a second, but the load removes its component first. The pending count
  // drops to 0, and the 100 frames at the end, about 1.56 s, would show the ping if it had
  // survived.
  engine.invoke(*goes->get_component<Recorder>(), "ping", 1.0f);
  run(1);
  ASSERT_TRUE(engine.load_scene("B"));
  EXPECT_TRUE(goes.alive());  // the load waits for the end of the frame
  run(1);
  EXPECT_EQ(engine.scene_name(), "B");
  EXPECT_TRUE(stays.alive());
  EXPECT_FALSE(goes.alive());
  EXPECT_EQ(engine.pending_calls(), 0u);
  EXPECT_EQ(engine.find_object("stays"), stays.get());
  run(100);
  EXPECT_EQ(std::count(events.begin(), events.end(), "r.ping"), 0);
}

TEST_F(EngineTest, AMissingReferenceFailsOnlyThatStepAndIsLoggedOnceWithACount) {
  GameObject& o = engine.create_object("o");
  auto& reacher = engine.add_component<Reacher>(o);
  auto& counter = engine.add_component<Counter>(o);
  // Five frames give five failures of the same kind but one log entry. The total is written when
  // the counts are flushed, and it includes the failure that was logged.
  run(5);
  EXPECT_EQ(reacher.updates, 0);
  EXPECT_EQ(counter.updates, 5);
  ASSERT_EQ(log.count(LogLevel::error), 1u);
  EXPECT_TRUE(log.contains("failed in update: missing reference to a GameObject"));
  engine.flush_failure_counts();
  EXPECT_TRUE(log.contains("(repeated 5 times)"));
}

TEST_F(EngineTest, DelayedCallsPileUpRunOnceEachAndDieWithTheirComponent) {
  GameObject& o = engine.create_object("o");
  auto& rec = engine.add_component<Recorder>(o);
  run(1);
  events.clear();
  // Two equal requests are both kept, not merged, so two pings arrive at 0.5 s. The third comes
  // due alone after 16 frames and is noted as "r.ping7", which the pings() count does not match.
  engine.invoke(rec, "ping", 0.5f);
  engine.invoke(rec, "ping", 0.5f);
  engine.invoke(rec, "ping_n", 0.25f, 7);
  auto pings = [&] { return std::count(events.begin(), events.end(), "r.ping"); };
  run(15);  // 15/64 s: nothing due yet
  EXPECT_EQ(pings(), 0);
  run(1);  // 16/64 = 0.25
  EXPECT_EQ(std::count(events.begin(), events.end(), "r.ping7"), 1);
  run(16);  // 0.5
  EXPECT_EQ(pings(), 2);
  run(64);
  EXPECT_EQ(pings(), 2);

  // The object is destroyed before the delay is over. The call goes with its component, so the
  // count must stay at 2 however long the test runs on.
  engine.invoke(rec, "ping", 0.1f);
  engine.destroy(o);
  run(64);
  EXPECT_EQ(pings(), 2);
}

TEST_F(EngineTest, AnUnknownMethodNameIsAnErrorAtRequestTime) {
  GameObject& o = engine.create_object("o");
  auto& rec = engine.add_component<Recorder>(o);
  // A bad name is reported here by the return value and the log, not when the call would fall due,
  // and nothing is queued for it.
  EXPECT_FALSE(engine.invoke(rec, "Nope", 1.0f));
  EXPECT_EQ(engine.pending_calls(), 0u);
  EXPECT_TRUE(log.contains("cannot call \"Nope\" later"));
}

TEST_F(EngineTest, DelayedCallsAtSixtyFramesASecondArriveOnTheExpectedFrame) {
  GameObject& o = engine.create_object("o");
  auto& rec = engine.add_component<Recorder>(o);
  run(1, 1.0f / 60.0f);
  events.clear();
  engine.invoke(rec, "ping", 4.0f);
  int frames = 0;
  // The limit ends the loop if the call never comes. 240 float deltas of 1/60 need not add up to
  // exactly 4, yet the call must land on the 240th frame, not one beside it.
  while (std::count(events.begin(), events.end(), "r.ping") == 0 && frames < 1000) {
    run(1, 1.0f / 60.0f);
    ++frames;
  }
  EXPECT_EQ(frames, 240);
}

// Game time sums float deltas, so 200 frames of 0.02 s fall a little short of 4 s: the call and
// the wait still come due together, in the frame that completes the wait.
TEST_F(EngineTest, ADelayedCallAndARoutineWaitOfTheSameLengthFallDueInTheSameFrame) {
  engine.registry().add<DueWatcher>("DueWatcher").method<&DueWatcher::called>("called");
  for (float dt : {0.02f, 1.0f / 60.0f, 0.1f}) {
    for (float wait : {0.5f, 3.0f, 4.0f}) {
      GameObject& o = engine.create_object("o");
      auto& w = engine.add_component<DueWatcher>(o);
      run(3, dt);
      // The last finished frame is frame_count() - 1, and its time is still on the clock, so both
      // waits are measured from there.
      const std::uint64_t asked = engine.frame_count() - 1;  // the frame whose clock both read
      engine.invoke(w, "called", wait);
      w.start_routine(w.wait(wait));
      for (int i = 0; i < 1000 && (w.call_frame == 0 || w.routine_frame == 0); ++i) run(1, dt);
      EXPECT_EQ(w.call_frame, w.routine_frame) << "dt " << dt << ", wait " << wait;
      // For example 0.5 / 0.02 is 25 frames and 4 / (1/60) is 240. Rounding is needed because the
      // float quotient can fall just beside the whole number.
      EXPECT_EQ(w.call_frame - asked, static_cast<std::uint64_t>(std::lround(wait / dt)))
          << "dt " << dt << ", wait " << wait;
      engine.destroy(o);
      run(1, dt);
    }
  }
}

TEST_F(EngineTest, RoutinesWaitSecondsAndFramesAndStopWithTheirOwner) {
  GameObject& o = engine.create_object("o");
  auto& w = engine.add_component<Waiter>(o);
  run(1);
  // start_routine runs the body up to its first co_await before it returns, so "begin" is logged
  // without a frame. The wait then ends in the 16th frame, and next_frame() takes one more.
  w.handle = w.start_routine(w.wait_then(0.25f));
  EXPECT_EQ(w.log, (std::vector<std::string>{"begin"}));  // runs at once to its first wait
  run(15);
  EXPECT_EQ(w.log.size(), 1u);
  run(1);
  EXPECT_EQ(w.log.size(), 2u);
  run(1);
  EXPECT_EQ(w.log.back(), "next frame");
  EXPECT_EQ(engine.routines().running(), 0u);

  w.handle = w.start_routine(w.wait_then(0.25f));
  // The first routine left three lines and the second got as far as "begin", which makes the four
  // checked after 30 more frames.
  w.stop_routine(w.handle);
  run(30);
  EXPECT_EQ(w.log.size(), 4u);  // only the second "begin"

  w.start_routine(w.wait_then(0.25f));
  EXPECT_EQ(engine.routines().running(), 1u);
  engine.destroy(o);
  run(1);
  EXPECT_EQ(engine.routines().running(), 0u);
}

TEST_F(EngineTest, DisabledComponentsSkipUpdatesAndStartWhenFirstEnabled) {
  scene("S", R"({"objects": [{"name": "a", "components": [{"type": "Recorder", "enabled": false}]},
      {"name": "hidden", "active": false, "components": [{"type": "Early", "fields": {"tag": "h"}}]}]})");
  // A step of a whole second keeps fixed steps out of these few short frames, so the expected
  // lists need no .fixed entries.
  engine.set_fixed_step(1.0f);
  engine.load_scene_now("S");
  run(2);
  // A disabled component on an active object is woken but neither enabled nor started. One on an
  // inactive object is not even woken, so nothing of "h" is noted yet.
  EXPECT_EQ(events, (std::vector<std::string>{"r.wake"}));
  events.clear();
  engine.find_object("a")->get_component<Recorder>()->set_enabled(true);
  // Wake and enable run inside these two calls, in the order they are made. The starts wait for
  // the frame and follow the kinds' order, which puts h, an Early, before r.
  engine.find_object("hidden")->set_active(true);
  run(1);
  EXPECT_EQ(events,
            (std::vector<std::string>{"r.enable", "h.wake", "h.enable", "h.start", "r.start",
                                      "h.update", "r.update", "h.late", "r.late"}));
}

TEST_F(EngineTest, AWakingComponentSeesTheWholeSceneActive) {
  engine.registry().add<Looker>("Looker");
  // The Looker is the first thing in the file, with its child and "z" after it. If objects were
  // woken one by one as they are built, it would find neither.
  scene("S", R"({"objects": [
    {"name": "a", "components": [{"type": "Looker"}], "children": [{"name": "kid",
        "components": [{"type": "Recorder"}]}]},
    {"name": "z", "tag": "Last"}]})");
  engine.load_scene_now("S");
  auto* looker = engine.find_object("a")->get_component<Looker>();
  EXPECT_TRUE(looker->saw_child);
  EXPECT_TRUE(looker->saw_last);
}

TEST_F(EngineTest, SceneFilesSetFieldsAndReferences) {
  assets.write("templates/t.json", R"({"object": {"name": "Root", "children": [{"name": "Head",
      "components": [{"type": "Recorder", "fields": {"tag": "head"}}]}]}})");
  // "p/Head" names a child by its path below an id, here one that comes from the template. The
  // object's own name and position apply on top of the template, and "h" may refer to itself in
  // its list.
  scene("S", R"({"objects": [
    {"id": "p", "name": "Player", "template": "templates/t.json", "position": [1, 2, 3]},
    {"id": "h", "name": "Holder", "tag": "Keeper", "layer": "Ignore Raycast", "components": [{"type": "Holder", "fields": {
      "target": {"ref": "p"}, "recorder": {"ref": "p/Head"}, "speed": 2.5, "offset": [1, 0, -1],
      "flag": true, "count": 3, "list": [{"ref": "p"}, {"ref": "h"}, null]}}]}]})");
  engine.load_scene_now("S");
  GameObject* holder_obj = engine.find_with_tag("Keeper");
  ASSERT_NE(holder_obj, nullptr);
  EXPECT_EQ(holder_obj->layer(), 2);
  auto* h = holder_obj->get_component<Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->target->name(), "Player");
  EXPECT_EQ(h->target->position(), Vec3(1, 2, 3));
  EXPECT_EQ(h->recorder->tag, "head");
  EXPECT_EQ(h->speed, 2.5f);
  EXPECT_EQ(h->offset, Vec3(1, 0, -1));
  EXPECT_TRUE(h->flag);
  EXPECT_EQ(h->count, 3);
  ASSERT_EQ(h->list.size(), 3u);
  EXPECT_EQ(h->list[1].get(), holder_obj);
  // null in a list keeps its place as an empty reference, so the list has three entries and not
  // two.
  EXPECT_FALSE(h->list[2].alive());
}

struct BadScene {
  const char* what;
  const char* json;
  const char* error;
};

class BadSceneTest : public EngineTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadSceneTest, IsRefusedWholeWithFileFieldAndReason) {
  // A good scene is loaded first so that the checks at the end can tell a refused load from a
  // half-done one: its name and its object must still be there.
  scene("Good", R"({"objects": [{"name": "kept"}]})");
  scene("Bad", GetParam().json);
  engine.load_scene_now("Good");
  try {
    engine.load_scene_now("Bad");
    FAIL() << "loaded";
  } catch (const LoadError& e) {
    // The whole message is compared. It gives the file, then the path to the faulty value, then
    // the reason.
    EXPECT_EQ(std::string(e.what()), GetParam().error);
  }
  EXPECT_EQ(engine.scene_name(), "Good");
  EXPECT_NE(engine.find_object("kept"), nullptr);
  EXPECT_EQ(events.size(), 0u);  // nothing of the bad file woke
}

// Paths count from 0, so /objects/1 is the second object. In the malformed row the text is 13
// characters long and the error is placed at column 14, just past its end.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadSceneTest,
    ::testing::Values(
        BadScene{"malformed", R"({"objects": [)",
                 "scenes/Bad.json: malformed JSON: parse error at line 1, column 14: syntax error "
                 "while parsing value - unexpected "
                 "end of input; expected '[', '{', or a literal"},
        BadScene{"unknown kind", R"({"objects": [{"components": [{"type": "Nope"}]}]})",
                 "scenes/Bad.json: /objects/0/components/0/type: unknown component kind \"Nope\""},
        BadScene{"unknown field",
                 R"({"objects": [{"components": [{"type": "Recorder", "fields": {"speed": 1}}]}]})",
                 "scenes/Bad.json: /objects/0/components/0/fields/speed: unknown field \"speed\" "
                 "of Recorder"},
        BadScene{
            "wrong type",
            R"({"objects": [{"components": [{"type": "Holder", "fields": {"speed": "fast"}}]}]})",
            "scenes/Bad.json: /objects/0/components/0/fields/speed: expected a number"},
        BadScene{"dangling reference",
                 R"({"objects": [{"components": [{"type": "Recorder"}]},
                     {"components": [{"type": "Holder", "fields": {"target": {"ref": "x"}}}]}]})",
                 "scenes/Bad.json: /objects/1/components/0/fields/target: dangling reference "
                 "\"x\": no object with that id in scenes/Bad.json"},
        BadScene{"duplicate id", R"({"objects": [{"id": "a"}, {"id": "a"}]})",
                 "scenes/Bad.json: /objects/1/id: duplicate id \"a\" (first used at "
                 "/objects/0/id)"},
        BadScene{"unknown object key", R"({"objects": [{"nmae": "typo"}]})",
                 "scenes/Bad.json: /objects/0/nmae: unknown key"},
        BadScene{"escaping template", R"({"objects": [{"template": "../../etc/passwd"}]})",
                 "scenes/Bad.json: /objects/0/template: asset path \"../../etc/passwd\" leaves "
                 "the assets folder"},
        BadScene{"absolute template", R"({"objects": [{"template": "/etc/passwd"}]})",
                 "scenes/Bad.json: /objects/0/template: asset path \"/etc/passwd\" must be "
                 "relative to the assets folder"},
        BadScene{"missing template", R"({"objects": [{"template": "templates/none.json"}]})",
                 "scenes/Bad.json: /objects/0/template: asset \"templates/none.json\" not found"},
        BadScene{
            "component of the wrong kind",
            R"({"objects": [{"id": "a"}, {"components": [{"type": "Holder", "fields":
                     {"recorder": {"ref": "a"}}}]}]})",
            "scenes/Bad.json: /objects/1/components/0/fields/recorder: object \"GameObject\" has "
            "no component of the kind this field needs"},
        BadScene{"runs_while_held not a bool", R"({"runs_while_held": 1, "objects": []})",
                 "scenes/Bad.json: /runs_while_held: true or false"},
        BadScene{"not a scene", R"([1, 2])",
                 "scenes/Bad.json: a scene file is an object {\"objects\": [...]}"}));

TEST_F(EngineTest, UnknownSceneNamesListTheKnownOnes) {
  scene("A", R"({"objects": []})");
  engine.set_scene_list({"A"});
  // load_scene reports an unknown name by returning false and logging it, where the tests above
  // see load_scene_now throw a LoadError for a bad file.
  EXPECT_FALSE(engine.load_scene("Nowhere"));
  EXPECT_TRUE(log.contains("cannot load scene \"Nowhere\": no such scene; known scenes: A"));
}

TEST_F(EngineTest, SpawnedCopiesWithALifetimeRemoveThemselves) {
  assets.write("templates/blood.json", R"({"object": {"name": "Blood", "lifetime": 0.5,
      "components": [{"type": "Recorder", "fields": {"tag": "blood"}}]}})");
  auto tmpl = engine.assets().load<Template>("templates/blood.json");
  engine.trace().open_memory();
  GameObject* b = engine.spawn(*tmpl, Vec3(0, 1, 0), identity_rotation());
  ASSERT_NE(b, nullptr);
  Ref<GameObject> blood(b);
  EXPECT_EQ(b->position(), Vec3(0, 1, 0));
  // The copy is made before the first frame, which reads the clock as 0. The lifetime of 0.5 s is
  // 32/64, reached in the 33rd frame, so 31 frames leave the copy alive and two more remove it.
  run(31);
  EXPECT_TRUE(blood.alive());
  run(2);
  EXPECT_FALSE(blood.alive());
  const std::string& t = engine.trace().memory();
  EXPECT_NE(
      t.find(
          R"("event":"spawn","template":"templates/blood.json","object":"Blood","position":[0,1,0])"),
      std::string::npos);
  EXPECT_NE(t.find(R"("event":"destroy","object":"Blood")"), std::string::npos);
}

TEST_F(EngineTest, ADestroyedCopyOfAReusableTemplateIsMadeAgainAsAFreshOne) {
  assets.write("templates/spark.json", R"({"object": {"name": "Spark", "tag": "Fx", "layer": 3,
      "scale": [2, 2, 2], "components": [{"type": "Spark", "fields": {"tag": "s", "hits": 2}}]}})");
  auto tmpl = engine.assets().load<Template>("templates/spark.json");
  engine.set_fixed_step(1.0f / 64.0f);  // one fixed step a frame
  GameObject* first = engine.spawn(*tmpl, Vec3(1, 0, 0), identity_rotation());
  ASSERT_NE(first, nullptr);
  run(1);
  // Holds the hooks from the spawn through the first frame. A copy made again in place must go
  // through the same sequence, which the comparison at the end checks.
  const std::vector<std::string> fresh_hooks = events;
  // Everything a copy's life may change, changed.
  Ref<GameObject> old(first);
  Ref<Spark> old_spark(first->get_component<Spark>());
  first->set_name("changed");
  first->set_tag("Other");
  first->set_layer(5);
  first->set_local_scale(Vec3(7));
  first->get_component<Spark>()->hits = 9;
  first->get_component<Spark>()->tag = "x";
  first->get_component<Spark>()->set_enabled(false);
  engine.destroy(*first);
  run(1);
  EXPECT_FALSE(old.alive());

  events.clear();
  GameObject* again = engine.spawn(*tmpl, Vec3(0, 2, 0), identity_rotation());
  // Equal addresses show that the object was used again. References still tell the two lives
  // apart, so the old ones stay dead although their object's address is in use.
  ASSERT_EQ(again, first) << "the destroyed copy was not kept for the next spawn";
  EXPECT_FALSE(old.alive()) << "a reference to the old copy must not reach the new one";
  EXPECT_FALSE(old_spark.alive());
  EXPECT_EQ(again->name(), "Spark");
  EXPECT_EQ(again->tag(), "Fx");
  EXPECT_EQ(again->layer(), 3);
  EXPECT_EQ(again->local_scale(), Vec3(2));
  EXPECT_EQ(again->position(), Vec3(0, 2, 0));
  ASSERT_EQ(again->components().size(), 1u);
  const Spark* spark = again->get_component<Spark>();
  ASSERT_NE(spark, nullptr);
  EXPECT_EQ(spark->hits, 2);
  EXPECT_EQ(spark->tag, "s");
  EXPECT_TRUE(spark->enabled());
  run(1);
  EXPECT_EQ(events, fresh_hooks);
  // The kind's list must hold the copy once, with no entry left over from its first life.
  EXPECT_EQ(engine.components_of(engine.registry().info_of<Spark>()).size(), 1u);
}

TEST_F(EngineTest, CopiesLeftWhenASceneEndsServeTheNextScene) {
  assets.write("templates/spark.json", R"({"object": {"name": "Spark",
      "components": [{"type": "Spark", "fields": {"tag": "s"}}]}})");
  scene("A", R"({"objects": []})");
  scene("B", R"({"objects": []})");
  auto tmpl = engine.assets().load<Template>("templates/spark.json");
  engine.load_scene_now("A");
  GameObject* left = engine.spawn(*tmpl, Vec3(0), identity_rotation());
  run(1);
  events.clear();
  // The load destroys what the old scene leaves behind and runs its hooks as usual. The copy is
  // still kept for its template, so the spawn in scene B gets the same object back, now owned by
  // B.
  engine.load_scene_now("B");
  EXPECT_EQ(events, (std::vector<std::string>{"s.disable", "s.destroyed"}));
  GameObject* again = engine.spawn(*tmpl, Vec3(0), identity_rotation());
  EXPECT_EQ(again, left);
  ASSERT_EQ(engine.scene()->objects().size(), 1u);
  EXPECT_EQ(engine.scene()->objects()[0].get(), again);
  EXPECT_EQ(again->scene(), engine.scene());
  events.clear();
  run(1);
  EXPECT_EQ(events.front(), "s.start");
}

TEST_F(EngineTest, ACopyNoLongerAsItsTemplateMadeItIsNotMadeAgain) {
  assets.write("templates/spark.json", R"({"object": {"name": "Spark",
      "components": [{"type": "Spark", "fields": {"tag": "s"}}]}})");
  auto tmpl = engine.assets().load<Template>("templates/spark.json");
  struct Change {
    const char* what;
    // A plain function pointer is enough here because the lambdas in the table capture nothing.
    void (*change)(Engine&, GameObject& copy, GameObject& other);
  };
  const Change changes[] = {
      {"a component added",
       [](Engine& e, GameObject& c, GameObject&) { e.add_component<Recorder>(c); }},
      {"a component taken away",
       [](Engine& e, GameObject& c, GameObject&) { e.destroy(*c.get_component<Spark>()); }},
      {"a child put under it", [](Engine&, GameObject& c, GameObject& o) { o.set_parent(&c); }},
      {"put under another", [](Engine&, GameObject& c, GameObject& o) { c.set_parent(&o); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    GameObject& other = engine.create_object("other");
    GameObject* copy = engine.spawn(*tmpl, Vec3(0), identity_rotation());
    ASSERT_NE(copy, nullptr);
    run(1);
    change.change(engine, *copy, other);
    // The frame lets the change take effect before the copy is destroyed: a component taken away
    // is removed at the end of a frame, not at once.
    run(1);
    // In two rows one of these objects is the other's child by now, so both requests concern the
    // same tree, once with the parent asked for first and once with the child first.
    engine.destroy(*copy);
    engine.destroy(other);
    run(1);
    GameObject* again = engine.spawn(*tmpl, Vec3(0), identity_rotation());
    ASSERT_NE(again, nullptr);
    // The shape of the new copy is checked and not its address, since newly allocated memory could
    // happen to lie where the old copy was.
    EXPECT_EQ(again->parent(), nullptr);
    EXPECT_TRUE(again->children().empty());
    ASSERT_EQ(again->components().size(), 1u);
    EXPECT_NE(again->get_component<Spark>(), nullptr);
    engine.destroy(*again);
    run(1);
  }
}

TEST_F(EngineTest, CopiesMadeAgainTakeTheHandlesAndOrderFreshCopiesTake) {
  // The same spawns and destroys with a reusable kind and with one whose copies are always freed:
  // every copy gets the same handle slot, generation and place in its kind's list.
  assets.write("templates/spark.json", R"({"object": {"components": [{"type": "Spark"}]}})");
  assets.write("templates/plain.json", R"({"object": {"components": [{"type": "Recorder"}]}})");
  auto play = [&](const char* file, const TypeInfo& (*kind)(Engine&)) {
    // Each run gets an engine of its own, so both start with the same handle slots free and their
    // numbers can be compared directly.
    Engine e(make_config());
    Recorder::register_type(e.registry());
    Spark::register_type(e.registry());
    auto tmpl = e.assets().load<Template>(file);
    std::vector<std::uint64_t> seen;
    std::vector<GameObject*> live;
    for (int round = 0; round < 4; ++round) {
      for (int i = 0; i < 3; ++i) live.push_back(e.spawn(*tmpl, Vec3(0), identity_rotation()));
      e.frame(1.0f / 60.0f);
      for (GameObject* o : live) {
        const Handle h = o->handle(), c = o->components()[0]->handle();
        seen.insert(seen.end(), {h.index, h.generation, c.index, c.generation});
      }
      // The kind's order is stored as positions in live, because addresses would differ between
      // the two runs.
      for (const Component* c : e.components_of(kind(e)))
        seen.push_back(static_cast<std::uint64_t>(
            std::find(live.begin(), live.end(), &c->object()) - live.begin()));
      // The middle one and the first go; the last stays.
      e.destroy(*live[live.size() - 2]);
      e.destroy(*live[live.size() - 3]);
      e.frame(1.0f / 60.0f);
      live.erase(live.end() - 3, live.end() - 1);
    }
    return seen;
  };
  const auto spark = play("templates/spark.json", [](Engine& e) -> const TypeInfo& {
    return e.registry().info_of<Spark>();
  });
  const auto plain = play("templates/plain.json", [](Engine& e) -> const TypeInfo& {
    return e.registry().info_of<Recorder>();
  });
  EXPECT_EQ(spark, plain);
}

TEST_F(EngineTest, ASeededRunGivesTheSameTraceTwice) {
  auto trace_of = [&](std::uint64_t seed) {
    EngineConfig c;
    c.assets_root = assets.root();
    c.seed = seed;
    Engine e(c);
    e.trace().open_memory();
    GameObject& o = e.create_object("o");
    for (int i = 0; i < 100; ++i) {
      e.frame(1.0f / 60.0f);
      // The draw decides whether the object is switched on or off, so the course of the run
      // depends on the seed.
      if (e.random().range_int(0, 4) == 0) o.set_active(!o.active_self());
    }
    return e.trace().memory();
  };
  EXPECT_EQ(trace_of(7), trace_of(7));
  // Without this check a trace that stayed empty or ignored the seed would pass the one above.
  EXPECT_NE(trace_of(7), trace_of(8));
}

}  // namespace
}  // namespace rl
