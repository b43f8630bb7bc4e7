/*
 * Puts the obstacle on the navigation service's list while it is enabled, and each change marks
 * the mesh for rebuilding.
 */
#include "platform/navigation/nav_obstacle.hpp"

#include "platform/navigation/navigation_system.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void NavObstacle::register_type(TypeRegistry& registry) {
  registry.add<NavObstacle>(kKindName)
      .field("size", &NavObstacle::size, kLength)
      .field("center", &NavObstacle::center, kPlace);
}

void NavObstacle::enable() {
  navigation(engine()).add(*this);
}

void NavObstacle::disable() {
  // A missing service is tolerated here, whereas enable throws.
  if (NavigationSystem* s = engine().system<NavigationSystem>()) s->remove(*this);
}

}  // namespace rl
