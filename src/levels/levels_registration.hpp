#pragma once
// Registers every component kind of the level rules: the level families (PlayerG*, RebotG*,
// TimerSoundBloodG*, Manager*, Over*), the scene flow (Menu, Win1 ... Win3), Audi and the small
// scene scripts (aud, Button, Winir).

namespace rl {

class TypeRegistry;

void register_levels_components(TypeRegistry& registry);

}  // namespace rl
