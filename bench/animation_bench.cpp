// Cost of the animator: one state-machine update driven the way the player's motor drives it
// every fixed step; parameter writes by identifier and by name; and one engine frame of a
// level's animators (21 contestants and the watcher robot, on the game's controller files).
// Heap allocations are counted over the timed loops (steady state: after a warm-up).
//
//   build/default/bench/animation_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "platform/animation/animator.hpp"
#include "platform/animation/animator_controller.hpp"
#include "platform/animation/animator_runtime.hpp"
#include "platform/animation/animator_system.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"

namespace rl {
namespace {

// The shape of a character controller: locomotion with root motion and a footfall curve, air and
// landing states, a four-swing combo with swing events, hurt and death from any state.
const char* kCharacter = R"({
  "parameters": [
    {"name": "ForwardSpeed", "type": "float"}, {"name": "AngleDeltaRad", "type": "float"},
    {"name": "AirborneVerticalSpeed", "type": "float"}, {"name": "StateTime", "type": "float"},
    {"name": "FootFall", "type": "float"}, {"name": "Grounded", "type": "bool", "default": true},
    {"name": "InputDetected", "type": "bool"}, {"name": "Death", "type": "bool"},
    {"name": "MeleeAttack", "type": "trigger"}, {"name": "Hurt", "type": "trigger"}
  ],
  "clips": {
    "run": {"length": 0.8, "loop": true,
            "root_motion": {"velocity": [0, 0, 1], "velocity_scale": "ForwardSpeed"},
            "curves": {"FootFall": [[0, 0], [0.1, 1], [0.3, 0], [0.5, 1], [0.7, 0]]}},
    "air": {"length": 1, "loop": true},
    "land": {"length": 0.3},
    "swing": {"length": 0.6, "events": [{"time": 0.15, "method": "MeleeAttackStart", "int": 0},
                                         {"time": 0.4, "method": "MeleeAttackEnd"}]},
    "hurt": {"length": 0.5},
    "die": {"length": 2}
  },
  "states": [
    {"name": "Locomotion", "clip": "run"}, {"name": "Airborne", "clip": "air"},
    {"name": "Landing", "clip": "land"}, {"name": "Combo1", "clip": "swing"},
    {"name": "Combo2", "clip": "swing"}, {"name": "Combo3", "clip": "swing"},
    {"name": "Combo4", "clip": "swing"}, {"name": "Hurt", "clip": "hurt"},
    {"name": "Death", "clip": "die", "tag": "BlockInput"}
  ],
  "default_state": "Locomotion",
  "transitions": [
    {"from": "*", "to": "Death", "conditions": [{"parameter": "Death", "test": "true"}], "duration": 0.1},
    {"from": "*", "to": "Hurt", "conditions": [{"parameter": "Hurt", "test": "set"}], "duration": 0.05},
    {"from": "Locomotion", "to": "Airborne", "conditions": [{"parameter": "Grounded", "test": "false"}], "duration": 0.1},
    {"from": "Airborne", "to": "Landing", "conditions": [{"parameter": "Grounded", "test": "true"}], "duration": 0.05},
    {"from": "Landing", "to": "Locomotion", "exit_time": 0.8, "duration": 0.1},
    {"from": "Locomotion", "to": "Combo1", "conditions": [{"parameter": "MeleeAttack", "test": "set"}], "duration": 0.05},
    {"from": "Combo1", "to": "Combo2", "exit_time": 0.5, "conditions": [{"parameter": "MeleeAttack", "test": "set"}], "duration": 0.05},
    {"from": "Combo2", "to": "Combo3", "exit_time": 0.5, "conditions": [{"parameter": "MeleeAttack", "test": "set"}], "duration": 0.05},
    {"from": "Combo3", "to": "Combo4", "exit_time": 0.5, "conditions": [{"parameter": "MeleeAttack", "test": "set"}], "duration": 0.05},
    {"from": "Combo1", "to": "Locomotion", "exit_time": 1, "duration": 0.1},
    {"from": "Combo2", "to": "Locomotion", "exit_time": 1, "duration": 0.1},
    {"from": "Combo3", "to": "Locomotion", "exit_time": 1, "duration": 0.1},
    {"from": "Combo4", "to": "Locomotion", "exit_time": 1, "duration": 0.1},
    {"from": "Hurt", "to": "Locomotion", "exit_time": 1, "duration": 0.1}
  ]
})";

