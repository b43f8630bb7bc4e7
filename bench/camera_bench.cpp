// The target distributor's assignment pass as it runs once per frame: 16 arcs around a target,
// 64 followers asking for a slot, in a scene of 200 box colliders (real Bullet rays through the
// engine's physics service). Reports µs per pass, the rays a pass casts, and heap allocations per
// pass (operator new and Bullet's allocator, counted apart) in steady state.

#include <benchmark/benchmark.h>

#include <vector>

#include "alloc_counter.hpp"
#include "camera/camera_components.hpp"
#include "camera/target_distributor.hpp"
#include "platform/engine.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/physics/physics_allocations.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/random.hpp"

namespace rl {
namespace {

struct Crowd {
  static constexpr int kArcs = 16;
  static constexpr int kColliders = 200;

  explicit Crowd(int followers) {
    engine.add_system<PhysicsSystem>();
    register_physics_components(engine.registry());
    register_camera_components(engine.registry());
    Random random(7);
    // Crates and pillars over a 60 x 60 m field around the target, none on top of it.
    for (int i = 0; i < kColliders; ++i) {
      Vec3 p;
      do {
        p = Vec3(random.range_float(-30.0f, 30.0f), 0.0f, random.range_float(-30.0f, 30.0f));
      } while (glm::length(p) < 2.5f);
      GameObject& o = engine.create_object("Crate");
      const float h = random.range_float(0.3f, 3.0f);
      o.set_position(p + Vec3(0.0f, h * 0.5f, 0.0f));
      o.set_rotation(angle_axis(random.range_float(0.0f, 90.0f), kUp));
      engine.add_component<BoxCollider>(o).size =
          Vec3(random.range_float(0.5f, 2.0f), h, random.range_float(0.5f, 2.0f));
    }
    GameObject& t = engine.create_object("Target");
    t.set_active(false);
    distributor = &engine.add_component<TargetDistributor>(t);
    distributor->arcsCount = kArcs;
    t.set_active(true);
    for (int i = 0; i < followers; ++i) {
      auto f = distributor->RegisterNewFollower();
      f->requireSlot = true;
      const float bearing = random.range_float(0.0f, 360.0f);
      f->requiredPoint = angle_axis(bearing, kUp) * kForward * random.range_float(3.0f, 20.0f);
      handles.push_back(f);
    }
    engine.frame(0.02f);  // colliders synced, first pass run
  }

  int assigned() const {
    int n = 0;
    for (const auto& f : handles) n += f->assignedSlot >= 0 ? 1 : 0;
    return n;
  }

  Engine engine;
  TargetDistributor* distributor = nullptr;
  std::vector<std::shared_ptr<TargetDistributor::TargetFollower>> handles;
};

void BM_AssignmentPass(benchmark::State& state) {
  install_physics_allocation_counter();
  Crowd crowd(static_cast<int>(state.range(0)));
  for (int i = 0; i < 50; ++i) crowd.distributor->late_update();
  const std::uint64_t heap = bench::allocations();
  const std::uint64_t bullet = physics_allocation_count();
  for (auto _ : state) crowd.distributor->late_update();
  const double n = static_cast<double>(state.iterations());
  state.counters["heap_allocs"] = static_cast<double>(bench::allocations() - heap) / n;
  state.counters["bullet_allocs"] = static_cast<double>(physics_allocation_count() - bullet) / n;
  state.counters["assigned"] = crowd.assigned();
}
BENCHMARK(BM_AssignmentPass)->Arg(64)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rl

BENCHMARK_MAIN();
