#pragma once
// The headless front end: the game's loop with no window, frame after frame of a fixed delta.

#include <cstdint>
#include <optional>
#include <string>

namespace rl {

struct HeadlessOptions {
  bool headless = false;
  std::string scene;       // empty: the first scene of the build
  double seconds = 60.0;   // game time to run
  double dt = 1.0 / 60.0;  // game time per frame
  std::uint64_t seed = 1;
  std::string trace;           // empty: no trace
  bool trace_camera = false;   // camera pose events in the trace, every 0.1 s of game time
  std::string input;           // input script file played into the input library; empty: none
  bool trace_poses = false;    // pose and grounded events in the trace (see PoseTrace)
  bool seconds_given = false;  // --seconds was on the command line (autoplay runs to the end)
  bool autoplay = false;       // the autoplay player plays the whole game
  std::string ads = "finish";  // how adverts end: finish, skip, fail, unsupported
  double ad_seconds = 5.0;     // seconds a video advert lasts
  bool offline = false;        // the network starts unreachable
  std::string record_input;    // write what the player did and every frame's delta to FILE
  std::string replay;          // play a recording back (its seed, scene, deltas and input)
  bool replay_anyway = false;  // replay a recording made with other game files all the same
  std::string* trace_lines = nullptr;  // also gather the trace's lines here (for the timeline)
};

class Engine;
class InputScriptDriver;
struct InputRecording;
struct RecordingHeader;
struct SceneStart;

// What both front ends do before the first frame, in this order: log lines to standard error,
// the trace opened, the game installed with the advert, network and trace options applied.
// False, with the reason printed, when the trace cannot be written.
bool prepare_engine(Engine& engine, const HeadlessOptions& options);

// Loads the scene list, the input script when there is one (a faulty script is refused before
// anything runs) and the start scene, and hands the script's clicks and network entries to the
// UI and the reachability service. With `start` (a level run's replay), the start scene loads as
// the recorded engine loaded it (Engine::start_scene_at). False, with the reason printed, on a
// faulty file.
bool start_game(Engine& engine, const HeadlessOptions& options,
                std::optional<InputScriptDriver>& script, const SceneStart* start = nullptr);

// The end of a run: failure counts flushed, the trace closed. A trace that could not be written
// to its last line (a full disk) is reported and turns a successful `status` into 1.
int finish_run(Engine& engine, const HeadlessOptions& options, int status);

// Applies the advert and network options to an engine set up by install_game(); front ends call
// it before loading the first scene.
void configure_services(Engine& engine, const HeadlessOptions& options);

// What a recording of a run with these options says, so that a replay runs the same way.
RecordingHeader recording_header(const HeadlessOptions& options, const std::string& start_scene);

// The recording `options.replay` names (a file or a run's link), read, and the options turned
// into the recorded run's (seed, start scene, adverts, network); nullopt, with the reason
// printed, when it cannot be read.
std::optional<InputRecording> load_replay(HeadlessOptions& options);
// Whether a recording's scenes are the build's and it was made with this game's files (or the
// player asked to see it diverge, --replay-anyway); false, with the reason printed, when it
// cannot be replayed here. Loads the scene list.
bool replays_this_game(Engine& engine, const HeadlessOptions& options,
                       const InputRecording& recording);

// Runs the game headless; returns the process exit code.
int run_headless(const HeadlessOptions& options);

}  // namespace rl
