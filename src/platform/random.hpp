#pragma once
// The one seedable random generator of the game (xoshiro128**). Its own distributions, so a seed
// gives the same numbers with any compiler and standard library.

#include <array>
#include <cstdint>

#include "platform/math.hpp"

namespace rl {

class Random {
 public:
  using State = std::array<std::uint32_t, 4>;

  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);
  // The generator's whole state: set back, it gives the same numbers again. An all-zero state,
  // which the generator can never leave, becomes {1, 0, 0, 0} (as in reseed()).
  State state() const { return {s_[0], s_[1], s_[2], s_[3]}; }
  void set_state(const State& state);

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
