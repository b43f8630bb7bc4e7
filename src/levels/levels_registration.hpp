#pragma once
// Registers every component kind of the level rules: the menu, the level sound and the small
// scene scripts (the scene sound, the button click sound, the victory pose, the scene exit),
// then the level families once per layout of the catalogue (PlayerG*, RebotG*,
// TimerSoundBloodG*, Manager*, Over*) and the next-level controllers once per row of theirs
// (Win1 ... Win3). A name a level file brings that is already a kind of the game
// is refused with a LoadError at the place the file wrote it.

namespace rl {

class LevelCatalogue;
class TypeRegistry;

void register_levels_components(TypeRegistry& registry, const LevelCatalogue& catalogue);

}  // namespace rl
