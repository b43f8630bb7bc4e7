#pragma once
// Fingerprints of bytes: 64-bit FNV-1a, written as 16 lowercase hex digits. They tell whether two
// files (or two sets of them) hold the same bytes; they are no protection against someone who
// means to forge a match.

#include <cstdint>
#include <string>
#include <string_view>

namespace rl {

inline constexpr std::uint64_t kFingerprintStart = 14695981039346656037ull;

// Folds `bytes` into the running fingerprint `h` (start from kFingerprintStart).
constexpr std::uint64_t fingerprint(std::string_view bytes, std::uint64_t h = kFingerprintStart) {
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

inline std::string fingerprint_text(std::uint64_t h) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kHex[h & 15];
  return out;
}

// Reads what fingerprint_text() writes; false for anything but 16 lowercase hex digits.
inline bool parse_fingerprint(std::string_view text, std::uint64_t& out) {
  if (text.size() != 16) return false;
  std::uint64_t h = 0;
  for (const char c : text) {
    int d = 0;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return false;
    h = h << 4 | static_cast<std::uint64_t>(d);
  }
  out = h;
  return true;
}

}  // namespace rl
