#pragma once
// The headless front end: the game's loop with no window, frame after frame of a fixed delta.

#include <cstdint>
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
};

class Engine;
struct RecordingHeader;

// Applies the advert and network options to an engine set up by install_game(); front ends call
// it before loading the first scene.
void configure_services(Engine& engine, const HeadlessOptions& options);

// What a recording of a run with these options says, so that a replay runs the same way.
RecordingHeader recording_header(const HeadlessOptions& options, const std::string& start_scene);

// Runs the game headless; returns the process exit code.
int run_headless(const HeadlessOptions& options);

}  // namespace rl
