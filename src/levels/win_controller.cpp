#include "levels/win_controller.hpp"

#include "ads/ad_controller.hpp"
#include "levels/network_gate.hpp"
#include "platform/engine.hpp"
#include "platform/type_registry.hpp"

namespace rl {

template <const WinTable& Table>
void WinController<Table>::register_type(TypeRegistry& r) {
  auto b = r.add<WinController>(std::string(Table.name));
  if constexpr (Table.gated) b.field("PanelInternet", &WinController::PanelInternet);
  b.template method<&WinController::nextLevel>("nextLevel");
}

template <const WinTable& Table>
void WinController<Table>::start() {
  if (!Instance) Instance = this;
  if constexpr (Table.gated) PanelInternet->set_active(false);
}

template <const WinTable& Table>
void WinController<Table>::nextLevel() {
  if constexpr (Table.gated) {
    if (!network_gate(engine())) {
      PanelInternet->set_active(true);
      return;
    }
  }
  engine().load_scene(Table.next_scene);
  AdController::Instance->Showvideo();
}

template class WinController<kWin1>;
template class WinController<kWin11>;
template class WinController<kWin2>;
template class WinController<kWin22>;
template class WinController<kWin3>;

}  // namespace rl
