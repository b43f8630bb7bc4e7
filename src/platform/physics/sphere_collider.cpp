/*
 * Registers the sphere's radius beside the fields shared by colliders, and builds and compares the
 * shape that describes it, both from the unscaled radius.
 */
#include "platform/physics/sphere_collider.hpp"

#include "platform/type_registry.hpp"

namespace rl {

void SphereCollider::register_type(TypeRegistry& registry) {
  auto b = registry.add<SphereCollider>("SphereCollider");
  base_fields(b).field("radius", &SphereCollider::radius, kPositiveLength);
}

ColliderShape SphereCollider::shape() const {
  return ColliderShape::sphere(radius);
}

bool SphereCollider::shape_is(const ColliderShape& s) const {
  return s.radius == radius;
}

}  // namespace rl
