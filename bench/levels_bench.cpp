// A whole level simulated headless: "Game1", 50 s of game time at 60 frames per second, trace off,
// from the scene's load to the end of its countdown, in an engine that has played it before. The
// player runs down the field while the robot rests, stands still through every watch, stops short
// of the red line and is caught by the time-out in the last second (one blood copy per frame of
// it). Reports the cost per frame and per level, and heap allocations per frame after the first
// second, counted apart for frames that spawn a blood copy (operator new and Bullet's own
// allocator).
//
// BM_LevelFilesRead reads the level files the game ships into a catalogue (what install_game does
// first); BM_InstallGame is the whole install of the game into a new engine, the level kinds
// registered from that catalogue; BM_Game1Load loads the "Game1" scene into an installed engine
// (objects, components, the navigation mesh built from its floor).

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <string>

#include "alloc_counter.hpp"
#include "app/setup/setup.hpp"
#include "levels/countdown.hpp"
#include "levels/level_catalogue.hpp"
#include "levels/player_level.hpp"
#include "platform/assets.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_service.hpp"
#include "platform/navigation/navigation_system.hpp"
#include "platform/physics/physics_allocations.hpp"

namespace rl {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kFrames = 3000;  // 50 s
constexpr int kFirstSecond = 60;

EngineConfig game_config() {
  EngineConfig c;
  c.assets_root = std::string(REDLIGHT_SOURCE_DIR) + "/assets";
  return c;
}

bool watch_near(const LevelRow& row, float c) {
  for (const Watch& w : row.watches)
    if (w.watch.lo <= c && c <= w.watch.hi + 0.5f) return true;
  return false;
}

struct LevelRun {
  double frame_seconds = 0.0;                                        // the 3000 frames
  std::uint64_t quiet_frames = 0, quiet_heap = 0, quiet_bullet = 0;  // after 1 s, no spawn
  std::uint64_t spawn_frames = 0, spawn_heap = 0, spawn_bullet = 0;  // after 1 s, a spawn
};

LevelRun play_game1(Engine& engine) {
  engine.load_scene_now("Game1");
  InputService& input = *engine.system<InputService>();
  input.set_active_device(InputDeviceKind::touch);
  const GameObject* line = engine.find_with_tag("LigneRed");
  const float stop_z = line->position().z - 12.0f;

  const LevelRow& row = *level_catalogue(engine).of_scene("Game1");
  LevelRun run;
  std::size_t objects = engine.scene()->objects().size();
  for (int i = 0; i < kFrames; ++i) {
    const auto* player = engine.find_first<PlayerLevel>();
    const float c = player && player->started() ? player->countdown() : 50.0f;
    const bool go =
        player && c > 1.0f && !watch_near(row, c) && player->object().position().z < stop_z;
    input.set_left_stick(InputDeviceKind::touch, go ? Vec2{0.0f, 1.0f} : Vec2{0.0f, 0.0f});

    const std::uint64_t heap = bench::allocations();
    const std::uint64_t bullet = physics_allocation_count();
    const auto t0 = std::chrono::steady_clock::now();
    engine.frame(kDt);
    run.frame_seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::uint64_t dh = bench::allocations() - heap;
    const std::uint64_t db = physics_allocation_count() - bullet;
    const std::size_t now = engine.scene()->objects().size();
    const bool spawned = now > objects;
    objects = now;
    if (i < kFirstSecond) continue;
    if (spawned) {
      ++run.spawn_frames;
      run.spawn_heap += dh;
      run.spawn_bullet += db;
    } else {
      ++run.quiet_frames;
      run.quiet_heap += dh;
      run.quiet_bullet += db;
    }
  }
  return run;
}

void BM_Game1WholeLevel(benchmark::State& state) {
  install_physics_allocation_counter();
  Engine engine(game_config());
  install_game(engine);
  engine.load_scene_list("scenes/scenes.json");
  // The engine's first level grows its containers once (the delayed-call queue reaches about 200
  // calls in the first watch); the game keeps one engine, so later levels are measured.
  const LevelRun first = play_game1(engine);
  LevelRun total;
  for (auto _ : state) {
    const LevelRun r = play_game1(engine);
    state.SetIterationTime(r.frame_seconds);
    total.frame_seconds += r.frame_seconds;
    total.quiet_frames += r.quiet_frames;
    total.quiet_heap += r.quiet_heap;
    total.quiet_bullet += r.quiet_bullet;
    total.spawn_frames += r.spawn_frames;
    total.spawn_heap += r.spawn_heap;
    total.spawn_bullet += r.spawn_bullet;
  }
  const double levels = static_cast<double>(state.iterations());
  state.counters["us_per_frame"] = total.frame_seconds * 1e6 / (levels * kFrames);
  state.counters["ms_per_level"] = total.frame_seconds * 1e3 / levels;
  auto per = [](std::uint64_t n, std::uint64_t frames) {
    return frames ? static_cast<double>(n) / static_cast<double>(frames) : 0.0;
  };
  state.counters["heap_allocs_per_frame"] = per(total.quiet_heap, total.quiet_frames);
  state.counters["bullet_allocs_per_frame"] = per(total.quiet_bullet, total.quiet_frames);
  state.counters["spawn_frames"] = static_cast<double>(total.spawn_frames) / levels;
  state.counters["heap_allocs_per_spawn_frame"] = per(total.spawn_heap, total.spawn_frames);
  state.counters["bullet_allocs_per_spawn_frame"] = per(total.spawn_bullet, total.spawn_frames);
  state.counters["first_level_heap_allocs"] = static_cast<double>(first.quiet_heap);
  state.counters["first_level_bullet_allocs"] = static_cast<double>(first.quiet_bullet);
}
BENCHMARK(BM_Game1WholeLevel)->UseManualTime()->Unit(benchmark::kMillisecond);

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// From the menu to Game1's first frame, headless: the menu's frame that ends with the load
// (Start's press waits out its advert first; that wait is left out), the load (the old scene
// unloaded, the new one built, woken and enabled, its navigation mesh read from its baked file or,
// with baked:0, built) and Game1's first frame. CPU time of this thread. first:1 is the run's
// first visit of Game1 (a fresh engine: its templates, controllers and clips read and parsed);
// first:0 a later one (a retry, the autoplay's second game).
void BM_Game1FromTheMenu(benchmark::State& state) {
  const bool baked = state.range(0) != 0, first = state.range(1) != 0;
  std::unique_ptr<Engine> engine;
  bool was_baked = false;
  for (auto _ : state) {
    state.PauseTiming();
    if (first || !engine) {
      engine = std::make_unique<Engine>(game_config());
      install_game(*engine);
      engine->system<NavigationSystem>()->use_baked_meshes(baked);
      engine->load_scene_list("scenes/scenes.json");
    }
    engine->load_scene_now("Menu");
    for (int i = 0; i < 30; ++i) engine->frame(kDt);
    state.ResumeTiming();
    const double t0 = thread_cpu_seconds();
    engine->load_scene("Game1");
    engine->frame(kDt);  // the menu's last frame, then the load
    engine->frame(kDt);  // Game1's first frame
    state.SetIterationTime(thread_cpu_seconds() - t0);
    was_baked = engine->system<NavigationSystem>()->mesh_was_baked();
  }
  state.counters["baked"] = was_baked;
}
BENCHMARK(BM_Game1FromTheMenu)
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->ArgNames({"baked", "first"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LevelFilesRead(benchmark::State& state) {
  const AssetStore assets(game_config().assets_root);
  for (auto _ : state) benchmark::DoNotOptimize(LevelCatalogue::load(assets));
}
BENCHMARK(BM_LevelFilesRead)->Unit(benchmark::kMicrosecond);

void BM_InstallGame(benchmark::State& state) {
  for (auto _ : state) {
    Engine engine(game_config());
    install_game(engine);
    benchmark::DoNotOptimize(engine.registry().size());
  }
}
BENCHMARK(BM_InstallGame)->Unit(benchmark::kMicrosecond);

void BM_Game1Load(benchmark::State& state) {
  Engine engine(game_config());
  install_game(engine);
  engine.load_scene_list("scenes/scenes.json");
  for (auto _ : state) engine.load_scene_now("Game1");
}
BENCHMARK(BM_Game1Load)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rl

BENCHMARK_MAIN();
