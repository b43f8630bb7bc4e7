#pragma once
// Registers every component kind of the level rules: the level families once per level
// catalogue row (PlayerG*, RebotG*, TimerSoundBloodG*, Manager*, Over*), the next-level
// controllers once per row of theirs (Win1 ... Win3), the menu, the level sound and the small
// scene scripts (the scene sound, the button click sound, the victory pose).

namespace rl {

class TypeRegistry;

void register_levels_components(TypeRegistry& registry);

}  // namespace rl
