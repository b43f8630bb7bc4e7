#pragma once
// The camera's scene references: what the rig follows, where it looks and the free-look rigs.
// Nothing reads it at run time. Reset() is the editor-time fill-in, callable by name ("Reset")
// from tools: it takes the rig from the child "KeyboardAndMouseFreeLookRig" and, when the
// scene's first PlayerController sits on an object named exactly "Keldra", that object and its
// child "HeadTarget". Sits on the object above the rig.

#include "platform/camera/free_look_rig.hpp"
#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"

namespace rl {

class TypeRegistry;

class CameraSettings : public Component {
 public:
  static constexpr const char* kKindName = "CameraSettings";
  static constexpr const char* k_RigName = "KeyboardAndMouseFreeLookRig";
  static constexpr const char* k_CharacterName = "Keldra";
  static constexpr const char* k_HeadTargetName = "HeadTarget";
  static void register_type(TypeRegistry& registry);

  Ref<GameObject> follow;                    // the object the rig follows (the character)
  Ref<GameObject> lookAt;                    // the point the rig aims at (the character's head)
  Ref<FreeLookRig> keyboardAndMouseCamera;   // the rig under this object, found by Reset
  Ref<FreeLookRig> keyboardAndMouseCamera1;  // a second rig; set only in the scene

  // Fills the references found in the scene; what is not found is left as it was.
  void Reset();
};

}  // namespace rl
