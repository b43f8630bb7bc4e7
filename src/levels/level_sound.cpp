/*
 * Starts the music on its own object at scene start and lets the player's level controller silence
 * it through Instance.
 */
#include "levels/level_sound.hpp"

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void LevelSound::register_type(TypeRegistry& r) {
  r.add<LevelSound>(kKindName).method<&LevelSound::Aud>("Aud");
}

Ref<LevelSound> LevelSound::Instance(Engine& engine) {
  return engine.instance<LevelSound>();
}

void LevelSound::start() {
  engine().claim_instance(*this);
  source = object().get_component<AudioSource>();
  source->play();
}

// Uses the source that start() took, so start() must have run.
void LevelSound::Aud() {
  source->stop();
}

}  // namespace rl
