#include "levels/win_controller.hpp"

#include "ads/ad_controller.hpp"
#include "levels/network_gate.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void WinController::register_kind(TypeRegistry& r, const WinRow& row) {
  auto b = r.add<WinController>(row.name);
  b.data(row);
  b.field("PanelInternet", &WinController::PanelInternet);
  b.method<&WinController::nextLevel>("nextLevel");
}

Ref<WinController> WinController::Instance(Engine& engine, const TypeInfo& kind) {
  return engine.instance<WinController>(kind);
}

void WinController::start() {
  engine().claim_instance(*this);
  PanelInternet->set_active(false);
}

void WinController::nextLevel() {
  const WinRow& row = type().data<WinRow>();
  if (!network_gate(engine())) {
    PanelInternet->set_active(true);
    return;
  }
  engine().load_scene(row.next_scene);
  AdController::Instance(engine())->Showvideo();
}

}  // namespace rl
