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
  std::string trace;          // empty: no trace
  bool trace_camera = false;  // camera pose events in the trace, every 0.1 s of game time
  std::string input;          // input script file played into the input library; empty: none
  bool trace_poses = false;   // pose and grounded events in the trace (see PoseTrace)
};

// Runs the game headless; returns the process exit code.
int run_headless(const HeadlessOptions& options);

}  // namespace rl
