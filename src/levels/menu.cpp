/*
 * Takes a start press through the network gate, then on to a delayed scene load, with the sound
 * and the advert filling the wait.
 */
#include "levels/menu.hpp"

#include "ads/ad_controller.hpp"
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
  start_sound = object().get_component<AudioSource>();
  start_sound->stop();
}

void Menu::StartButton() {
  if (!network_gate(engine())) {
    PanelInternet->set_active(true);
    return;
  }
  invoke("InvokeStart", kStartDelay);
  // Only the first passing press sets this: presses at 10 s and 12 s both leave it at 16 s.
  if (start_due_ < 0.0) start_due_ = engine().time() + static_cast<double>(kStartDelay);
  start_sound->play();
  AdController::Instance(engine())->Showvideo();
}

void Menu::InvokeStart() {
  engine().load_scene("Game1");
}

}  // namespace rl
