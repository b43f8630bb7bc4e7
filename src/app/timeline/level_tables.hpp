#pragma once
// The one place the timeline reaches the game's level data (the level catalogue and its
// contestant rows): it turns a layout into a LevelPlan.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/timeline/timeline_model.hpp"

namespace rl {
class LevelCatalogue;
}

namespace rl::timeline {

// The plan of the level played in `scene` ("Game22"); nullopt for a scene that is no level.
std::optional<LevelPlan> level_plan(const LevelCatalogue& catalogue, std::string_view scene);

// The level scenes in catalogue order ("Game1", "Game11", "Game2", ... as the game ships).
std::vector<std::string> level_scenes(const LevelCatalogue& catalogue);

}  // namespace rl::timeline
