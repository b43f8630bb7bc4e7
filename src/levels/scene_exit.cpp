/*
 * Leaves the current scene for the first entry of the build's scene list or the catalogue's first
 * level. Both lists are checked for emptiness before their first entry is taken, and an empty one
 * is logged and leaves the scene running.
 */
#include "levels/scene_exit.hpp"

#include "levels/level_catalogue.hpp"
#include "platform/engine.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void SceneExit::register_type(TypeRegistry& r) {
  r.add<SceneExit>("SceneExit")
      .method<&SceneExit::ToMenu>("ToMenu")
      .method<&SceneExit::PlayAgain>("PlayAgain");
}

void SceneExit::ToMenu() {
  const auto& scenes = engine().scene_list();
  if (scenes.empty()) {
    engine().log().error("no menu to go back to: the build has no scene list");
    return;
  }
  engine().load_scene(scenes.front());
}

// Static, so it works in scenes without this component. The first one found is used; without one,
// an empty scene list means nothing happens and nothing is logged.
void SceneExit::leave_to_menu(Engine& engine) {
  SceneExit* exit = nullptr;
  engine.for_each_object([&exit](GameObject& o) {
    if (!exit) exit = o.get_component<SceneExit>();
  });
  if (exit)
    exit->ToMenu();
  else if (!engine.scene_list().empty())
    engine.load_scene(engine.scene_list().front());
}

void SceneExit::PlayAgain() {
  const LevelCatalogue& catalogue = level_catalogue(engine());
  if (catalogue.empty()) {
    engine().log().error("no level to play again: the build has no level files");
    return;
  }
  engine().load_scene(catalogue.first().scene);
}

}  // namespace rl
