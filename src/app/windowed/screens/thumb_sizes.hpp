#pragma once
// The least sizes for a thumb and an eye on a phone: every button or touch target at least 48
// window units high and wide (about 9 mm on a 6-inch phone), every text a player must read at
// least 14 units to the em. A window unit is a CSS pixel in a browser and a point in a desktop
// window, so a window of a phone's size in points gets the same physical sizes as the page. The
// layouts draw in drawable pixels: `pixel_scale` is the drawable's pixels per window unit (a
// browser's device pixel ratio, a HiDPI screen's scale). On a desktop window of the usual size
// the designed sizes are larger than these and stand as they are.

#include <algorithm>

namespace rl {

struct ThumbSizes {
  static constexpr float kTargetUnits = 48.0f;
  // A text's size in the draw list is its line height: the font's em is 0.86 of it
  // (render/text_cache.cpp), so 14 units to the em is a line of 16.3.
  static constexpr float kTextUnits = 14.0f / 0.86f;

  float target = kTargetUnits;  // pixels
  float text = kTextUnits;      // pixels of line height

  ThumbSizes() = default;
  explicit ThumbSizes(float pixel_scale)
      : target(kTargetUnits * pixel_scale), text(kTextUnits * pixel_scale) {}

  // A designed size in pixels, raised to the least a thumb needs or an eye can read.
  float target_size(float designed) const { return std::max(designed, target); }
  float text_size(float designed) const { return std::max(designed, text); }
};

}  // namespace rl
