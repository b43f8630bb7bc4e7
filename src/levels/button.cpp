/*
 * Plays a clip set as a field through the object's own audio source when audButton() is called.
 */
#include "levels/button.hpp"

#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void Button::register_type(TypeRegistry& r) {
  r.add<Button>("Button")
      .field("sounButton", &Button::sounButton)
      .method<&Button::audButton>("audButton");
}

void Button::start() {
  Instance = this;
  aud = object().get_component<AudioSource>();
}

void Button::audButton() {
  // Relies on start() having fetched the source.
  aud->play_one_shot(sounButton, 1.0f);
}

}  // namespace rl
