#pragma once
// The level panel holder (Manager1, Manager11, Manager2, Manager3, Manager4): keeps the level's
// red panel, shown by the watch schedule from the countdown's last second on, and a win panel
// shown only on request. Both start hidden. Scene component of a level ("Game22" uses Manager2);
// does nothing per frame. One class per distinct `panels` name of the level catalogue, made from
// the first row that names it (panels_row); each keeps its own Instance.

#include <cstddef>
#include <string>

#include "levels/level_catalogue.hpp"
#include "platform/component.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"
#include "platform/type_registry.hpp"

namespace rl {

template <std::size_t Row>
class LevelPanels : public Component {
  static_assert(panels_row(Row) == Row, "a row sharing a panel holder uses the first row's class");

 public:
  static constexpr const char* kKindName = kLevelRows[Row].panels.data();
  static void register_type(TypeRegistry& registry);

  // The level's panel holder: registered at start when none is alive (each engine keeps its own).
  static Ref<LevelPanels> Instance(Engine& engine) { return engine.instance<LevelPanels>(); }
  Ref<GameObject> PanelRed;  // the red panel, from the scene
  Ref<GameObject> PanelWin;  // a win panel, from the scene

  void start() override;
  void panelred();  // shows PanelRed
  void panelwin();  // shows PanelWin (for a scene's button or event)
};

// The panel holder class of a level catalogue row.
template <std::size_t Row>
using PanelsOf = LevelPanels<panels_row(Row)>;

template <std::size_t Row>
void LevelPanels<Row>::register_type(TypeRegistry& r) {
  r.add<LevelPanels>(std::string(kLevelRows[Row].panels))
      .field("PanelRed", &LevelPanels::PanelRed)
      .field("PanelWin", &LevelPanels::PanelWin)
      .template method<&LevelPanels::panelred>("panelred")
      .template method<&LevelPanels::panelwin>("panelwin");
}

template <std::size_t Row>
void LevelPanels<Row>::start() {
  engine().claim_instance(*this);
  PanelRed->set_active(false);
  PanelWin->set_active(false);
}

template <std::size_t Row>
void LevelPanels<Row>::panelred() {
  PanelRed->set_active(true);
}

template <std::size_t Row>
void LevelPanels<Row>::panelwin() {
  PanelWin->set_active(true);
}

}  // namespace rl
