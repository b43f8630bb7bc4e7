#pragma once
// A level's timeline as lanes over the countdown axis, still in seconds of countdown: what the
// picture shows, before any layout. The plan row of every lane comes from the LevelPlan; with a
// run, a second row shows what the run did and marks show its catches, the red line and the win.

#include <optional>
#include <string>
#include <vector>

#include "app/timeline/timeline_model.hpp"

namespace rl::timeline {

// How a bar is drawn; the legend lists every style a chart uses.
enum class Style {
  cue,         // the cue sound restarts every frame
  final_cue,   // the cue before the end of the countdown
  watch,       // the robot is turned
  final_turn,  // the robot turns for good
  check,       // moving is caught
  time_out,    // caught whatever the input
  stand,
  run,
  fall,
  blood,  // a runner sprays blood
};

struct Bar {
  float hi = 0.0f, lo = 0.0f;  // countdown seconds, hi >= lo (may reach beyond the axis)
  Style style = Style::cue;
  std::string label;  // drawn inside the bar when it fits ("40–37")
};

enum class MarkKind { caught, red_line, win, run_end, finisher };

struct Mark {
  float at = 0.0f;
  MarkKind kind = MarkKind::caught;
  std::string label;
};

enum class LaneKind { level, speed, contestant };

struct Lane {
  LaneKind kind = LaneKind::level;
  std::string title;     // "Cue sound", "Anim1G1"
  std::string subtitle;  // "runner → Rebot"
  std::vector<Bar> plan;
  std::vector<Bar> played;  // the run's row; empty without a run
  std::vector<Bar> blood;   // contestants: drawn as a strip over the plan row
  std::vector<Mark> marks;
  std::vector<SpeedSample> speed;  // the speed lane
  std::string note;                // what lies beyond the axis's end
};

struct Chart {
  std::string title;
  std::string subtitle;
  float start = 0.0f;  // the axis runs from here (left) to 0 (right)
  bool has_run = false;
  float run_end = 0.0f;  // countdown where the run's rows end
  std::vector<Lane> lanes;
};

// The lanes of a level: cue sound, watcher robot, player (and with a run the player's speed),
// then one lane per contestant.
Chart make_chart(const LevelPlan& plan, const RunOverlay* run);

// "40", "2.5", "-19": seconds as the picture writes them.
std::string seconds_text(float s);

// "39.98": a moment of the run, to a hundredth of a second.
std::string moment_text(float s);

// The window a catch was made in, as the picture names it: "check 40–39" or "time-out 1–0".
std::string catch_text(const LevelPlan& plan, const Catch& c);

}  // namespace rl::timeline
