// The crowd at scale: what a level costs as its runners go from 100 to 10,000.
//
// BM_Crowd plays Game1 as its scene file has it (the player, the level rules, the robot, the
// camera rig, the look) with its five contestants replaced by N runners (the four runner classes
// of the level by turns, the game's contestant template) in rows of 100 at 1.5 units behind the
// player, on a floor widened to 160 x 580 units with the finish line and the runners' targets
// 400 units up the field. It plays the first 12 s of the level, trace off, the player standing:
// the runners stand, run, stop for the first watch, and a quarter of them (Anim1G1) fall at its
// start, each spraying a blood copy every frame for a second (the copies live 1.5 s). "draw"
// also builds every frame's draw list as the windowed front end does (its pose blend installed).
//
// Frames are timed in CPU time of the benchmark's thread, so that a machine shared with other
// work slows the figures little (its waits for a core are left out; its caches still suffer).
//
// Counters: milliseconds per frame over every frame after the first second ("all"), over the
// quiet ones among them (no blood copy spawned or removed, nor one spawned the frame before: its
// components join the frame lists at the next frame's start) and over the blood frames alone;
// the slowest frame; microseconds per runner; heap allocations per quiet frame and per frame of
// all (blood frames included: a spawned copy allocates nothing once the first copies have gone).
//
// BM_PlainLoop is the yardstick measured in the same run: 1,000 countdowns each tested against
// four inclusive windows in a plain loop over structs (the engine benchmark's plain loop), in ns
// per countdown, so figures taken under different loads compare.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "alloc_counter.hpp"
#include "app/setup/setup.hpp"
#include "app/windowed/render/draw_list.hpp"
#include "app/windowed/render/scene_view.hpp"
#include "platform/engine.hpp"
#include "platform/render/pose_blend.hpp"

namespace rl {
namespace {

using json = nlohmann::json;

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

constexpr float kDt = 1.0f / 60.0f;
constexpr int kFrames = 12 * 60;
constexpr int kFirstSecond = 60;
constexpr int kAbreast = 100;
constexpr float kSpacing = 1.5f;
constexpr float kFieldWidth = 160.0f, kFieldLength = 580.0f;
constexpr float kFieldBack = -160.0f;  // the floor's near end, behind the last row at 10,000
constexpr float kLineZ = 400.0f;

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

json vec3(float x, float y, float z) {
  return json::array({x, y, z});
}

// Game1's scene file with the crowd in place of its contestants, on the wide field.
json crowd_scene(int runners) {
  const std::string root = std::string(REDLIGHT_SOURCE_DIR) + "/assets/";
  json scene = json::parse(read_file(root + "scenes/Game1.json"));
  const float centre_z = kFieldBack + kFieldLength * 0.5f;
  json objects = json::array();
  for (json& o : scene["objects"]) {
    const std::string id = o.value("id", "");
    if (o.value("template", "") == "templates/contestant.json") continue;
    if (id == "floor") {
      o["position"] = vec3(0.0f, -0.5f, centre_z);
      for (json& c : o["components"]) c["fields"]["size"] = vec3(kFieldWidth, 1.0f, kFieldLength);
    } else if (id == "finish_line") {
      o["position"] = vec3(0.0f, 0.0f, kLineZ);
      for (json& c : o["components"]) {
        json& size = c["fields"]["size"];
        size[0] = kFieldWidth;
      }
    } else if (id == "robot") {
      o["position"] = vec3(0.0f, 0.0f, kLineZ + 10.0f);
    } else if (id.rfind("target_", 0) == 0) {
      const float x = o["position"][0].get<float>();
      o["position"] = vec3(x * 10.0f, 0.0f, kLineZ + 4.0f);
    }
    objects.push_back(o);
  }
  const char* classes[] = {"Anim1G1", "Anim2G1", "Anim3G1", "Anim4G1"};
  for (int i = 0; i < runners; ++i) {
    const std::string id = "runner" + std::to_string(i);
    const float x = kSpacing * (static_cast<float>(i % kAbreast) - (kAbreast - 1) * 0.5f);
    const float z = -2.0f - kSpacing * static_cast<float>(i / kAbreast);
    objects.push_back({{"id", id},
                       {"name", classes[i % 4]},
                       {"template", "templates/contestant.json"},
                       {"position", vec3(x, 0.0f, z)},
                       {"components",
                        {{{"type", classes[i % 4]},
                          {"fields",
                           {{"agent", {{"ref", id}}},
                            {"Timer", {{"ref", "clock"}}},
                            {"blood", "templates/blood.json"}}}}}}});
  }
  scene["objects"] = objects;
  return scene;
}

struct Tally {
  double all = 0.0, quiet = 0.0, blood = 0.0, slowest = 0.0;
  std::uint64_t all_frames = 0, quiet_frames = 0, blood_frames = 0, quiet_allocs = 0,
                all_allocs = 0;

