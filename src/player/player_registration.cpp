#include "player/player_registration.hpp"

#include "player/player_input.hpp"
#include "player/random_audio_player.hpp"

namespace rl {

void register_player_components(TypeRegistry& registry) {
  PlayerInput::register_type(registry);
  RandomAudioPlayer::register_type(registry);
}

}  // namespace rl
