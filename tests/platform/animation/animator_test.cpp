// The Animator component in a running engine: scene fields, the update-mode phases, events called
// on the object's components, root motion to hooks or the transform, the trace; and the game's
// robot and contestant controllers.

#include "platform/animation/animator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animator_fixture.hpp"
#include "platform/animation/animator_system.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"
#include "temp_assets.hpp"

namespace rl {
namespace {

// Receives animation events by name.
class Receiver : public Component {
 public:
  // Entries are in call order; Step adds its argument, as in Step:1, so a test can check which
  // event arrived as well as how often.
  std::vector<std::string> calls;
  void Step(int n) { calls.push_back("Step:" + std::to_string(n)); }
  void bloodhit() { calls.push_back("bloodhit"); }
  // Events find methods by the registered string, so these names must equal the method names in
  // the controller's events.
  static void register_type(TypeRegistry& r) {
    r.add<Receiver>("Receiver")
        .method<&Receiver::Step>("Step")
        .method<&Receiver::bloodhit>("bloodhit");
  }
};

// Sees every root motion; takes it (moves nothing itself) when `take` is set.
class Mover : public Component {
 public:
  bool take = true;
  int calls = 0;
  Vec3 moved{0.0f};
  // Adds up the motion whichever way it answers. True means the motion is taken and the object's
  // transform stays where it is; false leaves the animator to move the transform itself.
  bool root_motion(const Vec3& dp, const Quat&) override {
    ++calls;
    moved += dp;
    return take;
  }
  static void register_type(TypeRegistry& r) { r.add<Mover>("Mover").field("take", &Mover::take); }
};

float yaw(const GameObject& o) {
  return heading_degrees(o.forward());
}

// Both fixtures call this in their constructor: scenes name component types by string, so the
// types have to be registered before anything is loaded or created.
void install(Engine& e) {
  e.add_system<AnimatorSystem>();
  Animator::register_type(e.registry());
  Receiver::register_type(e.registry());
  Mover::register_type(e.registry());
}

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() : engine(config()) {
    install(engine);
    engine.log().add_sink(log.sink());
    assets.write("animators/machine.json", test::kMachineJson);
    // The same machine begun in Walk, whose clip has events and root motion, so a test can have
    // both from its first frame.
    nlohmann::json walker = nlohmann::json::parse(test::kMachineJson);
    walker["default_state"] = "Walk";
    assets.write("animators/walker.json", walker.dump());
  }
  EngineConfig config() {
    EngineConfig c;
    c.assets_root = assets.root();
    c.fixed_step = 0.25f;
    return c;
  }
  // Takes the comma-separated JSON of the objects alone and wraps it into a whole scene. The file
  // is overwritten on every call and loaded at once.
  void scene(const std::string& objects) {
    assets.write("scenes/S.json", R"({"objects": [)" + objects + "]}");
    engine.load_scene_now("S");
  }
  Animator& animator(const char* object) {
    return *engine.find_object(object)->get_component<Animator>();
  }

