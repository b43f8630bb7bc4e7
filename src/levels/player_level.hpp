#pragma once
// The player's level controller (PlayerG1 ... PlayerG4): it runs the level's countdown and clock,
// catches the player who moves in a check window (the first second of each watch) or is still on
// the field in the last second, opens the game-over panel four seconds after each catch and loads
// the win scene one second after the red line is touched. Sits on the player character, next to
// PlayerInput and the character's Animator (bool "Death"); its update() runs every frame, and the
// character's collider entering a trigger tagged "LigneRed" reaches trigger_enter(). Needs the
// level sound in the scene. Every class of the family is this template over a level catalogue
// row; each keeps its own Instance.

#include <cstddef>
#include <string>
#include <string_view>

#include "levels/countdown.hpp"
#include "levels/level_catalogue.hpp"
#include "levels/level_result.hpp"
#include "levels/level_sound.hpp"
#include "platform/animation/animator.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/assets.hpp"
#include "platform/component.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"
#include "platform/scene_builder.hpp"
#include "platform/type_registry.hpp"
#include "platform/ui/text.hpp"
#include "player/player_input.hpp"

namespace rl {

// Seconds from a catch to the game-over panel, and from the red line to the win scene.
inline constexpr float kOverDelay = 4.0f;
inline constexpr float kWinDelay = 1.0f;
// The blood copy appears this far above the player (units).
inline constexpr float kBloodRaise = 1.0f;

template <std::size_t Row>
class PlayerLevel : public Component {
 public:
  static constexpr const LevelRow& kRow = kLevelRows[Row];
  static constexpr const char* kKindName = kRow.player.data();
  static void register_type(TypeRegistry& registry);

  // The controller of the level: registered at start when none is alive; the level display finds
  // the level through it (each engine keeps its own).
  static Ref<PlayerLevel> Instance(Engine& engine) { return engine.instance<PlayerLevel>(); }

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
  // Whether the character has reached the red line in this level, and the countdown at that
  // first contact: what the front end shows. The rules read neither.
  bool reached_line() const { return line_reached_; }
  float line_countdown() const { return line_countdown_; }

 private:
  void death_sequence();
  static constexpr int kHashDeath = animator_id("Death");
  bool line_reached_ = false;
  float line_countdown_ = 0.0f;
};

template <std::size_t Row>
void PlayerLevel<Row>::register_type(TypeRegistry& r) {
  const std::string over(kRow.over), win(kRow.win_scene);
  r.add<PlayerLevel>(std::string(kRow.player))
      .field("Timer", &PlayerLevel::Timer)
      .field("blood", &PlayerLevel::blood)
      .field("PanelOver", &PlayerLevel::PanelOver)
      .field("Panel123", &PlayerLevel::Panel123)
      .field("PanelText", &PlayerLevel::PanelText)
      .template method<&PlayerLevel::Death>("Death")
      .template method<&PlayerLevel::hit>("hit")
      .template method<&PlayerLevel::InvokeOver>("Invoke" + over)
      .template method<&PlayerLevel::Over>(over)
      .template method<&PlayerLevel::InvokeWin>("Invoke" + win)
      .template method<&PlayerLevel::Win>(win);
}

template <std::size_t Row>
void PlayerLevel<Row>::start() {
  engine().claim_instance(*this);
  anim = object().template get_component<Animator>();
  CountDown = kRow.countdown_start;
  PanelOver->set_active(false);
  Panel123->set_active(true);
  PanelText->set_active(true);
}

template <std::size_t Row>
void PlayerLevel<Row>::update() {
  // Every test reads the countdown as the frame found it; it falls only at the end.
  show_countdown(*Timer, CountDown);
  for (std::size_t i = 0; i < kRow.watch_count; ++i) {
    if (kRow.check(i).holds(CountDown) && !is_still(PlayerInput::Instance(engine())->MoveInput()))
      death_sequence();
  }
  if (kTimeOutWindow.holds(CountDown)) death_sequence();
  lower_countdown(CountDown, engine().delta_time());
}

template <std::size_t Row>
void PlayerLevel<Row>::death_sequence() {
  Death();
  hit();
  InvokeOver();
  Panel123->set_active(false);
  PanelText->set_active(false);
}

template <std::size_t Row>
void PlayerLevel<Row>::trigger_enter(GameObject& other) {
  if (!other.compare_tag("LigneRed")) return;
  // What the win scene shows: the time left when the line was first reached in this level.
  if (!line_reached_) {
    line_reached_ = true;
    line_countdown_ = CountDown;
    g_last_win = {kRow.level, CountDown, handle()};
  }
  InvokeWin();
}

template <std::size_t Row>
void PlayerLevel<Row>::Death() {
  anim->set_bool(kHashDeath, true);
}

template <std::size_t Row>
void PlayerLevel<Row>::hit() {
  const Vec3 at = object().position() + Vec3(0.0f, kBloodRaise, 0.0f);
  engine().spawn(*blood, at, identity_rotation());
}

template <std::size_t Row>
void PlayerLevel<Row>::InvokeOver() {
  invoke(kRow.over, kOverDelay);
}

template <std::size_t Row>
void PlayerLevel<Row>::Over() {
  PanelOver->set_active(true);
  LevelSound::Instance(engine())->Aud();
}

template <std::size_t Row>
void PlayerLevel<Row>::InvokeWin() {
  invoke(kRow.win_scene, kWinDelay);
}

template <std::size_t Row>
void PlayerLevel<Row>::Win() {
  engine().load_scene(kRow.win_scene);
}

}  // namespace rl
