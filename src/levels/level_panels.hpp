#pragma once
// The level panel holder (Manager1, Manager11, Manager2, Manager3, Manager4): keeps the level's
// red panel, shown by the watch schedule from the countdown's last second on, and a win panel
// shown only on request. Both start hidden. Scene component of a level ("Game22" uses Manager2);
// does nothing per frame. One class per distinct `panels` name of the level layouts; each keeps
// its own Instance.

#include <string>

#include "platform/component.hpp"
#include "platform/ref.hpp"

namespace rl {

class Engine;
class GameObject;
class TypeRegistry;

class LevelPanels : public Component {
 public:
  static constexpr const char* kKindName = "LevelPanels";
  static void register_kind(TypeRegistry& registry, const std::string& name);

  // The level's panel holder of a kind: registered at start when none is alive (each engine
  // keeps its own).
  static Ref<LevelPanels> Instance(Engine& engine, const TypeInfo& kind);
  Ref<GameObject> PanelRed;  // the red panel, from the scene
  Ref<GameObject> PanelWin;  // a win panel, from the scene

  void start() override;
  void panelred();  // shows PanelRed
  void panelwin();  // shows PanelWin (for a scene's button or event)
};

}  // namespace rl
