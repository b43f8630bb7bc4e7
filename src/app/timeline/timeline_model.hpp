#pragma once
// What a level timeline shows, as plain data in seconds of the level's countdown: the plan of a
// level (its cue, watch, check and time-out windows and every contestant's schedule, taken from
// the level files the game runs on) and, when a run was played, what the run did (the player's
// speed, each catch and the window that caught it, the red line, the win, and every contestant's
// state changes). chart.hpp turns both into lanes, drawing.hpp lays them out as a picture.

#include <optional>
#include <string>
#include <vector>

#include "levels/countdown.hpp"

namespace rl::timeline {

enum class ContestantState { stand, run, fall };

// One schedule entry on the level's countdown axis: from `at` downward the contestant is in
// `state`, until the next entry.
struct PlanEntry {
  float at = 0.0f;
  ContestantState state = ContestantState::stand;
};

struct ContestantPlan {
  std::string name;        // the class name ("Anim1G1"); also its object's name in the scenes
  std::string target_tag;  // the object it runs toward
  bool finisher = false;   // never falls
  // Its own countdown minus the level's (Anim1G3 counts from 50 in a level that counts from 30:
  // 20); its entries below are already moved onto the level's axis.
  float offset = 0.0f;
  std::vector<PlanEntry> entries;  // falling `at`, the first at the level's countdown start
  std::optional<Window> blood;     // runners: the second of blood that starts the fall
};

struct LevelPlan {
  std::string scene;  // "Game1"
  std::string code;   // "G1"
  int level = 0;      // the level's number (1 on)
  float countdown_start = 0.0f;
  std::vector<Window> cues;  // before each watch, in falling order
  Window final_cue;
  std::vector<Window> watches;  // the robot turned
  float final_turn = 0.0f;      // at or below it the robot turns for good
  std::vector<Window> checks;   // moving is caught: the first second of each watch
  Window time_out;              // still on the field: caught whatever the input
  std::vector<ContestantPlan> contestants;
  // The kinds (class names) of the level's components the trace names objects by.
  std::string player_kind, robot_kind, watch_kind;
  std::string win_scene;
  float win_delay = 0.0f;  // seconds from touching the red line to the win scene
};

// Where the player was caught: one of the plan's check windows or the time-out window.
struct Catch {
  float at = 0.0f;        // countdown of the frame that caught
  int check = -1;         // index into LevelPlan::checks; -1 for the time-out window
  bool in_window = true;  // false: a catch no window explains (shown as such)
  friend bool operator==(const Catch&, const Catch&) = default;
};

struct SpeedSample {
  float at = 0.0f;     // from this countdown on ...
  float speed = 0.0f;  // ... the character's forward speed, in units per second
  friend bool operator==(const SpeedSample&, const SpeedSample&) = default;
};

struct StateChange {
  float at = 0.0f;
  ContestantState state = ContestantState::stand;
  friend bool operator==(const StateChange&, const StateChange&) = default;
};

struct PlayedContestant {
  std::string name;                  // as in LevelPlan::contestants, same order
  std::vector<StateChange> changes;  // the state the game set, each change once
  friend bool operator==(const PlayedContestant&, const PlayedContestant&) = default;
};

struct RunOverlay {
  std::string source;         // "autoplay", "input script walk.json", "trace bug.jsonl"
  int visit = 1, visits = 1;  // which time the run entered the level (the first is drawn)
  std::vector<SpeedSample> speed;
  std::vector<Catch> catches;
  std::vector<Window> robot_turned;  // the robot's "Rotation" held true
  std::vector<Window> cue_played;    // the cue sound restarted frame after frame
  std::vector<PlayedContestant> contestants;
  std::optional<float> red_line;  // countdown when the red line was touched
  std::optional<float> win;       // countdown when the win scene loaded
  float ended = 0.0f;             // countdown of the last frame the run spent in the level
  std::string next_scene;         // the scene that followed (empty: the run ended here)
  friend bool operator==(const RunOverlay&, const RunOverlay&) = default;
};

}  // namespace rl::timeline
