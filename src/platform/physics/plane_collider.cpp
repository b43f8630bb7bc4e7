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

}  // namespace rl
