#pragma once
// Registers every component kind of the level rules: the level families (PlayerG*, RebotG*,
// TimerSoundBloodG*, Manager*, Over*), the scene flow (Menu, Win1 ... Win3), the level sound and
// the small scene scripts (the scene sound, the button click sound, the victory pose).

namespace rl {

class TypeRegistry;

void register_levels_components(TypeRegistry& registry);

}  // namespace rl
