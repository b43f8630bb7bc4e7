#include "levels/level_sound.hpp"

#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void LevelSound::register_type(TypeRegistry& r) {
  r.add<LevelSound>(kKindName).method<&LevelSound::Aud>("Aud");
}

void LevelSound::start() {
  if (!Instance) Instance = this;
  source = object().get_component<AudioSource>();
  source->play();
}

void LevelSound::Aud() {
  source->stop();
}

}  // namespace rl
