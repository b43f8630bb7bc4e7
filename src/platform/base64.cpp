/*
 * Turns bytes into Base64 text and back; the two forms differ in the last two characters of the
 * alphabet and in the padding. The decoder's lookup tables are built at compile time from the very
 * alphabets the encoder indexes, so the two directions cannot disagree. Decoding accepts only what
 * encoding can produce, which leaves one valid text per byte string in each form.
 */
#include "platform/base64.hpp"

#include <array>

namespace rl {

namespace {

constexpr std::string_view kStandard =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrl =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Inverts an alphabet: a character's entry is its 6-bit value and everything else stays -1, so one
// lookup both decodes and rejects.
constexpr std::array<std::int8_t, 256> values_of(std::string_view alphabet) {
  std::array<std::int8_t, 256> v{};
  v.fill(-1);
  for (int i = 0; i < 64; ++i)
    v[static_cast<unsigned char>(alphabet[static_cast<std::size_t>(i)])] =
        static_cast<std::int8_t>(i);
  return v;
}
constexpr auto kStandardValues = values_of(kStandard);
constexpr auto kUrlValues = values_of(kUrl);

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes, Base64 form) {
  const std::string_view alphabet = form == Base64::url ? kUrl : kStandard;
  const bool padded = form == Base64::standard;
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) out += alphabet[(n >> shift) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One byte left over gives two characters, two bytes give three, with the unused low bits zero
  // as the decoder demands: 0x4D becomes "TQ==", or "TQ" in the url form.
  if (rest > 0) {
    std::uint32_t n = bytes[i] << 16;
    if (rest == 2) n |= bytes[i + 1] << 8;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    if (rest == 2) out += alphabet[(n >> 6) & 63];
    if (padded) out.append(3 - rest, '=');
  }
  return out;
}

bool base64_decode(std::string_view text, std::vector<std::uint8_t>& out, std::size_t& bad,
                   Base64 form) {
  out.clear();
  const auto fail = [&](std::size_t at) {
    out.clear();
    bad = at;
    return false;
  };
  const auto& values = form == Base64::url ? kUrlValues : kStandardValues;
  std::size_t end = text.size();
  if (form == Base64::standard) {
    if (end % 4 != 0) return fail(end - 1);
    // At most two '=' close the text; any other '=' is outside the alphabet below.
    for (int k = 0; k < 2 && end > 0 && text[end - 1] == '='; ++k) --end;
  }
  out.reserve(end / 4 * 3 + 2);
  // The low `bits` bits of acc are still to be written. Older bits are never masked off: they
  // shift out of the top, and the cast to a byte drops them.
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < end; ++i) {
    const std::int8_t v = values[static_cast<unsigned char>(text[i])];
    if (v < 0) return fail(i);
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
    }
  }
  // One character past a whole group holds no byte; the bits left over must be zero.
  if (end % 4 == 1 || (acc & ((1u << bits) - 1)) != 0) return fail(end - 1);
  return true;
}

}  // namespace rl
