/*
 * Runs the game without a window and turns the outcome into a process exit code. run_headless
 * first lets a replay overwrite the options, because the seed must be known before the engine is
 * built, then prepares the engine, checks the recording against it and loads the first scene.
 * After that one of three loops drives the frames: the autoplay player, a recorded run, or fixed
 * steps with an optional script and recorder. Each loop also ends on a stop signal and leads to
 * finish_run, which closes the trace and settles the exit code.
 */
#include "app/headless.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>

#include "app/autoplay.hpp"
#include "app/input_recording.hpp"
#include "app/run_link.hpp"
#include "app/setup/pose_trace.hpp"
#include "app/setup/setup.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/camera/camera_placement.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_script.hpp"
#include "platform/load_error.hpp"
#include "platform/network/network_reachability.hpp"
#include "platform/signals.hpp"
#include "platform/ui/ui_service.hpp"

namespace rl {

bool prepare_engine(Engine& engine, const HeadlessOptions& options) {
  // The sink goes in first, so that messages logged while the trace opens and the game installs
  // already reach standard error.
  engine.log().add_sink([](LogLevel level, std::string_view message) {
    const std::string line = printable(message);
    std::fprintf(stderr, "[%s] %s\n", to_string(level), line.c_str());
  });
  if (!assets_root_found(engine.assets().root())) {
    std::cerr << "redlight: no assets folder found: " << printable(assets_search_report()) << "\n";
    return false;
  }
  if (!options.trace.empty() && !engine.trace().open(options.trace)) {
    std::cerr << "redlight: cannot write the trace to " << printable(options.trace) << ": "
              << engine.trace().error() << "\n";
    return false;
  }
  if (options.trace_lines) engine.trace().collect(options.trace_lines);
  try {
    install_game(engine);
  } catch (const LoadError& e) {
    std::cerr << "redlight: " << e.what() << "\n";
    return false;
  }
  // These settings act on systems that install_game has added. CameraPlacement is used without a
  // null test, so this part cannot move above the install.
  configure_services(engine, options);
  if (options.trace_camera) engine.system<CameraPlacement>()->set_trace_camera(true);
  if (options.trace_poses) engine.add_system<PoseTrace>(PoseTrace::game_kinds());
  return true;
}

bool start_game(Engine& engine, const HeadlessOptions& options,
                std::optional<InputScriptDriver>& script, const SceneStart* start) {
  try {
    engine.load_scene_list("scenes/scenes.json");
    if (!options.input.empty())
      script.emplace(engine, load_input_script(options.input, engine.scene_list()));
    const std::string& scene = options.scene.empty() ? engine.scene_list().front() : options.scene;
    if (start)
      engine.start_scene_at(scene, *start);
    else
      engine.load_scene_now(scene);
  } catch (const LoadError& e) {
    std::cerr << "redlight: " << e.what() << "\n";
    return false;
  }
  if (script) {
    // Both callbacks hold the engine by reference, so the script must be destroyed before the
    // engine; run_headless declares it later for that order.
    script->on_click = [&engine](std::string_view button) {
      engine.system<UiService>()->click(button);
    };
    script->on_network = [&engine](std::string_view name) {
      Reachability r;
      // A name that does not parse leaves the reachability as it was.
      if (parse_reachability(name, r)) engine.system<NetworkReachability>()->set(r);
    };
  }
  return true;
}

int finish_run(Engine& engine, const HeadlessOptions& options, int status) {
  engine.flush_failure_counts();
  if (!options.trace.empty() && !engine.trace().close()) {
    std::cerr << "redlight: cannot write the trace to " << printable(options.trace) << ": "
              << engine.trace().error() << "\n";
    status = status == 0 ? 1 : status;
  }
  // Looked at after the trace is closed, so the message can tell whether the files are complete. A
  // signal replaces only a status of 0; an earlier failure keeps its own code.
  if (const int signal = stop_signal()) {
    std::string kept;
    if (!options.record_input.empty()) kept = "the recording";
    if (!options.trace.empty()) kept += std::string(kept.empty() ? "the" : " and the") + " trace";
    std::ostringstream m;
    m << "redlight: stopped by " << signal_name(signal) << " at frame " << engine.frame_count()
      << ", " << std::fixed << std::setprecision(1) << engine.time() << " s into the game";
    // With a recording and a trace asked for, a status of 0 ends the line in "; the recording and
    // the trace written whole", any other in "; what could be written of the recording and the
    // trace".
    if (!kept.empty())
      m << (status == 0 ? "; " : "; what could be written of ") << kept
        << (status == 0 ? " written whole" : "");
    std::cerr << m.str() << "\n";
    if (status == 0) status = stopped_exit_code(signal);
  }
  return status;
}

// Holds the options that load_replay later puts back. Frame lengths are not among them, as the
// recording keeps a delta for each frame, and the game's files are added at the end of the run
// through set_game.
RecordingHeader recording_header(const HeadlessOptions& options, const std::string& start_scene) {
  RecordingHeader h;
  h.seed = options.seed;
  h.scene = start_scene;
  h.ads = options.ads;
  h.ad_seconds = options.ad_seconds;
  h.offline = options.offline;
  return h;
}

namespace {

// The whole game played by the autoplay player, until it is done (or --seconds, if given).
int run_autoplay(Engine& engine, const HeadlessOptions& options) {
  // Its lines go to standard error when the trace takes standard output.
  Autoplay autoplay(engine, options.trace == "-" ? stderr : stdout);
  const auto wall_start = std::chrono::steady_clock::now();
  const float dt = static_cast<float>(options.dt);
  const double limit = options.seconds_given ? options.seconds : 1800.0;
  // Adding 0.5 before the cast rounds to the nearest frame count: 1800 s at 1/60 s gives 108000
  // even if the division lands just below it.
  const auto frames = static_cast<long long>(limit / options.dt + 0.5);
  // Frames under a video advert pass no game time and do not count toward the limit.
  for (long long i = 0; i < frames && !autoplay.finished() && !stop_signal();) {
    // Read before the frame runs, so a frame is judged by the state it began in, even if the
    // advert ends during it.
    const bool held = engine.scene_held();
    autoplay.before_frame();
    engine.frame(dt);
    autoplay.after_frame();
    if (!held) ++i;
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  autoplay.print_summary(wall, usage.ru_maxrss);
  // A stopped run counts as 0 here, which lets finish_run put the signal's exit code in its place.
  return autoplay.succeeded() || stop_signal() ? 0 : 1;
}

}  // namespace

bool replays_this_game(Engine& engine, const HeadlessOptions& options,
                       const InputRecording& recording) {
  try {
    engine.load_scene_list("scenes/scenes.json");
    check_recording_scenes(recording, engine.scene_list());
  } catch (const LoadError& e) {
    std::cerr << "redlight: " << e.what() << "\n";
    return false;
  }
  std::string why;
  // A true result can still carry text in why, when the recording names no game to compare with;
  // that is printed as a note.
  const bool same = recording_plays_this_game(recording, engine, why);
  const std::string file = run_source_name(options.replay);
  if (same) {
    if (!why.empty()) std::cerr << "redlight: note: " << file << ": " << printable(why) << "\n";
    return true;
  }
  // This option excuses only a difference in the game. A missing scene or a faulty script has
  // already been refused above.
  if (options.replay_anyway) {
    std::cerr << "redlight: warning: " << file << ": " << printable(why)
              << "; replaying it all the same (--replay-anyway): it will play another game\n";
    return true;
  }
  std::cerr << "redlight: " << file << ": " << printable(why)
            << ", so its replay would play another game; --replay-anyway replays it all the "
               "same\n";
  return false;
}

std::optional<InputRecording> load_replay(HeadlessOptions& options) {
  try {
    // Read through an asset store of its own, since the engine cannot exist before the recorded
    // seed is known.
    InputRecording recording = load_run(options.replay, AssetStore(default_assets_root()));
    options.seed = recording.header.seed;
    options.scene = recording.header.scene;
    options.ads = recording.header.ads;
    options.ad_seconds = recording.header.ad_seconds;
    options.offline = recording.header.offline;
    return recording;
  } catch (const LoadError& e) {
    std::cerr << "redlight: " << e.what() << "\n";
    return std::nullopt;
  }
}

int run_headless(const HeadlessOptions& given) {
  // A replay runs with the options the recorded run had.
  HeadlessOptions options = given;
  std::optional<InputRecording> recording;
  if (!options.replay.empty() && !(recording = load_replay(options))) return 1;
  EngineConfig config;
  config.seed = options.seed;
  Engine engine(config);
  if (!prepare_engine(engine, options)) return 1;
  if (recording && !replays_this_game(engine, options, *recording)) return 1;
  std::optional<InputScriptDriver> script;
  // Points into recording, which is moved into the replay a few lines below, so it may be used
  // only up to start_game.
  const SceneStart* start =
      recording && recording->header.start ? &*recording->header.start : nullptr;
  if (!start_game(engine, options, script, start)) return 1;
  std::optional<InputReplay> replay;
  if (recording) replay.emplace(engine, std::move(*recording));
  if (options.autoplay) return finish_run(engine, options, run_autoplay(engine, options));
  if (replay) {
    while (!replay->finished() && !stop_signal()) engine.frame(replay->before_frame());
    return finish_run(engine, options, 0);
  }
  std::optional<InputRecorder> recorder;
  if (!options.record_input.empty())
    recorder.emplace(recording_header(options, engine.scene_name()),
                     input_script_json(options.input));
  const float dt = static_cast<float>(options.dt);
  // Rounded as in run_autoplay: the default 60 s at 1/60 s makes 3600 frames.
  const auto frames = static_cast<long long>(options.seconds / options.dt + 0.5);
  // --seconds is game time: frames under a video advert pass none and are not counted.
  for (long long i = 0; i < frames && !stop_signal();) {
    const bool held = engine.scene_held();
    if (script) script->before_frame(dt);
    // No input service is passed because the only input here comes from the script, which the
    // recording carries whole. Held frames are recorded too, so the replay runs the same number of
    // frames.
    if (recorder) recorder->frame(dt, nullptr);
    engine.frame(dt);
    if (!held) ++i;
  }
  int status = 0;
  if (recorder) {
    // Asked for after the last frame, so that files first read in the middle of the run are
    // included.
    recorder->set_game(recording_game(engine));
    std::string error;
    if (!recorder->save(options.record_input, error)) {
      std::cerr << "redlight: " << printable(error) << "\n";
      status = 1;
    }
  }
  return finish_run(engine, options, status);
}

}  // namespace rl
