#pragma once
// The one place the timeline reaches the game's tables (the level catalogue and the contestant
// member tables): it turns them into a LevelPlan. When those tables change shape, this file's
// source is the one to follow.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/timeline/timeline_model.hpp"

namespace rl::timeline {

// The plan of the level played in `scene` ("Game22"); nullopt for a scene that is no level.
std::optional<LevelPlan> level_plan(std::string_view scene);

// The level scenes in catalogue order: "Game1", "Game11", "Game2", "Game22", "Game3", "Game4".
std::vector<std::string> level_scenes();

}  // namespace rl::timeline
