#include "levels/menu.hpp"

#include "ads/orvaneads_rvb.hpp"
#include "levels/network_gate.hpp"
#include "platform/engine.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void Menu::register_type(TypeRegistry& r) {
  r.add<Menu>("Menu")
      .field("PanelInternet", &Menu::PanelInternet)
      .method<&Menu::StartButton>("StartButton")
      .method<&Menu::InvokeStart>("InvokeStart");
}

void Menu::start() {
  PanelInternet->set_active(false);
  aud = object().get_component<AudioSource>();
  aud->stop();
}

void Menu::StartButton() {
  if (!network_gate(engine())) {
    PanelInternet->set_active(true);
    return;
  }
  invoke("InvokeStart", kStartDelay);
  aud->play();
  orvaneadsRVB::Instance->Showvideo();
}

void Menu::InvokeStart() {
  engine().load_scene("Game1");
}

}  // namespace rl