  // Declaration order matters. engine is built from config(), which reads assets.root(), so assets
  // must come first; and since members are destroyed in reverse, engine goes before the log whose
  // sink it was given.
  testing::TempAssets assets;
  LogCapture log;
  Engine engine;
};

TEST_F(AnimatorTest, AdvancesInFixedStepsOrPerFrameAsItsUpdateModeSays) {
  scene(R"(
    {"name": "Fixed", "components": [{"type": "Animator", "fields": {
        "controller": "animators/machine.json", "update_mode": "fixed_step"}}]},
    {"name": "Framed", "components": [{"type": "Animator", "fields": {
        "controller": "animators/machine.json", "update_mode": "frame"}}]})");
  // Frames of 0.375 s over fixed steps of 0.25 s: 1 step, then 2, then 1.
  const float fixed[] = {0.25f, 0.75f, 1.0f};
  // Idle's clip lasts 1 s, so normalised time equals seconds. The fixed one keeps what is left
  // over: 0.375 gives one step and leaves 0.125, the next frame makes that 0.5 and gives two, the
  // third again gives one.
  const float framed[] = {0.375f, 0.75f, 1.125f};
  for (int i = 0; i < 3; ++i) {
    engine.frame(0.375f);
    EXPECT_FLOAT_EQ(animator("Fixed").current_state().normalized_time, fixed[i]) << i;
    EXPECT_FLOAT_EQ(animator("Framed").current_state().normalized_time, framed[i]) << i;
  }
  // A disabled animator stands still.
  animator("Framed").set_enabled(false);
  engine.frame(0.375f);
  EXPECT_FLOAT_EQ(animator("Framed").current_state().normalized_time, 1.125f);
}

TEST_F(AnimatorTest, SceneFieldErrorsNameTheField) {
  struct Case {
    const char* fields;
    const char* in_message;
  } cases[] = {
      {R"({"update_mode": "sometimes"})",
       R"(/objects/0/components/0/fields/update_mode: expected "fixed_step" or "frame")"},
      {R"({"controller": "animators/none.json"})", "animators/none.json"},
  };
  for (const Case& k : cases) {
    assets.write("scenes/Bad.json", std::string(R"({"objects": [{"name": "A", "components": [
        {"type": "Animator", "fields": )") +
                                        k.fields + "}]}]}");
    // Caught by hand rather than with EXPECT_THROW so that the message itself can be searched;
    // returning without an exception is a failure.
    try {
      engine.load_scene_now("Bad");
      ADD_FAILURE() << k.fields;
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find(k.in_message), std::string::npos) << e.what();
    }
  }
  // A faulty controller file is refused with its own file and path.
  assets.write("animators/broken.json", R"({"clips": {}, "states": [], "default_state": "A"})");
  assets.write("scenes/Bad.json", R"({"objects": [{"name": "A", "components": [
      {"type": "Animator", "fields": {"controller": "animators/broken.json"}}]}]})");
  try {
    engine.load_scene_now("Bad");
    ADD_FAILURE() << "loaded";
  } catch (const LoadError& e) {
    EXPECT_NE(
        std::string(e.what()).find("animators/broken.json: /clips: expected at least one clip"),
        std::string::npos)
        << e.what();
  }
}

TEST_F(AnimatorTest, EventsCallTheNamedMethodOnTheObjectsActiveComponents) {
  scene(R"(
    {"name": "W", "components": [
      {"type": "Animator", "fields": {"controller": "animators/walker.json"}},
      {"type": "Receiver"},
      {"type": "Receiver", "enabled": false}]})");
  Animator& a = animator("W");
  a.set_float("Speed", 1.0f);
  engine.frame(0.375f);  // events at 0 and 0.25
  engine.frame(0.25f);   // 0.5: the next cycle's 0
  // Indices follow the order of the components in the scene, with the Animator at 0. Going by type
  // alone would not tell the enabled Receiver from the disabled one.
  auto& on = static_cast<Receiver&>(*engine.find_object("W")->components()[1]);
  auto& off = static_cast<Receiver&>(*engine.find_object("W")->components()[2]);
  EXPECT_EQ(on.calls, (std::vector<std::string>{"Step:0", "Step:1", "Step:0"}));
  EXPECT_TRUE(off.calls.empty());
}

TEST_F(AnimatorTest, AnEventWithoutReceiverAndAnUnknownParameterAreLoggedOnce) {
  scene(R"({"name": "W", "components": [
      {"type": "Animator", "fields": {"controller": "animators/walker.json"}}]})");
  Animator& a = animator("W");
  a.set_float("Speed", 1.0f);
  // Each of the three calls is refused, but repeats of the same warning must not fill the log.
  for (int i = 0; i < 3; ++i) a.set_bool("Flying", true);
  for (int i = 0; i < 8; ++i) engine.frame(0.25f);  // "Step" comes due 8 times
  std::size_t flying = 0, step = 0;
  for (const auto& line : log.lines) {
    if (line.message.find("\"Flying\"") != std::string::npos) ++flying;
    if (line.message.find("\"Step\" has no receiver") != std::string::npos) ++step;
  }
  EXPECT_EQ(flying, 1u);
  EXPECT_EQ(step, 1u);
}

