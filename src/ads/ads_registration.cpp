/*
 * Passes the registry on to the ad controller's own registration.
 */
#include "ads/ads_registration.hpp"

#include "ads/ad_controller.hpp"

namespace rl {

void register_ads_components(TypeRegistry& registry) {
  AdController::register_type(registry);
}

}  // namespace rl
