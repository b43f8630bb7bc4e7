#pragma once
// Puts this object exactly on another object's world pose (position and rotation, not scale)
// once per frame, in the late update, so it sees where every frame update left the target.
// Needs `target` set in the scene; with none, the copy is reported as a missing reference (once,
// repeats counted) and the object stays where it is.

#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"

namespace rl {

class TypeRegistry;

class TransformFollow : public Component {
 public:
  static constexpr const char* kKindName = "TransformFollow";
  static void register_type(TypeRegistry& registry);

  Ref<GameObject> target;  // the object whose world pose is copied

  void late_update() override;
};

}  // namespace rl
