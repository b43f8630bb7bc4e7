// The windowed front end's CPU costs: one rendered frame of a level with all its contestants
// (simulation plus building the frame's draw list, which is all the CPU work of submission; the
// GPU's time is not counted), the sound card mixer mixing 10 ms of 16 voices (a piece of music
// among them), a frame's making of a piece of music, and the sound's work of a level frame on
// both threads. All count heap allocations in steady state. Last,
// Game1's undrawn frames through the whole front end, part by part, as the browser page runs them.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "alloc_counter.hpp"
#include "app/autoplay.hpp"
#include "app/setup/setup.hpp"
#include "app/windowed/frame_cost_log.hpp"
#include "app/windowed/render/draw_list.hpp"
#include "app/windowed/render/scene_view.hpp"
#include "app/windowed/sound/audio_feed.hpp"
#include "app/windowed/sound/audio_mixer.hpp"
#include "app/windowed/sound/sound_bank.hpp"
#include "app/windowed/sound/sound_cues.hpp"
#include "app/windowed/windowed.hpp"
#include "platform/animation/animator.hpp"
#include "platform/assets.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_service.hpp"
#include "platform/render/pose_blend.hpp"

namespace rl {
namespace {

namespace fs = std::filesystem;

// `count` contestants (26 is the most a level has: 21 runners and 5 finishers), the robot, a
// floor, a line, a clock, a panel and the field's look (sky, grass, trees along the sides), when
// the game's own level is not loadable or a larger crowd is asked for.
fs::path write_crowd_field(int count = 26) {
  const fs::path root =
      fs::temp_directory_path() / ("redlight-frontend-bench-" + std::to_string(count));
  fs::create_directories(root / "scenes");
  fs::create_directories(root / "animators");
  fs::create_directories(root / "materials");
  fs::copy_file(fs::path(REDLIGHT_SOURCE_DIR) / "assets/animators/contestant.json",
                root / "animators/contestant.json", fs::copy_options::overwrite_existing);
  fs::copy_file(fs::path(REDLIGHT_SOURCE_DIR) / "assets/animators/robot.json",
                root / "animators/robot.json", fs::copy_options::overwrite_existing);
  std::ofstream(root / "materials/grass.json") << R"({"colour": [0.5, 0.7, 0.4]})";
  std::ofstream(root / "materials/red.json") << R"({"colour": [0.9, 0.05, 0.05]})";
  std::ofstream(root / "scenes/scenes.json") << R"({"scenes": ["Crowd"]})";
  std::string objects = R"(
    {"id": "floor", "name": "Floor", "components": [{"type": "Renderer", "fields":
      {"material": "materials/grass.json", "shape": "plane", "size": [60, 1, 120]}}]},
    {"id": "line", "name": "Line", "position": [0, 0.02, 40], "components": [{"type":
      "Renderer", "fields": {"material": "materials/red.json", "shape": "box", "size": [60, 0.05, 1]}}]},
    {"id": "robot", "name": "Robot", "position": [0, 0, 50], "components": [{"type": "Animator",
      "fields": {"controller": "animators/robot.json"}}]},
    {"id": "clock", "name": "Clock", "components": [{"type": "Text", "fields": {"text": "00:50",
      "anchor": "top", "size": [300, 70]}}]},
    {"id": "panel", "name": "Panel", "components": [{"type": "Text", "fields": {"text":
      "Move only while the robot looks away", "anchor": "bottom", "size": [900, 50]}}]},
    {"id": "look", "name": "Look", "components": [{"type": "SceneLook", "fields":
      {"field": {"ref": "floor"}, "props": "trees"}}]})";
  const int across = count > 26 ? 40 : 13;
  for (int i = 0; i < count; ++i) {
    objects += ",\n    {\"id\": \"c" + std::to_string(i) + "\", \"name\": \"C" + std::to_string(i) +
               "\", \"position\": [" + std::to_string((i % across) * 28 / across - 14) + ", 0, " +
               std::to_string(i / across * 2) +
               "], \"components\": [{\"type\": \"Animator\", \"fields\": {\"controller\": "
               "\"animators/contestant.json\"}}]}";
  }
  std::ofstream(root / "scenes/Crowd.json") << "{\"objects\": [" << objects << "]}";
  return root;
}

struct Level {
  std::unique_ptr<Engine> engine;
  std::string name;
};

Level load_level(bool prefer_own = true, int crowd = 26) {
  // The game's first level when it loads (and is asked for); the crowd field otherwise.
  for (bool own : {true, false}) {
    if (own && !prefer_own) continue;
    EngineConfig config;
    if (!own) config.assets_root = write_crowd_field(crowd);
    Level l{std::make_unique<Engine>(config), own ? "Game1" : "Crowd"};
    install_game(*l.engine);
    l.engine->add_system<PoseBlend>();  // as the windowed front end draws
    try {
      l.engine->load_scene_list("scenes/scenes.json");
      l.engine->load_scene_now(l.name);
      return l;
    } catch (const std::exception&) {
    }
  }
  return {};
}

// Arg 0: the game's Game1; arg 1: the crowd field of 26 contestants; arg 2: of 1,000.
void BM_LevelFrame(benchmark::State& state) {
  Level level = load_level(state.range(0) == 0, state.range(0) == 2 ? 1000 : 26);
  if (!level.engine) {
    state.SkipWithError("no level loads");
    return;
  }
  Engine& engine = *level.engine;
  // Everyone runs: the costliest pose.
  engine.for_each_object([](GameObject& o) {
    if (auto* a = o.get_component<Animator>();
        a && a->runtime() && a->runtime()->has_parameter(animator_id("Run")))
      a->set_bool("Run", true);
  });
  SceneView view;
  DrawList list;
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 120; ++i) {  // past the level's start and the first caches
    engine.frame(dt);
    view.build(engine, {}, 1280, 720, list);
  }
  const std::uint64_t before = bench::allocations();
  std::uint64_t in_view = 0;  // of which building the draw list (the level display included)
  std::int64_t frames = 0;
  for (auto _ : state) {
    engine.frame(dt);
    const std::uint64_t view_before = bench::allocations();
    view.build(engine, {}, 1280, 720, list);
    in_view += bench::allocations() - view_before;
    benchmark::DoNotOptimize(list.instance_count());
    ++frames;
  }
  state.counters["allocs/frame"] =
      static_cast<double>(bench::allocations() - before) / static_cast<double>(frames);
  state.counters["view_allocs/frame"] = static_cast<double>(in_view) / static_cast<double>(frames);
  state.counters["draw_calls"] = list.draw_calls();
  state.counters["instances"] = static_cast<double>(list.instance_count());
  state.SetLabel(level.name);
}
BENCHMARK(BM_LevelFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The scene view alone (the draw list of a frame), the simulation left out.
void BM_SceneViewBuild(benchmark::State& state) {
  Level level = load_level(state.range(0) == 0, state.range(0) == 2 ? 1000 : 26);
  if (!level.engine) {
    state.SkipWithError("no level loads");
    return;
  }
  SceneView view;
  DrawList list;
  for (int i = 0; i < 60; ++i) level.engine->frame(1.0f / 60.0f);
  view.build(*level.engine, {}, 1280, 720, list);
  for (auto _ : state) {
    view.build(*level.engine, {}, 1280, 720, list);
    benchmark::DoNotOptimize(list.instance_count());
  }
  state.SetLabel(level.name);
}
BENCHMARK(BM_SceneViewBuild)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The draw lists of a level's moments, built again and again at the same instant: arg 0, level
// 4 half a second past the red line (the confetti burst, Finished!, the stopped clock); arg 1,
// level 1 two seconds after a catch (the fallen figure, its pool, the catch camera and caption);
// arg 2, the last win scene a second and a half in (its look, the rain of confetti, fireworks).
void BM_MomentView(benchmark::State& state) {
  EngineConfig config;
  config.assets_root = fs::path(REDLIGHT_SOURCE_DIR) / "assets";
  Engine engine(config);
  install_game(engine);
  engine.add_system<PoseBlend>();
  engine.load_scene_list("scenes/scenes.json");
  const int moment = static_cast<int>(state.range(0));
  engine.load_scene_now(moment == 0 ? "Game4" : moment == 1 ? "Game1" : "Win4");
  SceneView view;
  DrawList list;
  const float dt = 1.0f / 60.0f;
  std::FILE* quiet = std::fopen("/dev/null", "w");
  double since = -1.0;  // seconds into the moment
  {
    Autoplay autoplay(engine, quiet);
    if (moment == 1) {
      InputService* input = engine.system<InputService>();
      input->set_active_device(InputDeviceKind::touch);
      input->set_left_stick(InputDeviceKind::touch, {0, 1});
    }
    const double wanted = moment == 1 ? 2.0 : moment == 0 ? 0.5 : 1.5;
    for (int i = 0; i < 60 * 60 && since < wanted; ++i) {
      if (moment == 0) autoplay.before_frame();
      engine.frame(dt);
      if (moment == 0) autoplay.after_frame();
      view.build(engine, {}, 1280, 720, list);
      const LevelGlance& g = view.glance();
      const bool started = moment == 0 ? g.finished : moment == 1 ? g.caught : true;
      if (started) since = since < 0.0 ? 0.0 : since + dt;
    }
  }
  std::fclose(quiet);
  if (since < 0.0) {
    state.SkipWithError("the moment never came");
    return;
  }
  const std::uint64_t before = bench::allocations();
  std::int64_t frames = 0;
  for (auto _ : state) {
    view.build(engine, {}, 1280, 720, list);
    benchmark::DoNotOptimize(list.instance_count());
    ++frames;
  }
  state.counters["allocs/frame"] =
      static_cast<double>(bench::allocations() - before) / static_cast<double>(frames);
  state.counters["draw_calls"] = list.draw_calls();
  state.counters["instances"] = static_cast<double>(list.instance_count());
  state.SetLabel(moment == 0 ? "Game4 finish" : moment == 1 ? "Game1 caught" : "Win4");
}
BENCHMARK(BM_MomentView)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// `voices` voices at once: one of them the night's piece of music (made whole first), the rest
// every designed kind of clip in turn, all looping at their own pitches.
void BM_MixTenMilliseconds(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  constexpr int kRate = 48000;
  AudioMixer mixer(kRate);
  SoundBank bank(kRate);
  AssetStore assets(fs::path(REDLIGHT_SOURCE_DIR) / "assets");
  const auto piece = assets.load<AudioClip>("audio/music_night.json");
  mixer.play(bank.get(*piece), 1.0f, 0.5f, true, 0.0f, 0, true);
  bank.finish();
  constexpr ClipKind kKinds[] = {ClipKind::tone,  ClipKind::noise, ClipKind::click, ClipKind::cue,
                                 ClipKind::riser, ClipKind::thud,  ClipKind::whir,  ClipKind::tick,
                                 ClipKind::sting, ClipKind::cheer};
  AudioClip clip;
  clip.length = 2.0f;
  for (int i = 1; i < voices; ++i) {
    clip.path = "audio/bench" + std::to_string(i) + ".json";
    clip.kind = kKinds[static_cast<std::size_t>(i) % std::size(kKinds)];
    clip.frequency = 220.0f + 40.0f * static_cast<float>(i);
    mixer.play(bank.get(clip), 0.8f + 0.03f * static_cast<float>(i), 0.5f, true, 0.0f,
               static_cast<std::uint64_t>(i), true);
  }
  std::vector<float> out(static_cast<std::size_t>(kRate / 100 * 2));  // 10 ms, stereo
  mixer.mix(out.data(), kRate / 100, 2);
  const std::uint64_t before = bench::allocations();
  for (auto _ : state) {
    mixer.mix(out.data(), kRate / 100, 2);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs/mix"] =
      static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations());
  state.counters["voices"] = mixer.busy_voices();
}
BENCHMARK(BM_MixTenMilliseconds)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

// The game thread's making of a piece of music ahead of the sound card: each iteration makes one
// 60 Hz frame's worth (what AudioFeed::sync asks of the bank: 1.5 times the time heard, and a
// little more), from the piece's head to its end, then again in a new bank. Arg: the piece.
void BM_MakeMusicFrame(benchmark::State& state) {
  static const char* const kPieces[] = {"audio/level.json", "audio/music_fair.json",
                                        "audio/music_dusk.json", "audio/music_night.json",
                                        "audio/menu_music.json"};
  constexpr int kRate = 48000;
  AssetStore assets(fs::path(REDLIGHT_SOURCE_DIR) / "assets");
  const auto piece = assets.load<AudioClip>(kPieces[state.range(0)]);
  const double frame = AudioFeed::kMakeAhead / 60.0 + AudioFeed::kMakeSlack;
  auto bank = std::make_unique<SoundBank>(kRate);
  bank->get(*piece);  // the piece's notes laid out and its first half second made
  std::uint64_t allocations = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    if (bank->making() == 0) {
      state.PauseTiming();
      bank = std::make_unique<SoundBank>(kRate);
      bank->get(*piece);
      state.ResumeTiming();
    }
    const std::uint64_t before = bench::allocations();
    bank->work(frame);
    allocations += bench::allocations() - before;
    ++frames;
  }
  state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.SetLabel(kPieces[state.range(0)]);
}
BENCHMARK(BM_MakeMusicFrame)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The sound's share of a frame of Game1 played standing, frame after frame through the whole
// level (cue windows and their holds, the robot's turns, every fall, the player caught): the
// feed and the front end's sounds on the game thread, then the frame's 1/60 s mixed. Only the
// sound's own allocations are counted (the game's blood copies are the level frame's).
void BM_SoundFrame(benchmark::State& state) {
  Level level = load_level(true);
  if (!level.engine || level.name != "Game1") {
    state.SkipWithError("Game1 does not load");
    return;
  }
  Engine& engine = *level.engine;
  constexpr int kRate = 48000;
  AudioMixer mixer(kRate);
  SoundBank bank(kRate);
  AudioFeed feed(mixer, bank);
  auto& cues = engine.add_system<SoundCues>(engine);
  std::vector<float> out(static_cast<std::size_t>(kRate / 60 * 2));
  const float dt = 1.0f / 60.0f;
  auto sound = [&] {
    cues.after_frame(engine, feed);
    mixer.mix(out.data(), kRate / 60, 2);
  };
  for (int i = 0; i < 2; ++i) {  // the scene's clips are made in the first
    engine.frame(dt);
    sound();
  }
  std::uint64_t allocations = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine.frame(dt);
    state.ResumeTiming();
    const std::uint64_t before = bench::allocations();
    sound();
    allocations += bench::allocations() - before;
    benchmark::DoNotOptimize(out.data());
    ++frames;
  }
  state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["played"] = static_cast<double>(feed.played());
  state.counters["peak"] = mixer.peak_before_limiter();
}
BENCHMARK(BM_SoundFrame)->Iterations(4200)->Unit(benchmark::kMicrosecond);

