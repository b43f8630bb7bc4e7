#pragma once
// An endless flat ground through the object's position (plus centre), facing the object's local
// up: nothing falls past it, however far from the object. For a floor with edges use a
// BoxCollider. The PhysicsSystem keeps it on the object (see Collider).

#include "platform/physics/collider.hpp"

namespace rl {

class PlaneCollider : public Collider {
 public:
  static constexpr const char* kKindName = "PlaneCollider";
  static void register_type(TypeRegistry& registry);

 protected:
  ColliderShape shape() const override;
  bool shape_is(const ColliderShape& s) const override;
};

}  // namespace rl
