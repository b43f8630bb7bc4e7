/*
 * Hides a level's two panels at start and shows each on a call by name or through Instance, which
 * keeps one holder for each registered kind.
 */
#include "levels/level_panels.hpp"

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void LevelPanels::register_kind(TypeRegistry& r, const std::string& name) {
  r.add<LevelPanels>(name)
      .field("PanelRed", &LevelPanels::PanelRed)
      .field("PanelWin", &LevelPanels::PanelWin)
      .method<&LevelPanels::panelred>("panelred")
      .method<&LevelPanels::panelwin>("panelwin");
}

Ref<LevelPanels> LevelPanels::Instance(Engine& engine, const TypeInfo& kind) {
  return engine.instance<LevelPanels>(kind);
}

void LevelPanels::start() {
  engine().claim_instance(*this);
  PanelRed->set_active(false);
  PanelWin->set_active(false);
}

// The watch schedule calls this in each frame of the final turn, so it must stay harmless to
// repeat.
void LevelPanels::panelred() {
  PanelRed->set_active(true);
}

void LevelPanels::panelwin() {
  PanelWin->set_active(true);
}

}  // namespace rl
