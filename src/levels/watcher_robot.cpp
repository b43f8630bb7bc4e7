#include "levels/watcher_robot.hpp"

#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

template <const RobotTable& Table>
void WatcherRobot<Table>::register_type(TypeRegistry& r) {
  r.add<WatcherRobot>(std::string(Table.name))
      .template method<&WatcherRobot::animRebot>("animRebot")
      .template method<&WatcherRobot::idleRebot>("idleRebot")
      .template method<&WatcherRobot::reteurIdle>("reteurIdle");
}

template <const RobotTable& Table>
void WatcherRobot<Table>::start() {
  if (!Instance) Instance = this;
  anim = object().template get_component<Animator>();
  anim->set_bool(kHashRotation, false);
  anim->set_bool(kHashIdle, true);
}

template <const RobotTable& Table>
void WatcherRobot<Table>::animRebot() {
  anim->set_bool(kHashRotation, true);
  anim->set_bool(kHashIdle, false);
}

template <const RobotTable& Table>
void WatcherRobot<Table>::idleRebot() {
  anim->set_bool(kHashIdle, true);
  anim->set_bool(kHashRotation, false);
}

template <const RobotTable& Table>
void WatcherRobot<Table>::reteurIdle() {
  invoke("idleRebot", kReturnDelay);
}

template class WatcherRobot<kRebotG1>;
template class WatcherRobot<kRebotG11>;
template class WatcherRobot<kRebotG2>;
template class WatcherRobot<kRebotG22>;
template class WatcherRobot<kRebotG3>;
template class WatcherRobot<kRebotG4>;

}  // namespace rl
