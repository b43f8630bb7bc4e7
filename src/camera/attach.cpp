/*
 * Exposes the reference and the private `attach` by name; each call makes one copy through
 * copy_world_pose.
 */
#include "camera/attach.hpp"

#include "camera/follow_pose.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void Attach::register_type(TypeRegistry& r) {
  r.add<Attach>("Attach").field("toFollow", &Attach::toFollow).method<&Attach::attach>("attach");
}

void Attach::attach() {
  copy_world_pose(object(), *toFollow);
}

}  // namespace rl