TEST_F(AnimatorTest, RootMotionGoesToHooksOrTheTransform) {
  scene(R"(
    {"name": "Taken", "components": [
      {"type": "Animator", "fields": {"controller": "animators/walker.json"}}, {"type": "Mover"}]},
    {"name": "Applied", "rotation": [0, 90, 0], "components": [
      {"type": "Animator", "fields": {"controller": "animators/walker.json"}},
      {"type": "Mover", "fields": {"take": false}}]},
    {"name": "Off", "components": [
      {"type": "Animator", "fields": {"controller": "animators/walker.json",
                                      "apply_root_motion": false}}]},
    {"name": "Turner", "components": [
      {"type": "Animator", "fields": {"controller": "animators/machine.json"}}]})");
  // Has to happen before the first frame: at the default Speed of 0, Walk would at once start
  // fading to Idle. At 8 the walk covers 8 * 0.5 = 4 in the half second.
  for (const char* n : {"Taken", "Applied", "Off"}) animator(n).set_float("Speed", 8.0f);
  animator("Turner").set_int("Mode", 2);
  engine.frame(0.0f);  // Turner enters Turn
  engine.frame(0.5f);

  GameObject& taken = *engine.find_object("Taken");
  EXPECT_EQ(taken.position(), Vec3(0.0f));
  // The frame of 0 s counts as well: the hook is called for that update too, though nothing moves
  // in it.
  EXPECT_EQ(taken.get_component<Mover>()->calls, 2);
  EXPECT_NEAR(taken.get_component<Mover>()->moved.z, 4.0f, 1e-5f);

  // Turned to face +x, the walk carries it along +x; the watching hook saw it too.
  GameObject& applied = *engine.find_object("Applied");
  EXPECT_NEAR(applied.position().x, 4.0f, 1e-5f);
  EXPECT_NEAR(applied.position().z, 0.0f, 1e-5f);
  EXPECT_NEAR(applied.get_component<Mover>()->moved.x, 4.0f, 1e-5f);

  EXPECT_EQ(engine.find_object("Off")->position(), Vec3(0.0f));

  // 90 degrees a second for 0.5 s. The frame of 0 s beforehand matters, as otherwise the half
  // second would pass in Idle.
  EXPECT_NEAR(yaw(*engine.find_object("Turner")), 45.0f, 1e-3f);
}

TEST_F(AnimatorTest, TraceRecordsParameterAndStateChanges) {
  scene(R"({"name": "Hero", "components": [
      {"type": "Animator", "fields": {"controller": "animators/machine.json"}}]})");
  // Opened after the scene is loaded, so the memory holds only what follows.
  engine.trace().open_memory();
  Animator& a = animator("Hero");
  a.set_float("Speed", 1.5f);
  a.set_float("Speed", 1.5f);  // no change, no line
  a.set_int("Mode", 3);
  a.set_bool("Death", true);
  // Starts the fade to Dead; the next frame's 0.25 s completes it and writes the state line. Speed
  // at 1.5 also satisfies Idle to Walk, but the any-state transition stands first in the
  // controller and is taken.
  engine.frame(0.0f);
  engine.frame(0.25f);
  const std::string& t = engine.trace().memory();
  auto count = [&](const std::string& s) {
    std::size_t n = 0;
    for (auto p = t.find(s); p != std::string::npos; p = t.find(s, p + 1)) ++n;
    return n;
  };
  // The closing brace is part of the pattern, so a value that merely begins with 1.5 would not
  // count.
  EXPECT_EQ(count(R"("event":"anim","object":"Hero","param":"Speed","value":1.5})"), 1u) << t;
  EXPECT_EQ(count(R"("event":"anim","object":"Hero","param":"Mode","value":3})"), 1u);
  EXPECT_EQ(count(R"("event":"anim","object":"Hero","param":"Death","value":true})"), 1u);
  EXPECT_EQ(count(R"("event":"state","object":"Hero","state":"Dead"})"), 1u);
  EXPECT_EQ(count(R"("event":"state")"), 1u);
}

// --- the game's controllers ---

