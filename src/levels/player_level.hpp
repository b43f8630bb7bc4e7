#pragma once
// The player's level controller (PlayerG1 ... PlayerG4): it runs the level's countdown and clock,
// catches the player who moves in a check window (the first second of each watch) or is still on
// the field in the last second, opens the game-over panel four seconds after each catch and loads
// the win scene one second after the red line is touched. Sits on the player character, next to
// PlayerInput and the character's Animator (bool "Death"); its update() runs every frame, and the
// character's collider entering a trigger tagged "LigneRed" reaches trigger_enter(). Needs the
// level sound in the scene. Every class of the family is this class registered under a level
// layout's `player` name with the layout's row (level_catalogue.hpp) as its data; each keeps its
// own Instance.

#include "levels/countdown.hpp"
#include "levels/level_catalogue.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/assets.hpp"
#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"
#include "platform/scene_builder.hpp"
#include "platform/ui/text.hpp"

namespace rl {

class Animator;
class Engine;
class TypeRegistry;

// Seconds from a catch to the game-over panel, and from the red line to the win scene.
inline constexpr float kOverDelay = 4.0f;
inline constexpr float kWinDelay = 1.0f;
// The blood copy appears this far above the player (units).
inline constexpr float kBloodRaise = 1.0f;

class PlayerLevel : public Component {
 public:
  static constexpr const char* kKindName = "PlayerLevel";
  // Registers the controller of `row` under its `player` name.
  static void register_kind(TypeRegistry& registry, const LevelRow& row);

  // The controller of a layout's kind: registered at start when none is alive; the level display
  // finds the level through it (each engine keeps its own).
  static Ref<PlayerLevel> Instance(Engine& engine, const TypeInfo& kind);

 private:
  Ref<Animator> anim;  // the character's animator, found at start

 public:
  Ref<Text> Timer;  // the clock, from the scene

 private:
  float CountDown = 0.0f;  // seconds of the level's countdown

 public:
  Asset<Template> blood;      // the blood effect spawned at each catch
  Ref<GameObject> PanelOver;  // the game-over panel (it carries the level's Over controller)
  Ref<GameObject> Panel123;   // level display panels, shown while the level runs, hidden at a
  Ref<GameObject> PanelText;  // catch

  void start() override;
  void update() override;
  void trigger_enter(GameObject& other) override;

  // Sets the animator bool "Death".
  void Death();
  // One blood copy 1 unit above the player, unrotated, not parented and not kept.
  void hit();
  // Schedules one more call of the over method ("Over1"), 4 s from now ("InvokeOver1").
  void InvokeOver();
  // The over method: shows PanelOver and stops the level sound.
  void Over();
  // Schedules one more call of the win method ("Win1"), 1 s from now ("InvokeWin1").
  void InvokeWin();
  // The win method: loads the level's win scene.
  void Win();

  // The countdown as this frame's update left it (seconds), for tools and tests.
  float countdown() const { return CountDown; }
  // The layout this controller runs.
  const LevelRow& row() const;
  // Whether the character has reached the red line in this level, and the countdown at that
  // first contact: what the front end shows. The rules read neither.
  bool reached_line() const { return line_reached_; }
  float line_countdown() const { return line_countdown_; }

 private:
  void death_sequence();
  static constexpr int kHashDeath = animator_id("Death");
  const LevelRow* row_ = nullptr;  // row(), taken at start
  bool line_reached_ = false;
  float line_countdown_ = 0.0f;
};

}  // namespace rl
