// Runs that travel: how long a level run's link is (the goal: under 2,000 characters for a 45-s
// run), how long it takes to write and read, and what the ghost of a best run costs a frame.
//
// The runs measured: the autoplay player's won Game1 (the real game, recorded as the windowed
// front end records a player), and 45 s of a player on a 60 Hz display (a phone's browser: frame
// times jittering by up to 2 ms through the frame clock) running as the level asks (stick pushed,
// let go for each watch, a few jumps): by keyboard, and by a thumb on the touch stick (a 60-pixel
// stick read at a pixel ratio of 3) held steady or trembling by 0.3 or 0.6 pixels a frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "alloc_counter.hpp"
#include "app/autoplay.hpp"
#include "app/frame_clock.hpp"
#include "app/ghost.hpp"
#include "app/level_runs.hpp"
#include "app/run_codec.hpp"
#include "app/run_link.hpp"
#include "app/setup/setup.hpp"
#include "platform/assets.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_service.hpp"
#include "platform/render/pose_blend.hpp"

namespace rl {
namespace {

std::filesystem::path assets_root() {
  return std::filesystem::path(REDLIGHT_SOURCE_DIR) / "assets";
}

const AssetStore& assets() {
  static const AssetStore store(assets_root());
  return store;
}

EngineConfig config() {
  EngineConfig c;
  c.assets_root = assets_root();
  return c;
}

// Game1 won by the autoplay player at 60 frames a second.
const InputRecording& autoplay_game1() {
  static const InputRecording run = [] {
    Engine engine(config());
    install_game(engine);
    engine.load_scene_list("scenes/scenes.json");
    engine.load_scene_now("Game1");
    LevelRuns runs(engine, RecordingHeader{});
    std::FILE* quiet = std::fopen("/dev/null", "w");
    InputRecording won;
    {
      Autoplay autoplay(engine, quiet);
      auto* input = engine.system<InputService>();
      for (int f = 0; f < 60 * 60 && won.deltas.empty(); ++f) {
        runs.begin_frame(input);
        autoplay.before_frame();
        runs.frame(1.0f / 60.0f, input);
        engine.frame(1.0f / 60.0f);
        autoplay.after_frame();
        runs.after_frame();
        if (auto w = runs.take_won()) won = std::move(*w);
      }
    }
    std::fclose(quiet);
    return won;
  }();
  return run;
}

enum class Player { keyboard, steady_thumb, thumb_03, thumb_06 };

// 45 s of a player as the windowed front end records one: the frame clock's deltas, the input
// library's values as the front end reports them.
InputRecording simulated_run(Player player) {
  Engine engine(config());  // only for its input library
  InputService& input = engine.add_system<InputService>(engine);
  RecordingHeader header;
  header.scene = "Game1";
  header.start = SceneStart{.frame = 1201,
                            .in_frame = true,
                            .time = 20.016666,
                            .app_time = 25.1,
                            .accumulator = 0.0066666,
                            .random = {1, 2, 3, 4}};
  header.time_left = 5.25f;
  header.game = autoplay_game1().header.game;
  InputRecorder recorder(header, std::nullopt);
  FrameClock clock;
  std::mt19937 dice(5);
  std::uniform_real_distribution<double> jitter(-0.002, 0.002);
  std::normal_distribution<float> tremor(0.0f, player == Player::thumb_06 ? 0.6f : 0.3f);
  SteadyStick stick;
  const double stick_radius = 60.0, pixel = 1.0 / 3.0;  // CSS pixels; one device pixel
  double wall = 0.0, last = 0.0, t = 0.0;
  float heading = 0.0f;  // radians off straight ahead, drifting as the thumb does
  for (int f = 1; t < 45.0; ++f) {
    const double start = f / 60.0 + jitter(dice);
    const float dt = clock.step(start - last);
    last = start;
    wall = start;
    t += dt;
    // Let go for each watch (the robot turns at 10, 20 and 33 s), push again after it.
    const bool still = (t > 9.3 && t < 13.2) || (t > 19.3 && t < 23.2) || (t > 32.3 && t < 36.2);
    const bool jump = std::fmod(t, 7.0) < 0.25;
    input.set_action2(
        player == Player::keyboard ? InputDeviceKind::physical : InputDeviceKind::touch, jump);
    if (player == Player::keyboard) {
      input.set_active_device(InputDeviceKind::physical);
      const bool side = std::fmod(t, 5.0) < 0.4;  // a tap on D now and then
      const Vec2 keys = still ? Vec2(0.0f) : Vec2(side ? 1.0f : 0.0f, 1.0f);
      input.set_left_stick(InputDeviceKind::physical,
                           stick.report(glm::length(keys) > 1.0f ? glm::normalize(keys) : keys));
    } else {
      heading += 0.004f * std::sin(static_cast<float>(t) * 0.7f);
      Vec2 finger{0.0f};
      if (!still) {
        finger =
            Vec2(std::sin(heading), -std::cos(heading)) * static_cast<float>(0.9 * stick_radius);
        if (player != Player::steady_thumb) finger += Vec2(tremor(dice), tremor(dice));
        // Touch positions come in device pixels.
        finger = glm::round(finger / static_cast<float>(pixel)) * static_cast<float>(pixel);
      }
      const Vec2 d = finger / static_cast<float>(stick_radius);
      input.set_left_stick(InputDeviceKind::touch,
                           still ? stick.report(Vec2(0.0f))
                                 : stick.report(InputService::apply_dead_zone({d.x, -d.y})));
    }
    recorder.frame(dt, &input);
  }
  (void)wall;
  return recorder.recording();
}

const InputRecording& run_of(std::int64_t arg) {
  static const InputRecording runs[] = {
      autoplay_game1(), simulated_run(Player::keyboard), simulated_run(Player::steady_thumb),
      simulated_run(Player::thumb_03), simulated_run(Player::thumb_06)};
  return runs[arg];
}

const char* const kRunNames[] = {"autoplay Game1", "keyboard 45 s", "steady thumb 45 s",
                                 "thumb trembling 0.3 px, 45 s", "thumb trembling 0.6 px, 45 s"};

void link_counters(benchmark::State& state, const InputRecording& run) {
  double seconds = 0.0;
  for (float d : run.deltas) seconds += d;
  state.counters["chars"] =
      static_cast<double>(run_link("", run, assets()).size() - 1);  // after '#'
  state.counters["seconds"] = seconds;
  state.counters["entries"] = static_cast<double>(run.entries.size());
  state.SetLabel(kRunNames[state.range(0)]);
}

void BM_RunLinkWrite(benchmark::State& state) {
  const InputRecording& run = run_of(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(run_link("", run, assets()));
  link_counters(state, run);
}
BENCHMARK(BM_RunLinkWrite)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_RunLinkRead(benchmark::State& state) {
  const InputRecording& run = run_of(state.range(0));
  const std::string link = run_link("", run, assets());
  for (auto _ : state) benchmark::DoNotOptimize(parse_run_link(link, assets()));
  link_counters(state, run);
}
BENCHMARK(BM_RunLinkRead)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// One live frame of Game1 (the player standing), alone (/0) and with the ghost of the autoplay's
// run beside it (/1), over the whole run: the ghost's cost is the difference.
void BM_LevelFrameWithGhost(benchmark::State& state) {
  const InputRecording& run = autoplay_game1();
  Engine live(config());
  install_game(live);
  live.add_system<PoseBlend>();
  live.load_scene_list("scenes/scenes.json");
  live.load_scene_now("Game1");
  std::unique_ptr<Ghost> ghost;
  if (state.range(0) == 1) ghost = std::make_unique<Ghost>(run, assets_root());
  // The first seconds warm both up (copies, pools, the crowd's first paths).
  for (int i = 0; i < 120; ++i) {
    live.frame(1.0f / 60.0f);
    if (ghost) ghost->follow(live.scene_time());
  }
  const std::uint64_t allocs = bench::allocations();
  for (auto _ : state) {
    live.frame(1.0f / 60.0f);
    if (ghost) {
      ghost->follow(live.scene_time());
      benchmark::DoNotOptimize(ghost->drawn(live.scene_time()));
    }
  }
  state.counters["allocs"] =
      static_cast<double>(bench::allocations() - allocs) / static_cast<double>(state.iterations());
}
// Iterations fixed to what is left of the run after the warm-up, so every frame has a ghost.
BENCHMARK(BM_LevelFrameWithGhost)->Arg(0)->Arg(1)->Iterations(2200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rl

BENCHMARK_MAIN();
