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
  // A level opened on its own (from the command line, no menu before it) has no ad controller:
  // it goes on to the next level without an advert.
  if (Ref<AdController> ads = AdController::Instance(engine())) ads->Showvideo();
}

}  // namespace rl
