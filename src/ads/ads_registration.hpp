#pragma once
// Registers the advertising component kinds (the ad controller, "orvaneadsRVB" in scenes).

namespace rl {

class TypeRegistry;

void register_ads_components(TypeRegistry& registry);

}  // namespace rl
