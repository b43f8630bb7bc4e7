#include "platform/number_text.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace rl {
namespace {

template <class T>
std::string ours(T v) {
  char buf[kNumberTextMax];
  return std::string(buf, number_text(buf, v));
}

template <class T>
std::string standard(T v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The trace's numbers must read exactly as this library's shortest std::to_chars prints them,
// so that traces written before and in builds without it stay byte for byte the same.
TEST(NumberText, MatchesShortestToChars) {
  const float floats[] = {0.0f,     -0.0f,    1.0f,      -1.0f,    0.1f,          0.25f,
                          1.0f / 3, 12.5f,    100.0f,    1e6f,     1234567.0f,    123456789.0f,
                          1e-5f,    0.0001f,  0.00012f,  1e-7f,    3.4028235e38f, 1.17549435e-38f,
                          1e-45f,   16.6667f, 59.98333f, -273.15f, 1e21f,         8388608.0f};
  for (float v : floats) EXPECT_EQ(ours(v), standard(v)) << standard(v);
  // Not numbers a trace writes, but a damaged run can carry them into a recording's header.
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  for (float v : {inf, -inf, nan, -nan}) EXPECT_EQ(ours(v), standard(v)) << standard(v);
  for (double v : {double{inf}, double{-inf}, double{nan}, double{-nan}})
    EXPECT_EQ(ours(v), standard(v)) << standard(v);
  const double doubles[] = {0.0,
                            1.0,
                            0.1,
                            1.0 / 3,
                            1.0 / 60,
                            5e-324,
                            1.7976931348623157e308,
                            1e15,
                            1e16,
                            123456789012345680.0,
                            2.5e-7,
                            4.35,
                            9007199254740993.0};
  for (double v : doubles) EXPECT_EQ(ours(v), standard(v)) << standard(v);
}

TEST(NumberText, MatchesShortestToCharsOnRandomBitPatterns) {
  std::mt19937_64 random(7);
  int compared = 0;
  while (compared < 50000) {
    const std::uint64_t bits = random();
    float f;
    const std::uint32_t fbits = static_cast<std::uint32_t>(bits);
    std::memcpy(&f, &fbits, sizeof f);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(f) || !std::isfinite(d)) continue;
    ASSERT_EQ(ours(f), standard(f));
    ASSERT_EQ(ours(d), standard(d));
    // Game-sized values too: positions and times with a few decimals.
    const float game =
        static_cast<float>(static_cast<std::int64_t>(bits % 2000000) - 1000000) / 1000.0f;
    ASSERT_EQ(ours(game), standard(game));
    ++compared;
  }
}

}  // namespace
}  // namespace rl
