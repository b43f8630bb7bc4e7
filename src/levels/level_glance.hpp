#pragma once
// What a player must read from a running level at a glance, read each rendered frame from the
// level rules' own components: the player's level controller (its countdown, check windows and
// panels), the watcher robot's animator, the watch schedule's cue sound, the character's animator
// and the red line. It only reads: nothing here changes what the rules do or what they trace.
// The windowed front end calls read() once per drawn frame and draws the signal, the progress
// and the game-over reason from the result.

#include <cstdint>

#include "platform/game_object.hpp"
#include "platform/math.hpp"
#include "platform/ref.hpp"

namespace rl {

class Animator;
class AudioSource;
class Component;
class Engine;
class PlayerLevel;
class Scene;
class Text;
struct LevelRow;

// Why the level was lost, as the rules decided it.
enum class CaughtReason : std::uint8_t { none, moved, time_ran_out };

// The watch signal's three states. go: the robot rests and no turn is announced; warning: from
// the start of a cue until the turn it announces (a watch, or the final turn); watching: from the
// first frame in which moving kills until the robot rests again (or the next turn is announced),
// and from the final turn on.
enum class Signal : std::uint8_t { go, warning, watching };

struct LevelGlance {
  bool in_level = false;          // a level's controller runs in the current scene
  const LevelRow* row = nullptr;  // its level variant
  float countdown = 0.0f;         // the controller's countdown, as the next frame will test it
  // Moving is fatal now: a check window or the time-out window holds for the countdown the next
  // frame tests.
  bool deadly = false;
  bool robot_turned = false;  // the robot's animator is turned or turning (not at rest)
  bool final_turn = false;    // the countdown is in its last second or below: turned for good
  // The signal's state: from the first frame in which moving kills until the robot rests again,
  // and from the final turn on.
  bool watching() const { return deadly || robot_turned || final_turn; }
  // The signal shown: watching through the deadly frames and the final turn; else the warning
  // while a turn is announced (also while the robot still turns back from the watch before: it
  // no longer catches anyone); else watching while it is turned, and go.
  Signal signal() const {
    if (deadly || final_turn) return Signal::watching;
    if (turn_in > 0.0f) return Signal::warning;
    return robot_turned ? Signal::watching : Signal::go;
  }
  // Before a turn (from its cue's start, outside the deadly frames): seconds of countdown until
  // the robot turns, else 0.
  float turn_in = 0.0f;
  // The turn announced (warning) or under way (watching) is the final one, for good.
  bool last_turn = false;
  // While deadly: seconds of countdown until moving is safe again (the check window's low end),
  // or until the clock runs out in the time-out window.
  float deadly_left = 0.0f;
  bool cue_sounding = false;  // the watch schedule's cue sound plays
  bool caught = false;        // the character's animator bool "Death" is set
  CaughtReason reason = CaughtReason::none;
  // The player reached the red line in this level (the controller took the win, which loads
  // the win scene a second later); `finish_countdown` is the countdown at that first contact.
  bool finished = false;
  float finish_countdown = 0.0f;
  bool game_over = false;             // the controller's game-over panel is shown
  bool can_attack = false;            // the character's attack input does something
  GameObject* player = nullptr;       // the player character
  GameObject* robot = nullptr;        // the watcher robot
  GameObject* finish_line = nullptr;  // the trigger tagged "LigneRed"
  GameObject* panel_over = nullptr;   // the game-over panel
  const Text* clock = nullptr;        // the level's clock text
  float progress = 0.0f;              // 0 at the player's start, 1 at the red line
  float distance = 0.0f;              // units from the player to the red line along the field
};

class LevelGlancer {
 public:
  // Reads the running scene. Called once per drawn frame: the reason for a catch is taken in
  // the first frame the character is seen caught (the window that held when the rules caught it).
  const LevelGlance& read(Engine& engine);
  const LevelGlance& last() const { return glance_; }

 private:
  void find(Engine& engine);

  LevelGlance glance_;
  const Scene* scene_ = nullptr;
  double scene_time_ = 0.0;
  // The level's components, found once per scene.
  const LevelRow* row_ = nullptr;  // the layout whose controller runs
  Ref<PlayerLevel> controller_;
  Ref<Animator> robot_;
  Ref<Animator> character_;
  Ref<AudioSource> cue_;
  Ref<GameObject> line_;
  Ref<Component> motor_;
  Vec3 start_{0.0f};
  CaughtReason reason_ = CaughtReason::none;
};

}  // namespace rl