// Game1 in the windowed front end, frame after frame undrawn, the player standing, 1/60 s steps:
// what the browser page runs with ?scene=Game1&fast (tests/web/bench.mjs), counted by the same
// FrameCostLog (the same frames after the same warm-up), so the two compare like with like.
// One iteration is one whole run; the time is that of the frames counted. SDL's offscreen video
// driver and dummy sound driver stand in for a display and a sound card when none is named.
void BM_WindowedUndrawnFrames(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("REDLIGHT_ASSETS", REDLIGHT_SOURCE_DIR "/assets", 0);
  HeadlessOptions game;
  game.scene = "Game1";
  WindowedOptions win;
  win.width = 844;  // the browser benchmark's phone, in CSS pixels
  win.height = 390;
  win.fixed_step = true;
  win.settings_file =
      (fs::temp_directory_path() / "redlight-frontend-bench-settings.json").string();
  FrameCostLog costs;
  for (auto _ : state) {
    const std::unique_ptr<WindowedGame> run = WindowedGame::start(game, win);
    if (!run) {
      state.SkipWithError("no window opens here");
      return;
    }
    costs = FrameCostLog();
    while (!costs.complete() && run->frame(false)) costs.add(run->last_frame_cost());
    state.SetIterationTime(costs.figure(FrameCostLog::Part::whole).mean * 1e-6 * costs.counted());
  }
  const auto figure = [&](const char* name, FrameCostLog::Part part) {
    const FrameCostLog::Figure f = costs.figure(part);
    state.counters[std::string(name) + "_us"] = f.block_median;
    state.counters[std::string(name) + "_mean_us"] = f.mean;
    if (part == FrameCostLog::Part::engine) state.counters["engine_p99_us"] = f.p99;
  };
  figure("engine", FrameCostLog::Part::engine);
  figure("rest", FrameCostLog::Part::rest);
  figure("events", FrameCostLog::Part::events);
  figure("input", FrameCostLog::Part::input);
  figure("after", FrameCostLog::Part::after);
  state.counters["frames"] = costs.counted();
}
BENCHMARK(BM_WindowedUndrawnFrames)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rl

BENCHMARK_MAIN();
