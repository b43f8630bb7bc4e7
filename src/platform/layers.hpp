#pragma once
// The 32 named layers every object sits on. Queries filter by layer masks built from names.
// Layer 2 is the one ray casts leave out by default.

#include <array>
#include <cstdint>
#include <string_view>

namespace rl {

inline constexpr int kLayerCount = 32;
inline constexpr int kDefaultLayer = 0;
inline constexpr int kIgnoreRaysLayer = 2;
using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xffffffffu;
// Everything but the layer rays ignore.
inline constexpr LayerMask kDefaultRayMask = ~(1u << kIgnoreRaysLayer);

// Names of the layers; unnamed slots are empty.
const std::array<std::string_view, kLayerCount>& layer_names();
// Layer index of a name, or -1 when no layer has that name.
int layer_from_name(std::string_view name);
// Mask of the named layers (unknown names add nothing).
LayerMask layer_mask(std::initializer_list<std::string_view> names);

}  // namespace rl
