/*
 * Plays its object's sound from start until it is stopped by name.
 */
#include "levels/scene_sound.hpp"

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void SceneSound::register_type(TypeRegistry& r) {
  r.add<SceneSound>(kKindName).method<&SceneSound::soun>("soun");
}

Ref<SceneSound> SceneSound::Instance(Engine& engine) {
  return engine.instance<SceneSound>();
}

void SceneSound::start() {
  // Replaces any earlier holder, unlike the claim_instance() of LevelSound, which keeps a living
  // one.
  engine().set_instance(*this);
  sound = object().get_component<AudioSource>();
  sound->play();
}

void SceneSound::soun() {
  sound->stop();
}

}  // namespace rl