// One step is 0.02 s, so the step counts in MotorDriver::run turn into seconds at 50 steps per
// second.
constexpr float kFixedStep = 0.02f;
// The identifiers are constants worked out at compile time, so the timed loops pay nothing for
// hashing names. Each string must match a parameter name in kCharacter exactly, and the compiler
// can't check that.
constexpr int kHashForwardSpeed = animator_id("ForwardSpeed");
constexpr int kHashGrounded = animator_id("Grounded");
constexpr int kHashStateTime = animator_id("StateTime");
constexpr int kHashMeleeAttack = animator_id("MeleeAttack");
constexpr int kHashAngleDeltaRad = animator_id("AngleDeltaRad");
constexpr int kHashFootFall = animator_id("FootFall");

// Parses the text again on every call, so each benchmark has a controller of its own. Callers do
// this before their timed loop.
std::shared_ptr<const AnimatorController> character() {
  return std::make_shared<const AnimatorController>(
      AnimatorController::parse(kCharacter, "animators/character.json"));
}

// One fixed step of the motor's animator traffic: its parameter writes, the update, the reads.
struct MotorDriver {
  // Held by reference, so the runtime must outlive the driver.
  AnimatorRuntime& a;
  int step = 0;
  float footfall = 0.0f;
  void run() {
    const int i = step++;
    const AnimatorStateInfo cur = a.current_state();
    // Keeps only the fraction, so a looping state at 2.25 gives 0.25. The state was read before
    // the update, so the value written is the one the previous step left.
    a.set_float(kHashStateTime, cur.normalized_time - std::floor(cur.normalized_time));
    // The reset has to come before the set below. It drops a request that no transition took up in
    // the last step, and in the other order it would cancel every swing.
    a.reset_trigger(kHashMeleeAttack);
    if (i % 90 == 0) a.set_trigger(kHashMeleeAttack);  // a swing every 1.8 s
    // A ramp that restarts every 100 steps: step 150 gives 8 * 50 / 100 = 4, and the highest value
    // is 7.92.
    a.set_float(kHashForwardSpeed, 8.0f * static_cast<float>(i % 100) / 100.0f);
    a.set_float(kHashAngleDeltaRad, 0.01f * static_cast<float>(i % 7));
    a.set_bool(kHashGrounded, i % 200 < 170);  // a jump every 4 s
    // Runs after the writes so that this step's transitions see them, and before the footfall read
    // so that the read gets this step's result.
    a.update(kFixedStep);
    footfall += a.get_float(kHashFootFall);
  }
};

void BM_AnimatorUpdateCharacterStep(benchmark::State& state) {
  AnimatorRuntime a(character());
  int events = 0;
  // The count starts with the warm-up, so the "events" counter is a total over warm-up and timed
  // steps, not a figure per step.
  a.hooks().event = [&events](const AnimationEvent&) { ++events; };
  a.hooks().root_motion = [](const Vec3&, const Quat&) {};
  MotorDriver drive{a};
  for (int i = 0; i < 1000; ++i) drive.run();  // warm-up: every state visited
  // Taken after the warm-up (1000 steps, 20 s of simulated time), so containers that grow once
  // there don't count. The driver's step number carries on from 1000.
  const std::uint64_t before = bench::allocations();
  for (auto _ : state) drive.run();
  // Read before any counter is stored, because adding an entry to state.counters allocates on the
  // heap itself.
  const std::uint64_t allocs = bench::allocations() - before;
  // Using the sum keeps the compiler from dropping the footfall reads as dead code.
  benchmark::DoNotOptimize(drive.footfall);
  state.counters["allocs/step"] =
      static_cast<double>(allocs) / static_cast<double>(state.iterations());
  state.counters["events"] = events;
}
BENCHMARK(BM_AnimatorUpdateCharacterStep);

