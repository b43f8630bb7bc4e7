/*
 * Loads the plan's scene in a fresh engine with the game installed, then matches component type
 * names against the plan to learn which objects carry them.
 */
#include "app/timeline/scene_objects.hpp"

#include "app/setup/setup.hpp"
#include "platform/engine.hpp"
#include "platform/load_error.hpp"

namespace rl::timeline {

bool find_scene_objects(const LevelPlan& plan, SceneObjects& out, std::string& error) {
  // Results of an earlier call are dropped, even when loading then fails.
  out = SceneObjects{};
  Engine engine{EngineConfig{}};
  try {
    install_game(engine);
    engine.load_scene_list("scenes/scenes.json");
    engine.load_scene_now(plan.scene);
  } catch (const LoadError& e) {
    error = e.what();
    return false;
  }
  for (const auto& object : engine.scene()->objects()) {
    for (const auto& component : object->components()) {
      const std::string& kind = component->type().name;
      // If several objects match, the last one wins; contestants, by contrast, are collected in a
      // list.
      if (kind == plan.player_kind) out.player = object->name();
      if (kind == plan.robot_kind) out.robot = object->name();
      if (kind == plan.watch_kind) out.watch_schedule = object->name();
      for (const ContestantPlan& c : plan.contestants)
        if (kind == c.name) out.contestants.emplace_back(c.name, object->name());
    }
  }
  return true;
}

}  // namespace rl::timeline
