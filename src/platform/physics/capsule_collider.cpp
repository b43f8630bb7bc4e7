/*
 * Supplies the capsule shape from radius and height and tells whether a given shape still matches
 * them.
 */
#include "platform/physics/capsule_collider.hpp"

#include "platform/type_registry.hpp"

namespace rl {

void CapsuleCollider::register_type(TypeRegistry& registry) {
  auto b = registry.add<CapsuleCollider>("CapsuleCollider");
  base_fields(b)
      .field("radius", &CapsuleCollider::radius, kPositiveLength)
      .field("height", &CapsuleCollider::height, kLength);
}

ColliderShape CapsuleCollider::shape() const {
  return ColliderShape::capsule(radius, height);
}

bool CapsuleCollider::shape_is(const ColliderShape& s) const {
  // Exact comparison, so even a tiny edit to either counts as different.
  return s.radius == radius && s.height == height;
}

}  // namespace rl
