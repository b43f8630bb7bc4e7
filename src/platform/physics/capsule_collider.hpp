#pragma once
// A solid or trigger capsule along the object's local up axis: its height follows the object's
// y scale, its radius the larger of the x and z scales. Scene files set radius, height and
// centre; the PhysicsSystem keeps it on the object (see Collider).

#include "platform/physics/collider.hpp"

namespace rl {

class CapsuleCollider : public Collider {
 public:
  static constexpr const char* kKindName = "CapsuleCollider";
  static void register_type(TypeRegistry& registry);

  float radius = 0.5f;  // metres, before the object's scale
  float height = 2.0f;  // metres end to end, both caps included, before the object's scale

 protected:
  ColliderShape shape() const override;
  bool shape_is(const ColliderShape& s) const override;
};

}  // namespace rl
