/*
 * Turns layer names into indices and bit masks by searching one fixed table in order.
 */
#include "platform/layers.hpp"

namespace rl {

const std::array<std::string_view, kLayerCount>& layer_names() {
  static const std::array<std::string_view, kLayerCount> names = {
      "Default", "Effects",     "Ignore Raycast", "Water",   "UI",    "Player",
      "Enemy",   "Environment", "Contestant",     "Trigger", "Camera"};
  return names;
}

int layer_from_name(std::string_view name) {
  // Unnamed slots hold empty strings, so an empty name would otherwise match slot 11.
  if (name.empty()) return -1;
  const auto& names = layer_names();
  for (int i = 0; i < kLayerCount; ++i)
    if (names[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

LayerMask layer_mask(std::initializer_list<std::string_view> names) {
  LayerMask m = 0;
  // "Water" (3) and "UI" (4) give 8 | 16 = 24.
  for (auto n : names)
    if (int l = layer_from_name(n); l >= 0) m |= 1u << l;
  return m;
}

}  // namespace rl
