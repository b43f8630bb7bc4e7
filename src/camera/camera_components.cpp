/*
 * Gathers each kind's own register_type behind one call, so the caller needs none of their
 * headers.
 */
#include "camera/camera_components.hpp"

#include "camera/attach.hpp"
#include "camera/camera_settings.hpp"
#include "camera/camera_shake.hpp"
#include "camera/fixed_update_follow.hpp"
#include "camera/target_distributor.hpp"
#include "camera/transform_follow.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void register_camera_components(TypeRegistry& registry) {
  CameraSettings::register_type(registry);
  CameraShake::register_type(registry);
  TransformFollow::register_type(registry);
  FixedUpdateFollow::register_type(registry);
  Attach::register_type(registry);
  // A new kind needs its own line in this list before scene files can name it.
  TargetDistributor::register_type(registry);
}

}  // namespace rl
