/*
 * Starts its object's audio source and lets Aud() stop it.
 */
#include "levels/audi.hpp"

#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void Audi::register_type(TypeRegistry& r) {
  r.add<Audi>("Audi").method<&Audi::Aud>("Aud");
}

void Audi::start() {
  // An Instance that is already set is kept, not replaced.
  if (!Instance) Instance = this;
  audi = object().get_component<AudioSource>();
  audi->play();
}

void Audi::Aud() {
  audi->stop();
}

}  // namespace rl
