#pragma once
// A solid or trigger sphere on a scene object; its radius grows with the object's largest scale
// axis. Scene files set radius and centre; the PhysicsSystem keeps it on the object (see
// Collider).

#include "platform/physics/collider.hpp"

namespace rl {

class SphereCollider : public Collider {
 public:
  static constexpr const char* kKindName = "SphereCollider";
  static void register_type(TypeRegistry& registry);

  float radius = 0.5f;  // metres, before the object's scale

 protected:
  ColliderShape shape() const override;
  bool shape_is(const ColliderShape& s) const override;
};

}  // namespace rl
