// The navigation service's costs: building (or loading) the nav mesh of the largest level when
// its scene loads, and one frame of the crowd with 10, 100 and 1,000 runners.
//
// The crowd frame is a level in miniature, 30 s of 60 frames a second (one benchmark run): the
// runners stand packed in lanes behind the start line of a 30 x 120 field with ten obstacles in
// their way, and run 75 units up the field; every runner is asked for its destination every frame
// (as the runner scripts do) and stopped for the two three-second watches at 10 s and 20 s; a
// tenth of them fall (speed 0) at each watch and lie in the way of the rest. BM_CrowdFrame drives
// the crowd bare; BM_EngineCrowdFrame runs the same through the engine (a component per runner
// making the calls in its update, NavAgent components, the navigation service moving objects).
// Counters give the heap allocations per frame, operator new and Recast/Detour's own allocator
// counted apart.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "alloc_counter.hpp"
#include "platform/engine.hpp"
#include "platform/navigation/nav_agent.hpp"
#include "platform/navigation/nav_allocations.hpp"
#include "platform/navigation/nav_crowd.hpp"
#include "platform/navigation/nav_mesh.hpp"
#include "platform/navigation/nav_obstacle.hpp"
#include "platform/navigation/nav_surface.hpp"
#include "platform/navigation/navigation_system.hpp"

