#pragma once
// The next-level controller of a win scene (Win1, Win2, Win3), named after its scene. nextLevel()
// is bound to the scene's next-level button: behind the network gate, it loads the next level and
// asks the ad controller for an interstitial, or shows its no-internet panel when the gate fails.
// The win scene of the last level has none: it ends the game. One class per row of the
// catalogue's win_controllers(), with the row as its data; each keeps its own Instance.

#include "levels/level_catalogue.hpp"
#include "platform/component.hpp"
#include "platform/ref.hpp"

namespace rl {

class Engine;
class GameObject;
class TypeRegistry;

class WinController : public Component {
 public:
  static constexpr const char* kKindName = "WinController";
  static void register_kind(TypeRegistry& registry, const WinRow& row);

  // The controller of a kind: registered at start when none is alive. Nothing reads it (each
  // engine keeps its own).
  static Ref<WinController> Instance(Engine& engine, const TypeInfo& kind);
  // The no-internet panel, from the scene.
  Ref<GameObject> PanelInternet;

  void start() override;
  void nextLevel();
};

}  // namespace rl
