#pragma once
// `redlight --timeline FILE.svg|FILE.png`: draws a level's timeline. With --scene alone it draws
// the plan from the level's tables; with --input, --autoplay or --replay it plays the run
// headless and lays what it did over the plan; with --from-trace it reads a saved trace instead.

#include <string>
#include <vector>

#include "app/headless.hpp"
#include "app/timeline/chart.hpp"
#include "app/timeline/timeline_model.hpp"

namespace rl::timeline {

struct TimelineOptions {
  std::string file;        // FILE.svg or FILE.png
  std::string from_trace;  // a saved trace to draw the run from; empty: none
};

// What the picture of a level shows, without drawing it: the plan and, with a run or a trace,
// the run. False, with the reason printed, on bad input; `exit_code` is then the process's.
struct TimelineData {
  LevelPlan plan;
  std::optional<RunOverlay> run;
  int run_exit = 0;  // the played run's own exit code
};
bool timeline_data(const HeadlessOptions& options, const TimelineOptions& timeline,
                   TimelineData& out, int& exit_code);

// Draws and writes the picture; returns the process's exit code.
int run_timeline(const HeadlessOptions& options, const TimelineOptions& timeline);

}  // namespace rl::timeline
