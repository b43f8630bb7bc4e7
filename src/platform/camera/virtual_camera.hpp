#pragma once
// A virtual camera: a placed point of view that aims at a look-at target. Scene data read by the
// camera settings of the game and by the front end that renders through it.

#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"

namespace rl {

class TypeRegistry;

class VirtualCamera : public Component {
 public:
  static constexpr const char* kKindName = "VirtualCamera";
  static void register_type(TypeRegistry& registry);

  Ref<GameObject> look_at;      // the object the camera aims at; none keeps its own rotation
  Ref<GameObject> follow;       // the object it stays with; none keeps its own position
  float field_of_view = 60.0f;  // vertical, degrees
};

}  // namespace rl
