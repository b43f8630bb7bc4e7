/*
 * Supplies a parameterless plane as the collider's shape and registers the type with only the
 * shared base fields.
 */
#include "platform/physics/plane_collider.hpp"

#include "platform/type_registry.hpp"

namespace rl {

void PlaneCollider::register_type(TypeRegistry& registry) {
  auto b = registry.add<PlaneCollider>("PlaneCollider");
  base_fields(b);
}

ColliderShape PlaneCollider::shape() const {
  return ColliderShape::plane();
}

// Comparing the kind is enough: shape() passes no dimensions that could differ.
bool PlaneCollider::shape_is(const ColliderShape& s) const {
  return s.kind == ShapeKind::kPlane;
}

}  // namespace rl
