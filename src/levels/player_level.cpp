/*
 * Runs one level from its layout row: each frame tests the countdown against the row's windows and
 * then lowers it. A catch or a touch of the red line doesn't act at once but schedules a method by
 * its registered name, which later shows the panel or loads the win scene. The countdown and the
 * row taken in start() feed all of this.
 */
#include "levels/player_level.hpp"

#include <string>

#include "levels/level_result.hpp"
#include "levels/level_sound.hpp"
#include "platform/animation/animator.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"
#include "platform/ui/text.hpp"
#include "player/player_input.hpp"

namespace rl {

// The delayed calls look methods up by the row's own names, so these registrations must match what
// invoke() is given: an `over` of "Over1" yields "Over1" and "InvokeOver1".
void PlayerLevel::register_kind(TypeRegistry& r, const LevelRow& row) {
  r.add<PlayerLevel>(row.player)
      .data(row)
      .field("Timer", &PlayerLevel::Timer)
      .field("blood", &PlayerLevel::blood)
      .field("PanelOver", &PlayerLevel::PanelOver)
      .field("Panel123", &PlayerLevel::Panel123)
      .field("PanelText", &PlayerLevel::PanelText)
      .method<&PlayerLevel::Death>("Death")
      .method<&PlayerLevel::hit>("hit")
      .method<&PlayerLevel::InvokeOver>("Invoke" + row.over)
      .method<&PlayerLevel::Over>(row.over)
      .method<&PlayerLevel::InvokeWin>("Invoke" + row.win_scene)
      .method<&PlayerLevel::Win>(row.win_scene);
}

Ref<PlayerLevel> PlayerLevel::Instance(Engine& engine, const TypeInfo& kind) {
  return engine.instance<PlayerLevel>(kind);
}

const LevelRow& PlayerLevel::row() const {
  return type().data<LevelRow>();
}

void PlayerLevel::start() {
  row_ = &row();
  engine().claim_instance(*this);
  anim = object().get_component<Animator>();
  CountDown = row_->countdown_start;
  PanelOver->set_active(false);
  Panel123->set_active(true);
  PanelText->set_active(true);
}

void PlayerLevel::update() {
  // Every test reads the countdown as the frame found it; it falls only at the end.
  show_countdown(*Timer, CountDown);
  for (const Watch& w : row_->watches) {
    // No catch is remembered, so each frame with movement inside the window runs the whole
    // sequence again.
    if (w.check.holds(CountDown) && !is_still(PlayerInput::Instance(engine())->MoveInput()))
      death_sequence();
  }
  // Input is not read here: standing still doesn't help once this window holds.
  if (kTimeOutWindow.holds(CountDown)) death_sequence();
  lower_countdown(CountDown, engine().delta_time());
}

// The display panels go at once, the game-over panel comes later: a catch at 20 s of game time
// opens it at 24 s, and one at 20.5 s calls Over() again at 24.5 s.
void PlayerLevel::death_sequence() {
  Death();
  hit();
  InvokeOver();
  Panel123->set_active(false);
  PanelText->set_active(false);
}

void PlayerLevel::trigger_enter(GameObject& other) {
  if (!other.compare_tag("LigneRed")) return;
  // What the win scene shows: the time left when the line was first reached in this level.
  if (!line_reached_) {
    // Set once, so a later contact cannot overwrite the recorded countdown; the win call below is
    // still scheduled on every contact.
    line_reached_ = true;
    line_countdown_ = CountDown;
    last_win(engine()) = {row().level, CountDown, handle()};
  }
  InvokeWin();
}

void PlayerLevel::Death() {
  anim->set_bool(kHashDeath, true);
}

void PlayerLevel::hit() {
  const Vec3 at = object().position() + Vec3(0.0f, kBloodRaise, 0.0f);
  engine().spawn(*blood, at, identity_rotation());
}

void PlayerLevel::InvokeOver() {
  invoke(row().over, kOverDelay);
}

void PlayerLevel::Over() {
  PanelOver->set_active(true);
  LevelSound::Instance(engine())->Aud();
}

void PlayerLevel::InvokeWin() {
  invoke(row().win_scene, kWinDelay);
}

void PlayerLevel::Win() {
  engine().load_scene(row().win_scene);
}

}  // namespace rl
