#pragma once
// Ranges of the physical quantities scene files give (sizes, radii, places), checked when a
// field is read (TypeBuilder::field with a range).

#include <cstdio>
#include <string>

namespace rl {

// The values a physical quantity can take (a size, a radius, a duration): every number of the
// field in [lo, hi], or in (lo, hi] when `above_lo`. Sizes the engine cannot use (zero, negative,
// beyond what physics and navigation hold) are refused at load instead of crashed on later.
struct FieldRange {
  float lo = 0.0f;
  float hi = 1e4f;
  bool above_lo = true;

  bool holds(float v) const { return (above_lo ? v > lo : v >= lo) && v <= hi; }
  std::string text() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, above_lo ? "above %g and at most %g" : "from %g to %g",
                  static_cast<double>(lo), static_cast<double>(hi));
    return buf;
  }
};
// Lengths in metres: above 0, at most 10 km.
inline constexpr FieldRange kPositiveLength{0.0f, 1e4f, true};
// Lengths in metres that may be 0 (a flat box side, no margin).
inline constexpr FieldRange kLength{0.0f, 1e4f, false};
// Places in metres, in a world of 100 km a side.
inline constexpr FieldRange kPlace{-1e5f, 1e5f, false};

}  // namespace rl
