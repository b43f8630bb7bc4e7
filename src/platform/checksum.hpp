#pragma once
// A 64-bit FNV-1a checksum of bytes, and its 16 hex digits: what files written by the game's own
// tools carry to say what they were made from and that they arrived whole.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rl {

inline constexpr std::uint64_t kChecksumStart = 14695981039346656037ull;

constexpr std::uint64_t checksum(std::span<const std::uint8_t> bytes,
                                 std::uint64_t h = kChecksumStart) {
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Lower-case, zero-padded: "00ff00ff00ff00ff".
inline std::string checksum_hex(std::uint64_t h) {
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4)
    s[static_cast<std::size_t>(i)] = "0123456789abcdef"[h & 15];
  return s;
}

}  // namespace rl
