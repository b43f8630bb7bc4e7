#pragma once
// The way out of a level or the end of the game that a player expects: back to the menu, or the
// game from its first level again. Bound to the game-over panel's and the last win scene's
// buttons, and called by the front end's pause menu; does nothing per frame. No network gate and
// no advert: the menu's start button has those.

#include "platform/component.hpp"

namespace rl {

class Engine;
class TypeRegistry;

class SceneExit : public Component {
 public:
  static constexpr const char* kKindName = "SceneExit";
  static void register_type(TypeRegistry& registry);

  // Loads the build's first scene, the menu. Its ad controller is built only the first time the
  // menu loads ("once" in the scene file), so the one made at the game's start stays the only one.
  void ToMenu();
  // Loads the first level of the catalogue.
  void PlayAgain();

  // Back to the menu from wherever the game is (the front end's pause menu): through the scene's
  // SceneExit when it has one, else by loading the build's first scene.
  static void leave_to_menu(Engine& engine);
};

}  // namespace rl
