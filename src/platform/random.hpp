#pragma once
// The one seedable random generator of the game (xoshiro128**). Its own distributions, so a seed
// gives the same numbers with any compiler and standard library.

#include <cstdint>

#include "platform/math.hpp"

namespace rl {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);

  std::uint32_t next_u32();
  // Uniform integer in [min, max); min when max <= min.
  int range_int(int min, int max);
  // Uniform float in [min, max] (both ends reachable).
  float range_float(float min, float max);
  // Uniform point inside the unit ball (|p| <= 1).
  Vec3 inside_unit_sphere();

 private:
  std::uint32_t s_[4];
};

}  // namespace rl
