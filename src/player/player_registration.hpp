#pragma once
// Registers the player character's component kinds (input, motor, hit points, melee weapon,
// random sound players) so scene files can name them.

namespace rl {

class TypeRegistry;

void register_player_components(TypeRegistry& registry);

}  // namespace rl
