#pragma once
// Registers the camera and follower component kinds (CameraSettings, CameraShake,
// TransformFollow, FixedUpdateFollow, Attach, TargetDistributor) so scene files can name them.
// Called once by the game's set-up.

namespace rl {

class TypeRegistry;

void register_camera_components(TypeRegistry& registry);

}  // namespace rl
