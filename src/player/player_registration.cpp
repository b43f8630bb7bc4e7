/*
 * Passes one registry to the register_type of five component classes in turn, so each class keeps
 * its own registration and this function only gathers them.
 */
#include "player/player_registration.hpp"

#include "player/damageable.hpp"
#include "player/melee_weapon.hpp"
#include "player/player_controller.hpp"
#include "player/player_input.hpp"
#include "player/random_audio_player.hpp"

namespace rl {

void register_player_components(TypeRegistry& registry) {
  PlayerInput::register_type(registry);
  RandomAudioPlayer::register_type(registry);
  Damageable::register_type(registry);
  MeleeWeapon::register_type(registry);
  PlayerController::register_type(registry);
}

}  // namespace rl