void BM_AnimatorSetFloatById(benchmark::State& state) {
  AnimatorRuntime a(character());
  float v = 0.0f;
  for (auto _ : state) {
    a.set_float(kHashForwardSpeed, v);
    // Changes the value between writes. A float stops counting at 16777216, where adding 1 rounds
    // back to the same number.
    v += 1.0f;
  }
}
BENCHMARK(BM_AnimatorSetFloatById);

// The same loop as the write by identifier, so the difference between the two times is the price
// of finding the parameter by its name.
void BM_AnimatorSetFloatByName(benchmark::State& state) {
  AnimatorRuntime a(character());
  float v = 0.0f;
  for (auto _ : state) {
    a.set_float("ForwardSpeed", v);
    v += 1.0f;
  }
}
BENCHMARK(BM_AnimatorSetFloatByName);

// A level's animators in the engine: 21 contestants switching between standing and running
// every second, and the robot turning to watch and back every 4 seconds.
constexpr int kContestants = 21;
constexpr float kFrame = 1.0f / 60.0f;

void BM_EngineFrameLevelAnimators(benchmark::State& state) {
  EngineConfig config;
  config.assets_root = std::string(REDLIGHT_SOURCE_DIR) + "/assets";
  Engine engine(config);
  engine.add_system<AnimatorSystem>();
  Animator::register_type(engine.registry());
  auto make = [&](const char* name, const char* path) -> Animator& {
    GameObject& o = engine.create_object(name);
    Animator& a = engine.add_component<Animator>(o);
    a.set_controller(
        Asset<AnimatorController>(engine.assets().load<AnimatorController>(path), path));
    return a;
  };
  // Plain pointers to components the engine owns. They are used every frame, so the objects must
  // stay alive and in place until the loop ends.
  std::vector<Animator*> contestants;
  for (int i = 0; i < kContestants; ++i)
    contestants.push_back(&make("Anim", "animators/contestant.json"));
  Animator& robot = make("Rebot", "animators/robot.json");
  int frame = 0;
  auto step = [&] {
    // Integer division makes phases of 60 frames: frames 0 to 59 stand, 60 to 119 run, 120 stands
    // again.
    const bool run = (frame / 60) % 2 == 1;
    for (Animator* c : contestants) {
      // Written every frame even when nothing changed, so the cost of these writes is part of the
      // frame time.
      c->set_bool("Idle", !run);
      c->set_bool("Run", run);
      c->set_bool("Death", false);
    }
    // Frames 0 to 239 rest and 240 to 479 watch; frame 500 gives 2, which is even, so the robot
    // rests again.
    const bool watch = (frame / 240) % 2 == 1;
    robot.set_bool("Rotation", watch);
    robot.set_bool("Idle", !watch);
    engine.frame(kFrame);
    ++frame;
  };
  // 600 frames are 10 s, enough for the robot to turn to watch and back, so both of its changes
  // have happened before counting starts.
  for (int i = 0; i < 600; ++i) step();
  const std::uint64_t before = bench::allocations();
  for (auto _ : state) step();
  const std::uint64_t allocs = bench::allocations() - before;
  state.counters["allocs/frame"] =
      static_cast<double>(allocs) / static_cast<double>(state.iterations());
  // Animators per second, inverted to time per animator, with the robot as the extra one. For
  // example, 1000 frames are 22000 updates; in 0.011 s that makes 500 ns each. The engine's whole
  // frame and the parameter writes are shared out in it.
  state.counters["ns/animator"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * (kContestants + 1),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineFrameLevelAnimators);

}  // namespace
}  // namespace rl

// Defines main, so it must stand outside the namespaces.
BENCHMARK_MAIN();
