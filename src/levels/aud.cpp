/*
 * Starts the object's own audio source in start(); soun(), registered to be callable by name,
 * stops that same source.
 */
#include "levels/aud.hpp"

#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void aud::register_type(TypeRegistry& r) {
  r.add<aud>("aud").method<&aud::soun>("soun");
}

void aud::start() {
  Instance = this;
  sound = object().get_component<AudioSource>();
  sound->play();
}

void aud::soun() {
  sound->stop();
}

}  // namespace rl
