/*
 * Spreads one 64-bit seed over four 32-bit words, then steps those words with shifts, xors and
 * rotations to give 32-bit numbers. The integer, float and ball draws all take their bits from
 * next_u32(), so each draw moves the shared state on and the order of calls decides the results.
 */
#include "platform/random.hpp"

namespace rl {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
// k must be 1 to 31: at 0 the right shift would be by 32, which is undefined.
std::uint32_t rotl(std::uint32_t x, int k) {
  return (x << k) | (x >> (32 - k));
}
}  // namespace

void Random::reseed(std::uint64_t seed) {
  std::uint64_t x = seed;
  std::uint64_t a = splitmix(x), b = splitmix(x);
  s_[0] = static_cast<std::uint32_t>(a);
  s_[1] = static_cast<std::uint32_t>(a >> 32);
  s_[2] = static_cast<std::uint32_t>(b);
  s_[3] = static_cast<std::uint32_t>(b >> 32);
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

void Random::set_state(const State& state) {
  for (std::size_t i = 0; i < 4; ++i) s_[i] = state[i];
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

std::uint32_t Random::next_u32() {
  const std::uint32_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 11);
  return result;
}

int Random::range_int(int min, int max) {
  if (max <= min) return min;
  // Widened first because max - min can exceed an int. For range_int(-3, 5) the span is 8; a draw
  // of 0x80000000 scales to 4 and returns 1.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  // Multiply-shift keeps it unbiased enough for a game and branch-free.
  const std::uint64_t r = (static_cast<std::uint64_t>(next_u32()) * span) >> 32;
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(r));
}

float Random::range_float(float min, float max) {
  // 24 random bits over [0, 2^24] inclusive gives both ends.
  const float u = static_cast<float>(next_u32() % 16777217u) / 16777216.0f;
  return min + (max - min) * u;
}

Vec3 Random::inside_unit_sphere() {
  // Draws points in the enclosing cube until one lands in the ball, about two tries on average, so
  // the number of draws used varies.
  for (;;) {
    Vec3 p{range_float(-1.0f, 1.0f), range_float(-1.0f, 1.0f), range_float(-1.0f, 1.0f)};
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
  }
}

}  // namespace rl
