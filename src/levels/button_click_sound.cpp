/*
 * Exposes the clip and the click method by name, and plays the clip through the audio source
 * looked up at start.
 */
#include "levels/button_click_sound.hpp"

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void ButtonClickSound::register_type(TypeRegistry& r) {
  r.add<ButtonClickSound>(kKindName)
      .field("sounButton", &ButtonClickSound::sounButton)
      .method<&ButtonClickSound::audButton>("audButton");
}

Ref<ButtonClickSound> ButtonClickSound::Instance(Engine& engine) {
  return engine.instance<ButtonClickSound>();
}

void ButtonClickSound::start() {
  engine().set_instance(*this);
  // Must happen before the first click: audButton() uses source without a lookup of its own.
  source = object().get_component<AudioSource>();
}

void ButtonClickSound::audButton() {
  source->play_one_shot(sounButton, 1.0f);
}

}  // namespace rl
