/*
 * Supplies the box shape from the full size and tells whether a given shape still matches it.
 */
#include "platform/physics/box_collider.hpp"

#include "platform/type_registry.hpp"

namespace rl {

void BoxCollider::register_type(TypeRegistry& registry) {
  auto b = registry.add<BoxCollider>("BoxCollider");
  base_fields(b).field("size", &BoxCollider::size, kLength);
}

ColliderShape BoxCollider::shape() const {
  return ColliderShape::box(size * 0.5f);
}

bool BoxCollider::shape_is(const ColliderShape& s) const {
  // Halves as shape does: size 3 compares as 1.5.
  return s.half_extents == size * 0.5f;
}

}  // namespace rl
