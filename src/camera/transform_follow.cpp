/*
 * Hands this object and its target to copy_world_pose on every late update, keeping no state
 * between frames.
 */
#include "camera/transform_follow.hpp"

#include "camera/follow_pose.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void TransformFollow::register_type(TypeRegistry& r) {
  r.add<TransformFollow>("TransformFollow").field("target", &TransformFollow::target);
}

void TransformFollow::late_update() {
  copy_world_pose(object(), *target);
}

}  // namespace rl
