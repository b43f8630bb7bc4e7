#pragma once
// Puts this object exactly on another object's world pose once per fixed step. Execution order
// 9999, so it copies after every other component's fixed step (the player motor's included) and
// does not move between fixed steps. Needs `toFollow` set in the scene; with none, the copy is
// reported as a missing reference (once, repeats counted) and the object stays where it is.

#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"

namespace rl {

class TypeRegistry;

class FixedUpdateFollow : public Component {
 public:
  static constexpr const char* kKindName = "FixedUpdateFollow";
  static constexpr int kExecutionOrder = 9999;
  static void register_type(TypeRegistry& registry);

  Ref<GameObject> toFollow;  // the object whose world pose is copied

  void fixed_step() override;
};

}  // namespace rl
