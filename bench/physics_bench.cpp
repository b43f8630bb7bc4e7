// The physics queries the game makes every fixed step: the motor's ground ray across a level-sized
// field, the character's move, the melee weapon's four sphere casts among a crowd of colliders,
// the enemy search's box overlap and the trigger update. Each reports ns per call and the heap
// allocations per call in steady state (operator new and Bullet's own allocator, counted apart).

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "alloc_counter.hpp"
#include "allocation_watch.hpp"
#include "platform/engine.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/physics/character_capsule.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/physics/physics_allocations.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/physics/physics_world.hpp"

namespace rl {
namespace {

ColliderDesc box_at(const Vec3& position, const Vec3& half, const Quat& rotation = {1, 0, 0, 0}) {
  ColliderDesc d;
  d.shape = ColliderShape::box(half);
  d.position = position;
  d.rotation = rotation;
  return d;
}

// A 95 m long field like a level's: floor, two side walls, a finish-line trigger, and 36 crates,
// pillars and balls scattered over it (40 colliders).
void build_field(PhysicsWorld& world) {
  world.add(box_at({0, -0.5f, 0}, {15, 0.5f, 47.5f}));
  world.add(box_at({-15.5f, 2, 0}, {0.5f, 2, 47.5f}));
  world.add(box_at({15.5f, 2, 0}, {0.5f, 2, 47.5f}));
  ColliderDesc line = box_at({0, 1, 45}, {15, 1, 0.5f});
  line.trigger = true;
  world.add(line);
  for (int i = 0; i < 36; ++i) {
    const float x = -12.0f + static_cast<float>((i * 7) % 25);
    const float z = -44.0f + static_cast<float>(i) * 2.5f;
    ColliderDesc d;
    d.position = {x, 0.5f, z};
    switch (i % 3) {
      case 0:
        d.shape = ColliderShape::box({0.5f, 0.5f, 0.5f});
        d.rotation = angle_axis(static_cast<float>(i) * 17.0f, kUp);
        break;
      case 1:
        d.shape = ColliderShape::capsule(0.3f, 1.8f);
        d.position.y = 0.9f;
        break;
      default:
        d.shape = ColliderShape::sphere(0.5f);
        break;
    }
    world.add(d);
  }
}

using bench::AllocationWatch;

// A closest-hit ray along the whole field (95 m), from one end toward the finish, at varying
// lateral positions so that some rays hit a crate early and some run far.
void BM_RayAcrossField(benchmark::State& state) {
  install_physics_allocation_counter();
  PhysicsWorld world;
  build_field(world);
  int i = 0;
  auto cast = [&] {
    const float x = -12.0f + static_cast<float>(i++ % 25);
    return world.raycast({x, 0.5f, -47.0f}, kForward, 95.0f, kDefaultRayMask,
                         TriggerQuery::kIgnore);
  };
  for (int k = 0; k < 1000; ++k) benchmark::DoNotOptimize(cast());
  int hits = 0;
  AllocationWatch watch;
  for (auto _ : state) {
    auto hit = cast();
    hits += hit ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  watch.report(state);
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayAcrossField);

// The motor's ground probe: 1 m down from half a metre above the feet.
void BM_GroundProbe(benchmark::State& state) {
  install_physics_allocation_counter();
  PhysicsWorld world;
  build_field(world);
  for (int k = 0; k < 1000; ++k) benchmark::DoNotOptimize(world.raycast({1, 0.5f, 3}, -kUp, 1.0f));
  AllocationWatch watch;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        world.raycast({1, 0.5f, 3}, -kUp, 1.0f, kAllLayers, TriggerQuery::kIgnore));
  watch.report(state);
}
BENCHMARK(BM_GroundProbe);

CharacterSettings player() {
  CharacterSettings s;
  s.radius = 0.3f;
  s.height = 1.8f;
  s.center = {0, 0.9f, 0};
  s.skin_width = 0.02f;
  return s;
}

// One fixed step of a running character: 8 units/s across, pressed down at 6 units/s, on the
// field among the crates (sliding along those it meets), sent back to the start at the far end.
void BM_CharacterMove(benchmark::State& state) {
  install_physics_allocation_counter();
  PhysicsWorld world;
  build_field(world);
  CharacterCapsule c(world, player(), {0.3f, 0.02f, -46.0f});
  const Vec3 step = Vec3{0, -6.0f, 8.0f} * 0.02f;
  auto one = [&] {
    const MoveResult r = c.move(step);
    if (c.position().z > 43.0f) c.set_position({c.position().x, 0.02f, -46.0f});
    return r;
  };
  for (int k = 0; k < 2000; ++k) benchmark::DoNotOptimize(one());
  AllocationWatch watch;
  int grounded = 0;
  for (auto _ : state) grounded += one().grounded ? 1 : 0;
  watch.report(state);
  state.counters["grounded_share"] =
      static_cast<double>(grounded) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CharacterMove);

// A character pressing diagonally into a side wall: every move slides.
void BM_CharacterMoveSliding(benchmark::State& state) {
  install_physics_allocation_counter();
  PhysicsWorld world;
  build_field(world);
  CharacterCapsule c(world, player(), {14.0f, 0.02f, -46.0f});
  const Vec3 step = Vec3{5.6f, -6.0f, 5.6f} * 0.02f;
  auto one = [&] {
    const MoveResult r = c.move(step);
    if (c.position().z > -10.0f) c.set_position({14.0f, 0.02f, -46.0f});
    return r;
  };
  for (int k = 0; k < 2000; ++k) benchmark::DoNotOptimize(one());
  AllocationWatch watch;
  for (auto _ : state) benchmark::DoNotOptimize(one());
  watch.report(state);
}
BENCHMARK(BM_CharacterMoveSliding);

// The melee weapon's sweep: 4 attack points, each a 0.3 m sphere cast along its last step's path
// (about 0.15 m), among 100 colliders crowded around the weapon; hits into a 32-slot buffer.
void BM_MeleeSweep4Points(benchmark::State& state) {
  install_physics_allocation_counter();
  PhysicsWorld world;
  world.add(box_at({0, -0.5f, 0}, {20, 0.5f, 20}));
  for (int i = 0; i < 99; ++i) {
    ColliderDesc d;
    d.shape = ColliderShape::capsule(0.3f, 1.8f);
    d.position = {static_cast<float>(i % 10) - 4.5f, 0.9f, static_cast<float>(i / 10) - 4.5f};
    world.add(d);
  }
  std::array<CastHit, 32> hits{};
  const std::array<Vec3, 4> points = {Vec3{0, 1.2f, 0}, Vec3{0.2f, 1.1f, 0.3f},
                                      Vec3{0.4f, 1.0f, 0.6f}, Vec3{0.6f, 0.9f, 0.9f}};
  const Vec3 motion = Vec3{0.1f, 0.0f, 0.11f};
  auto sweep = [&] {
    int total = 0;
    for (const Vec3& p : points)
      total += world.sphere_cast(p, 0.3f, motion, glm::length(motion), hits, kDefaultRayMask,
                                 TriggerQuery::kIgnore);
    return total;
  };
  for (int k = 0; k < 1000; ++k) benchmark::DoNotOptimize(sweep());
  AllocationWatch watch;
  int found = 0;
  for (auto _ : state) found += sweep();
  watch.report(state);
  state.counters["hits_per_sweep"] =
      static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MeleeSweep4Points);

// The enemy search's box, 3 x 1 x 2 half extents, turned, on the field just above the floor, as
// the motor would place it in front of a standing character.
void BM_BoxOverlap(benchmark::State& state) {
  install_physics_allocation_counter();
  PhysicsWorld world;
  build_field(world);
  std::array<OverlapHit, 8> hits{};
  const Quat turn = angle_axis(30.0f, kUp);
  for (int k = 0; k < 1000; ++k)
    benchmark::DoNotOptimize(world.overlap_box({0, 1.02f, -30}, {3, 1, 2}, turn, hits));
  AllocationWatch watch;
  for (auto _ : state)
    benchmark::DoNotOptimize(world.overlap_box({0, 1.02f, -30}, {3, 1, 2}, turn, hits));
  watch.report(state);
}
BENCHMARK(BM_BoxOverlap);

// The per-step trigger update on the field with a character running through the finish line.
void BM_TriggerUpdate(benchmark::State& state) {
  install_physics_allocation_counter();
  PhysicsWorld world;
  build_field(world);
  CharacterCapsule c(world, player(), {0.3f, 0.02f, 40.0f});
  float z = 40.0f;
  auto one = [&] {
    z = z > 47.0f ? 40.0f : z + 0.16f;
    c.set_position({0.3f, 0.02f, z});
    world.update_triggers();
    return world.trigger_events().size();
  };
  for (int k = 0; k < 1000; ++k) benchmark::DoNotOptimize(one());
  AllocationWatch watch;
  for (auto _ : state) benchmark::DoNotOptimize(one());
  watch.report(state);
}
BENCHMARK(BM_TriggerUpdate);

// Runs its object's character controller round a lap like the motor: 8 units/s, pressed down.
class Lapper : public Component {
 public:
  void fixed_step() override {
    auto* cc = object().get_component<CharacterController>();
    heading_ += 20.0f * engine().delta_time();
    const Vec3 v{8.0f * std::sin(heading_ * kDegToRad), -6.0f,
                 8.0f * std::cos(heading_ * kDegToRad)};
    cc->move(v * engine().delta_time());
  }