class GameControllersTest : public ::testing::Test {
 protected:
  GameControllersTest() : engine(config()) { install(engine); }
  static EngineConfig config() {
    EngineConfig c;
    // Uses the controllers in the project's own asset folder, found through the
    // REDLIGHT_SOURCE_DIR macro, so a change to those JSON files can fail these tests.
    c.assets_root = std::string(REDLIGHT_SOURCE_DIR) + "/assets";
    return c;
  }
  GameObject& make(const char* name, const char* controller) {
    GameObject& o = engine.create_object(name);
    Animator& a = engine.add_component<Animator>(o);
    a.set_controller(Asset<AnimatorController>(engine.assets().load<AnimatorController>(controller),
                                               controller));
    return o;
  }
  // Plays whole frames until the time is reached, so it may run slightly over. run(1.0f / 60.0f)
  // is exactly one frame: t starts at 0, and after one step equals the limit.
  void run(float seconds, float dt = 1.0f / 60.0f) {
    for (float t = 0.0f; t < seconds; t += dt) engine.frame(dt);
  }
  Engine engine;
};

TEST_F(GameControllersTest, RobotTurnsHalfAboutToWatchAndBackToRest) {
  GameObject& robot = make("Rebot", "animators/robot.json");
  Animator& a = *robot.get_component<Animator>();
  a.set_bool("Rotation", false);
  a.set_bool("Idle", true);
  run(1.0f);
  EXPECT_EQ(a.current_state_name(), "Idle");
  EXPECT_NEAR(yaw(robot), 0.0f, 1e-3f);

  // Turned every frame of a watch, as the watch schedule does; back to rest three seconds on.
  for (int i = 0; i < 180; ++i) {
    // Setting the same values again every frame must not restart the turn; 180 frames of 1/60 s
    // make the three seconds.
    a.set_bool("Rotation", true);
    a.set_bool("Idle", false);
    run(1.0f / 60.0f);
  }
  EXPECT_EQ(a.current_state_name(), "Watch");
  EXPECT_TRUE(a.current_state().is_tag(animator_id("Turned")));
  // Half a turn may be read as 180 or -180, as rounding decides, hence the absolute value.
  EXPECT_NEAR(std::fabs(yaw(robot)), 180.0f, 1e-2f);
  a.set_bool("Idle", true);
  a.set_bool("Rotation", false);
  run(1.0f);
  EXPECT_EQ(a.current_state_name(), "Idle");
  EXPECT_NEAR(yaw(robot), 0.0f, 1e-2f);

  // A return ordered half-way through a turn lets the turn finish, then turns back.
  a.set_bool("Rotation", true);
  a.set_bool("Idle", false);
  run(0.2f);
  a.set_bool("Idle", true);
  a.set_bool("Rotation", false);
  run(1.5f);
  EXPECT_EQ(a.current_state_name(), "Idle");
  EXPECT_NEAR(yaw(robot), 0.0f, 1e-2f);
}

TEST_F(GameControllersTest, ContestantStandsRunsAndDiesOnceEndingLying) {
  GameObject& runner = make("Anim1G1", "animators/contestant.json");
  Receiver& receiver = engine.add_component<Receiver>(runner);
  Animator& a = *runner.get_component<Animator>();
  auto set = [&](bool idle, bool run_, bool death) {
    a.set_bool("Idle", idle);
    a.set_bool("Run", run_);
    a.set_bool("Death", death);
  };
  set(true, false, false);
  run(0.5f);
  EXPECT_EQ(a.current_state_name(), "Standing");
  set(false, true, false);
  run(0.5f);
  EXPECT_EQ(a.current_state_name(), "Running");
  EXPECT_TRUE(a.current_state().loop);
  // The schedule applies every entry each frame: Idle, Run, then Death, so Death wins every frame.
  for (int i = 0; i < 240; ++i) {
    set(true, false, false);
    set(false, true, false);
    set(false, false, true);
    // Transitions are decided inside the frame, so the animator acts on the values left by the
    // last of the three calls, not on the earlier ones.
    run(1.0f / 60.0f);
  }
  EXPECT_EQ(a.current_state_name(), "Dying");
  EXPECT_FALSE(a.current_state().loop);
  EXPECT_GT(a.current_state().normalized_time, 1.0f);
  EXPECT_FLOAT_EQ(a.get_float("Fall"), 1.0f);  // lying, and staying so
  // One call in 240 frames, although Death was set to false and true again before each: the death
  // must not start over.
  EXPECT_EQ(receiver.calls, (std::vector<std::string>{"bloodhit"}));
  EXPECT_EQ(runner.position(), Vec3(0.0f));  // the navigation agent moves contestants
}

}  // namespace
}  // namespace rl
