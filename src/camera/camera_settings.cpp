/*
 * Exposes the references as scene fields and fills them on request, the rig through a named child
 * and the character through the engine.
 */
#include "camera/camera_settings.hpp"

#include "platform/engine.hpp"
#include "platform/type_registry.hpp"
#include "player/player_controller.hpp"

namespace rl {

void CameraSettings::register_type(TypeRegistry& r) {
  r.add<CameraSettings>("CameraSettings")
      .field("follow", &CameraSettings::follow)
      .field("lookAt", &CameraSettings::lookAt)
      .field("keyboardAndMouseCamera", &CameraSettings::keyboardAndMouseCamera)
      .field("keyboardAndMouseCamera1", &CameraSettings::keyboardAndMouseCamera1)
      .method<&CameraSettings::Reset>("Reset");
}

// The two lookups are independent: a missing rig child does not keep the character's references
// from being filled.
void CameraSettings::Reset() {
  if (GameObject* rig = object().child(k_RigName))
    keyboardAndMouseCamera = rig->get_component<FreeLookRig>();
  // Exact and case-sensitive: a renamed or copied character leaves the references alone.
  if (PlayerController* character = engine().find_first<PlayerController>();
      character && character->object().name() == k_CharacterName) {
    // Only the first controller is tested; if another character comes first, a later "Keldra" is
    // not looked for.
    follow = character->object();
    lookAt = character->object().child(k_HeadTargetName);
  }
}

}  // namespace rl
