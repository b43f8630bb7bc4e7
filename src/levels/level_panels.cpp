#include "levels/level_panels.hpp"

#include "platform/type_registry.hpp"

namespace rl {

template <const PanelTable& Table>
void LevelPanels<Table>::register_type(TypeRegistry& r) {
  r.add<LevelPanels>(std::string(Table.name))
      .field("PanelRed", &LevelPanels::PanelRed)
      .field("PanelWin", &LevelPanels::PanelWin)
      .template method<&LevelPanels::panelred>("panelred")
      .template method<&LevelPanels::panelwin>("panelwin");
}

template <const PanelTable& Table>
void LevelPanels<Table>::start() {
  if (!Instance) Instance = this;
  PanelRed->set_active(false);
  PanelWin->set_active(false);
}

template <const PanelTable& Table>
void LevelPanels<Table>::panelred() {
  PanelRed->set_active(true);
}

template <const PanelTable& Table>
void LevelPanels<Table>::panelwin() {
  PanelWin->set_active(true);
}

template class LevelPanels<kManager1>;
template class LevelPanels<kManager11>;
template class LevelPanels<kManager2>;
template class LevelPanels<kManager3>;
template class LevelPanels<kManager4>;

}  // namespace rl