 private:
  float heading_ = 0.0f;
};

// One engine frame of 0.02 s (one fixed step) in a scene of 100 box colliders (a floor, walls,
// crates), a trigger and a character running laps through it: the physics service's sync of every
// collider, the move, the trigger update and delivery, with the engine's own frame around them.
void BM_PhysicsServiceFrame(benchmark::State& state) {
  install_physics_allocation_counter();
  EngineConfig config;
  Engine engine(config);
  engine.add_system<PhysicsSystem>();
  register_physics_components(engine.registry());
  GameObject& floor = engine.create_object("Floor");
  floor.set_position({0, -0.5f, 0});
  engine.add_component<BoxCollider>(floor).size = {100, 1, 100};
  for (int i = 0; i < 98; ++i) {
    GameObject& crate = engine.create_object("Crate");
    crate.set_position({static_cast<float>(i % 14) * 6.0f - 39.0f, 0.5f,
                        static_cast<float>(i / 14) * 10.0f - 35.0f});
    crate.set_rotation(angle_axis(static_cast<float>(i) * 13.0f, kUp));
    engine.add_component<BoxCollider>(crate);
  }
  GameObject& line = engine.create_object("Line");
  line.set_position({0, 1, 20});
  auto& trigger = engine.add_component<BoxCollider>(line);
  trigger.size = {100, 2, 1};
  trigger.is_trigger = true;
  GameObject& runner = engine.create_object("Runner");
  runner.set_position({0, 0.02f, 0});
  auto& cc = engine.add_component<CharacterController>(runner);
  cc.radius = 0.3f;
  cc.height = 1.8f;
  cc.center = {0, 0.9f, 0};
  cc.skin_width = 0.02f;
  engine.add_component<Lapper>(runner);
  for (int k = 0; k < 2000; ++k) engine.frame(0.02f);
  AllocationWatch watch;
  for (auto _ : state) engine.frame(0.02f);
  watch.report(state);
}
BENCHMARK(BM_PhysicsServiceFrame);

}  // namespace
}  // namespace rl

BENCHMARK_MAIN();
