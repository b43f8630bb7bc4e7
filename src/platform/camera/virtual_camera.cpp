/*
 * Registers the virtual camera's three scene fields by member pointer, so each needs no reader of
 * its own.
 */
#include "platform/camera/virtual_camera.hpp"

#include "platform/type_registry.hpp"

namespace rl {

void VirtualCamera::register_type(TypeRegistry& r) {
  r.add<VirtualCamera>("VirtualCamera")
      .field("look_at", &VirtualCamera::look_at)
      .field("follow", &VirtualCamera::follow)
      .field("field_of_view", &VirtualCamera::field_of_view);
}

}  // namespace rl
