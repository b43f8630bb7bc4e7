/*
 * The pose methods keep the animator's two bools opposite and work through the reference that
 * start() fetches, so they must be called after it.
 */
#include "levels/watcher_robot.hpp"

#include "platform/animation/animator.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void WatcherRobot::register_kind(TypeRegistry& r, const std::string& name) {
  r.add<WatcherRobot>(name)
      .method<&WatcherRobot::animRebot>("animRebot")
      .method<&WatcherRobot::idleRebot>("idleRebot")
      .method<&WatcherRobot::reteurIdle>("reteurIdle");
}

Ref<WatcherRobot> WatcherRobot::Instance(Engine& engine, const TypeInfo& kind) {
  return engine.instance<WatcherRobot>(kind);
}

void WatcherRobot::start() {
  engine().claim_instance(*this);
  anim = object().get_component<Animator>();
  anim->set_bool(kHashRotation, false);
  anim->set_bool(kHashIdle, true);
}

void WatcherRobot::animRebot() {
  anim->set_bool(kHashRotation, true);
  anim->set_bool(kHashIdle, false);
}

void WatcherRobot::idleRebot() {
  anim->set_bool(kHashIdle, true);
  anim->set_bool(kHashRotation, false);
}

// The delayed call goes by name, so it depends on the name given in register_kind. Calls at 0 s
// and 1 s lead to returns at 3 s and 4 s.
void WatcherRobot::reteurIdle() {
  invoke("idleRebot", kReturnDelay);
}

bool WatcherRobot::turned() const {
  return anim && anim->get_bool(kHashRotation);
}

}  // namespace rl