  void add(double seconds, bool blood_frame, std::uint64_t allocs) {
    all += seconds;
    ++all_frames;
    all_allocs += allocs;
    slowest = std::max(slowest, seconds);
    if (blood_frame) {
      blood += seconds;
      ++blood_frames;
    } else {
      quiet += seconds;
      ++quiet_frames;
      quiet_allocs += allocs;
    }
  }
};

double per(double n, std::uint64_t d) {
  return d ? n / static_cast<double>(d) : 0.0;
}

// Args: runners, and 1 to build the draw list every frame.
void BM_Crowd(benchmark::State& state) {
  const int runners = static_cast<int>(state.range(0));
  const bool draw = state.range(1) != 0;
  EngineConfig config;
  config.assets_root = std::string(REDLIGHT_SOURCE_DIR) + "/assets";
  Engine engine(config);
  install_game(engine);
  if (draw) engine.add_system<PoseBlend>();
  engine.load_scene_list("scenes/scenes.json");
  const json scene = crowd_scene(runners);
  SceneView view;
  DrawList list;
  Tally tally;
  auto play = [&](bool counted) {
    engine.load_scene_json(scene, "Game1");
    std::size_t objects = engine.scene()->objects().size();
    bool spawned_before = false;
    for (int i = 0; i < kFrames; ++i) {
      const std::uint64_t allocs = bench::allocations();
      const double t0 = thread_cpu_seconds();
      engine.frame(kDt);
      if (draw) view.build(engine, {}, 1280, 720, list);
      const double s = thread_cpu_seconds() - t0;
      const std::uint64_t made = bench::allocations() - allocs;
      const std::size_t now = engine.scene()->objects().size();
      const bool spawned = now > objects;
      if (counted && i >= kFirstSecond) tally.add(s, now != objects || spawned_before, made);
      spawned_before = spawned;
      objects = now;
    }
    benchmark::DoNotOptimize(list.instance_count());
  };
  try {
    play(false);  // the first play grows the engine's containers
  } catch (const LoadError& e) {
    state.SkipWithError(e.what());
    return;
  }
  for (auto _ : state) {
    const double before = tally.all;
    play(true);
    state.SetIterationTime(tally.all - before);
  }
  state.counters["ms_all"] = per(tally.all * 1e3, tally.all_frames);
  state.counters["ms_quiet"] = per(tally.quiet * 1e3, tally.quiet_frames);
  state.counters["ms_blood"] = per(tally.blood * 1e3, tally.blood_frames);
  state.counters["ms_slowest"] = tally.slowest * 1e3;
  state.counters["us_per_runner_all"] = per(tally.all * 1e6, tally.all_frames) / runners;
  state.counters["us_per_runner_quiet"] = per(tally.quiet * 1e6, tally.quiet_frames) / runners;
  state.counters["allocs_per_quiet_frame"] =
      per(static_cast<double>(tally.quiet_allocs), tally.quiet_frames);
  state.counters["allocs_per_frame"] = per(static_cast<double>(tally.all_allocs), tally.all_frames);
  state.counters["blood_frames"] = per(static_cast<double>(tally.blood_frames), state.iterations());
  if (draw) state.counters["instances"] = static_cast<double>(list.instance_count());
}
BENCHMARK(BM_Crowd)
    ->ArgsProduct({{100, 1000, 5000, 10000}, {0, 1}})
    ->ArgNames({"runners", "draw"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The yardstick: a countdown tested against four inclusive windows, 1,000 of them in a plain loop.
struct Countdown {
  float value = 50.0f;
  int hits = 0;
};

void BM_PlainLoop(benchmark::State& state) {
  std::vector<Countdown> scripts(1000);
  for (std::size_t i = 0; i < scripts.size(); ++i)
    scripts[i].value = 50.0f - static_cast<float>(i % 50);
  auto in = [](float c, float lo, float hi) { return lo <= c && c <= hi; };
  for (auto _ : state) {
    for (Countdown& s : scripts) {
      const float c = s.value;
      s.hits += in(c, 39.0f, 40.0f) + in(c, 29.0f, 30.0f) + in(c, 16.0f, 17.0f) + in(c, 0.0f, 1.0f);
      s.value = c > 0.0f ? c - kDt : 50.0f;
    }
    benchmark::DoNotOptimize(scripts.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns/countdown"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1000.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoop);

}  // namespace
}  // namespace rl

BENCHMARK_MAIN();
