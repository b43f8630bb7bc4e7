/*
 * Copies the followed object's pose in each fixed step, registered with a late order so it does
 * not trail one step behind.
 */
#include "camera/fixed_update_follow.hpp"

#include "camera/follow_pose.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void FixedUpdateFollow::register_type(TypeRegistry& r) {
  r.add<FixedUpdateFollow>("FixedUpdateFollow")
      .field("toFollow", &FixedUpdateFollow::toFollow)
      .order(kExecutionOrder);
}

void FixedUpdateFollow::fixed_step() {
  copy_world_pose(object(), *toFollow);
}

}  // namespace rl
