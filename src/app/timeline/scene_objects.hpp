#pragma once
// Which objects of a level scene carry the level's player controller, robot, watch schedule and
// contestants: the names the trace uses for them. Read from the scene file as the game loads it.

#include <string>

#include "app/timeline/timeline_model.hpp"
#include "app/timeline/trace_overlay.hpp"

namespace rl::timeline {

// False, with the reason, when the scene cannot be loaded.
bool find_scene_objects(const LevelPlan& plan, SceneObjects& out, std::string& error);

}  // namespace rl::timeline
