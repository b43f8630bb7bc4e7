/*
 * Sets one animator bool at scene start, and again whenever it is called by name.
 */
#include "levels/victory_pose.hpp"

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void VictoryPose::register_type(TypeRegistry& r) {
  r.add<VictoryPose>(kKindName).method<&VictoryPose::winir>("winir");
}

Ref<VictoryPose> VictoryPose::Instance(Engine& engine) {
  return engine.instance<VictoryPose>();
}

void VictoryPose::start() {
  engine().claim_instance(*this);
  anim = object().get_component<Animator>();
  // Must follow the animator lookup above, since winir() goes through that reference.
  winir();
}

void VictoryPose::winir() {
  anim->set_bool(kHashVictory, true);
}

}  // namespace rl
