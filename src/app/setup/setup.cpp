#include "app/setup/setup.hpp"

#include "platform/engine.hpp"

namespace rl {

void install_game(Engine& engine) {
  // Platform services and their component kinds.
  (void)engine;
  // Game component kinds, one block per subsystem.
}

}  // namespace rl
