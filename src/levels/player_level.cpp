#include "levels/player_level.hpp"

#include "levels/level_sound.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"
#include "player/player_input.hpp"

namespace rl {

template <const PlayerTable& Table>
void PlayerLevel<Table>::register_type(TypeRegistry& r) {
  r.add<PlayerLevel>(std::string(Table.name))
      .field("Timer", &PlayerLevel::Timer)
      .field("blood", &PlayerLevel::blood)
      .field("PanelOver", &PlayerLevel::PanelOver)
      .field("Panel123", &PlayerLevel::Panel123)
      .field("PanelText", &PlayerLevel::PanelText)
      .template method<&PlayerLevel::Death>("Death")
      .template method<&PlayerLevel::hit>("hit")
      .template method<&PlayerLevel::InvokeOver>(std::string(Table.invoke_over))
      .template method<&PlayerLevel::Over>(std::string(Table.over_method))
      .template method<&PlayerLevel::InvokeWin>(std::string(Table.invoke_win))
      .template method<&PlayerLevel::Win>(std::string(Table.win_method));
}

template <const PlayerTable& Table>
void PlayerLevel<Table>::start() {
  if (!Instance) Instance = this;
  anim = object().template get_component<Animator>();
  CountDown = Table.level.countdown_start;
  PanelOver->set_active(false);
  Panel123->set_active(true);
  PanelText->set_active(true);
}

template <const PlayerTable& Table>
void PlayerLevel<Table>::update() {
  // Every test reads the countdown as the frame found it; it falls only at the end.
  show_countdown(*Timer, CountDown);
  for (std::size_t i = 0; i < Table.check_count(); ++i) {
    if (Table.check(i).holds(CountDown) && !is_still(PlayerInput::Instance->MoveInput()))
      death_sequence();
  }
  if (kTimeOutWindow.holds(CountDown)) death_sequence();
  lower_countdown(CountDown, engine().delta_time());
}

template <const PlayerTable& Table>
void PlayerLevel<Table>::death_sequence() {
  Death();
  hit();
  InvokeOver();
  Panel123->set_active(false);
  PanelText->set_active(false);
}

template <const PlayerTable& Table>
void PlayerLevel<Table>::trigger_enter(GameObject& other) {
  if (other.compare_tag("LigneRed")) InvokeWin();
}

template <const PlayerTable& Table>
void PlayerLevel<Table>::Death() {
  anim->set_bool(kHashDeath, true);
}

template <const PlayerTable& Table>
void PlayerLevel<Table>::hit() {
  const Vec3 at = object().position() + Vec3(0.0f, kBloodRaise, 0.0f);
  engine().spawn(*blood, at, identity_rotation());
}

template <const PlayerTable& Table>
void PlayerLevel<Table>::InvokeOver() {
  invoke(Table.over_method, kOverDelay);
}

template <const PlayerTable& Table>
void PlayerLevel<Table>::Over() {
  PanelOver->set_active(true);
  LevelSound::Instance->Aud();
}

template <const PlayerTable& Table>
void PlayerLevel<Table>::InvokeWin() {
  invoke(Table.win_method, kWinDelay);
}

template <const PlayerTable& Table>
void PlayerLevel<Table>::Win() {
  engine().load_scene(Table.level.win_scene);
}

template class PlayerLevel<kPlayerG1>;
template class PlayerLevel<kPlayerG11>;
template class PlayerLevel<kPlayerG2>;
template class PlayerLevel<kPlayerG22>;
template class PlayerLevel<kPlayerG3>;
template class PlayerLevel<kPlayerG4>;

}  // namespace rl
