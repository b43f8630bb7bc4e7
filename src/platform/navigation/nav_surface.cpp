/*
 * Lists the floor with the navigation service from enable to disable, either of which marks the
 * mesh for rebuilding.
 */
#include "platform/navigation/nav_surface.hpp"

#include "platform/navigation/navigation_system.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void NavSurface::register_type(TypeRegistry& registry) {
  registry.add<NavSurface>(kKindName)
      .field("size", &NavSurface::size, kLength)
      .field("center", &NavSurface::center, kPlace);
}

void NavSurface::enable() {
  navigation(engine()).add(*this);
}

void NavSurface::disable() {
  // Does nothing without a service, whereas enable throws.
  if (NavigationSystem* s = engine().system<NavigationSystem>()) s->remove(*this);
}

}  // namespace rl
