#pragma once
// A solid or trigger box on a scene object, turned and scaled with it. Scene files set its size
// and centre; the PhysicsSystem keeps it on the object every fixed step (see Collider).

#include "platform/physics/collider.hpp"

namespace rl {

class BoxCollider : public Collider {
 public:
  static constexpr const char* kKindName = "BoxCollider";
  static void register_type(TypeRegistry& registry);

  Vec3 size{1.0f};  // full size along the object's local axes, metres, before its scale

 protected:
  ColliderShape shape() const override;
  bool shape_is(const ColliderShape& s) const override;
};

}  // namespace rl
