#pragma once
// What a played run did in a level, read from its trace (the JSON Lines of --trace): the player's
// forward speed, each catch and the window it fell in, the red line and the win, the robot's
// turns, the cue restarts and every contestant's state changes, all on the level's countdown
// axis. A live run draws from the lines it traces, so a saved trace of the same run draws the same.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/timeline/timeline_model.hpp"

namespace rl::timeline {

// The names the trace gives the level's objects: the objects that carry the level's player
// controller, robot, watch schedule and each contestant class in its scene.
struct SceneObjects {
  std::string player, robot, watch_schedule;
  std::vector<std::pair<std::string, std::string>> contestants;  // class name, object name
};

// A trace is outside input (--from-trace): its file is read as every outside file is
// (platform/json_file.hpp: a regular file, at most kMaxTraceBytes), and each line must be one
// JSON object of at most kMaxTraceLineBytes, read by the game's JSON reader (no duplicate key,
// numbers within a double, nesting at most kMaxTraceLineDepth), with "frame" a whole number,
// "t" seconds from 0 to kMaxTraceSeconds and every number an animator parameter takes within
// +-kMaxTraceValue. A whole game traced with poses and the camera is about 2.5 MB.
inline constexpr std::size_t kMaxTraceBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxTraceLineBytes = std::size_t{64} << 10;
inline constexpr int kMaxTraceLineDepth = 8;
inline constexpr double kMaxTraceSeconds = 1e7;
inline constexpr double kMaxTraceValue = 1e6;

// The run's first visit of `plan`'s level, from the trace lines in `lines`; `source` names the
// trace in errors and in the picture. False, with the reason (file, line), for a line that is
// no trace line, or a trace that never enters the level.
bool read_overlay(std::string_view lines, const std::string& source, const LevelPlan& plan,
                  const SceneObjects& objects, RunOverlay& out, std::string& error);

// The level scenes (of `known`) the trace enters, in the order it first enters them; false, with
// the reason, for a line that is no trace line.
bool trace_levels(std::string_view lines, const std::string& source,
                  const std::vector<std::string>& known, std::vector<std::string>& levels,
                  std::string& error);

}  // namespace rl::timeline
