#include "ads/ads_registration.hpp"

#include "ads/orvaneads_rvb.hpp"

namespace rl {

void register_ads_components(TypeRegistry& registry) {
  orvaneadsRVB::register_type(registry);
}

}  // namespace rl