namespace rl {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kFramesPerRun = 1800;

// The least of the repetitions: the machine is shared, and the work is the same every time.
double least(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

// A field `width` x `length` with `obstacles` boxes of 2-4 by 2 units, turned every which way,
// spread over its middle.
NavGeometry field(float width, float length, int obstacles) {
  NavGeometry g;
  g.add_box_top({0, -0.5f, length / 2}, {width / 2, 0.5f, length / 2}, {1, 0, 0, 0});
  for (int i = 0; i < obstacles; ++i) {
    const float x = static_cast<float>((i * 7) % 5 - 2) * width / 6;
    const float z = 0.375f * length + static_cast<float>(i) * length / 24;
    g.obstacles.push_back({{x, 1, z},
                           {1.0f + static_cast<float>(i % 3) * 0.5f, 1, 1},
                           angle_axis(static_cast<float>(i) * 17.0f, kUp)});
  }
  return g;
}

// The largest level's floor (30 x 278, that of Game1) with ten obstacles; range(0) is the length.
void BM_NavMeshBuild(benchmark::State& state) {
  const NavGeometry g = field(30, static_cast<float>(state.range(0)), 10);
  int polygons = 0;
  for (auto _ : state) {
    NavMesh mesh = NavMesh::build(g);
    polygons = mesh.polygon_count();
    benchmark::DoNotOptimize(polygons);
  }
  state.counters["polygons"] = polygons;
}
BENCHMARK(BM_NavMeshBuild)->Arg(120)->Arg(278)->Unit(benchmark::kMillisecond);

// The same mesh baked to bytes and loaded back, as a build step's asset file would be.
void BM_NavMeshLoad(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = NavMesh::build(field(30, 278, 10)).serialize();
  for (auto _ : state) {
    NavMesh mesh = NavMesh::deserialize(bytes);
    benchmark::DoNotOptimize(mesh.polygon_count());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_NavMeshLoad)->Unit(benchmark::kMicrosecond);

// The watches and falls of the miniature level, by frame.
bool in_watch(int frame) {
  const float t = static_cast<float>(frame) * kDt;
  return (t >= 10 && t < 13) || (t >= 20 && t < 23);
}
bool falls_now(int frame, int runner) {
  return (frame == 600 && runner % 10 == 3) || (frame == 1200 && runner % 10 == 7);
}
Vec3 start_of(int runner) {
  return {-12.0f + static_cast<float>(runner % 25), 0, 1.5f + static_cast<float>(runner / 25)};
}

void run_crowd(benchmark::State& state, NavAvoidance avoidance) {
  install_navigation_allocation_counter();
  const int count = static_cast<int>(state.range(0));
  const NavMesh mesh = NavMesh::build(field(30, 120, 10));
  NavCrowdSettings settings;
  settings.max_agents = count;
  settings.avoidance = avoidance;
  NavCrowd crowd(mesh, settings);
  NavAgentParams params;
  params.radius = 0.4f;
  params.stopping_distance = 0.3f;
  std::vector<NavAgentId> ids;
  std::vector<Vec3> goals;
  for (int i = 0; i < count; ++i) {
    ids.push_back(*crowd.add_agent(start_of(i), params));
    goals.push_back(start_of(i) + Vec3{0, 0, 75});
  }
  int frame = 0;
  const std::uint64_t news = bench::allocations();
  const std::uint64_t navs = navigation_allocation_count();
  for (auto _ : state) {
    const bool watch = in_watch(frame);
    for (int i = 0; i < count; ++i) {
      crowd.set_destination(ids[i], goals[i]);
      crowd.set_stopped(ids[i], watch);
      if (falls_now(frame, i)) crowd.set_speed(ids[i], 0);
    }
    crowd.update(kDt);
    ++frame;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::allocations() - news) / static_cast<double>(frame);
  state.counters["nav_allocs_per_frame"] =
      static_cast<double>(navigation_allocation_count() - navs) / static_cast<double>(frame);
  // How well the pack flowed: runners still on their feet that got to their goal in the 30 s.
  int home = 0;
  for (const NavAgentId id : ids) {
    if (crowd.speed(id) > 0 && !crowd.has_destination(id)) ++home;
  }
  state.counters["home"] = home;
}

// The crowd as the game sets it up (no velocity sampling but for agents that got stuck).
void BM_CrowdFrame(benchmark::State& state) {
  run_crowd(state, NavAvoidance::none);
}
BENCHMARK(BM_CrowdFrame)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(kFramesPerRun)
    ->Repetitions(3)
    ->ComputeStatistics("min", least)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// One runner of the miniature level, as a component: what BM_CrowdFrame does for it by hand.
class BenchRunner : public Component {
 public:
  int index = 0;
  Vec3 goal{0.0f};
  void update() override {
    NavAgent* agent = object().get_component<NavAgent>();
    agent->set_destination(goal);
    agent->set_stopped(in_watch(frame_));
    if (falls_now(frame_, index)) agent->set_speed(0);
    ++frame_;
  }

 private:
  int frame_ = 0;
};

void BM_EngineCrowdFrame(benchmark::State& state) {
  install_navigation_allocation_counter();
  const int count = static_cast<int>(state.range(0));
  Engine engine;
  engine.add_system<NavigationSystem>();
  register_navigation_components(engine.registry());
  engine.registry().add<BenchRunner>("BenchRunner");
  const NavGeometry g = field(30, 120, 10);
  GameObject& floor = engine.create_object("Floor");
  floor.set_position({0, -0.5f, 60});
  engine.add_component<NavSurface>(floor).size = {30, 1, 120};
  for (const NavObstacleBox& b : g.obstacles) {
    GameObject& o = engine.create_object("Obstacle");
    o.set_pose(b.center, b.rotation);
    engine.add_component<NavObstacle>(o).size = 2.0f * b.half_extents;
  }
  for (int i = 0; i < count; ++i) {
    GameObject& o = engine.create_object("Runner");
    o.set_position(start_of(i));
    NavAgent& a = engine.add_component<NavAgent>(o);
    a.radius = 0.4f;
    a.stopping_distance = 0.3f;
    BenchRunner& r = engine.add_component<BenchRunner>(o);
    r.index = i;
    r.goal = start_of(i) + Vec3{0, 0, 75};
  }
  engine.frame(0.0f);  // starts the components and builds the mesh
  int frame = 0;
  const std::uint64_t news = bench::allocations();
  const std::uint64_t navs = navigation_allocation_count();
  for (auto _ : state) {
    engine.frame(kDt);
    ++frame;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::allocations() - news) / static_cast<double>(frame);
  state.counters["nav_allocs_per_frame"] =
      static_cast<double>(navigation_allocation_count() - navs) / static_cast<double>(frame);
}
BENCHMARK(BM_EngineCrowdFrame)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(kFramesPerRun)
    ->Repetitions(3)
    ->ComputeStatistics("min", least)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The same 1,000 runners with avoidance on for all, at each quality: what the choice weighed.
void BM_CrowdFrameAvoidance(benchmark::State& state) {
  run_crowd(state, static_cast<NavAvoidance>(state.range(1)));
}
BENCHMARK(BM_CrowdFrameAvoidance)
    ->Args({1000, static_cast<int>(NavAvoidance::low)})
    ->Args({1000, static_cast<int>(NavAvoidance::medium)})
    ->Args({1000, static_cast<int>(NavAvoidance::high)})
    ->ArgNames({"agents", "quality"})
    ->Iterations(kFramesPerRun)
    ->Repetitions(3)
    ->ComputeStatistics("min", least)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rl

BENCHMARK_MAIN();
