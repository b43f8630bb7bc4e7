#pragma once
// Puts this object exactly on another object's world pose each time `attach` is called by name
// (an animation event, a scene event); it never moves on its own. Needs `toFollow` set in the
// scene; with none, the call is reported as a missing reference and the object stays put.

#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"

namespace rl {

class TypeRegistry;

class Attach : public Component {
 public:
  static constexpr const char* kKindName = "Attach";
  static void register_type(TypeRegistry& registry);

  Ref<GameObject> toFollow;  // the object whose world pose is copied

 private:
  void attach();
};

}  // namespace rl
