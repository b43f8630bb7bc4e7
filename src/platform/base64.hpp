#pragma once
// Base64 in the two forms the game writes, with no line breaks:
// - standard (A-Z a-z 0-9 + /, '=' padding): binary data inside the game's JSON files, such as
//   a baked navigation mesh;
// - url (A-Z a-z 0-9 - _, no padding): what an address may carry as it is, a run's link.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rl {

enum class Base64 { standard, url };

std::string base64_encode(std::span<const std::uint8_t> bytes, Base64 form = Base64::standard);

// The bytes `text` holds. False, with `out` cleared and `bad` the offset of the first character
// at fault, on a character outside the form's alphabet, padding anywhere but at the end (any
// padding in the url form), or text no encoder writes: a length that holds no whole byte, or
// bits left over that are not zero (`bad` is then the last character).
bool base64_decode(std::string_view text, std::vector<std::uint8_t>& out, std::size_t& bad,
                   Base64 form = Base64::standard);

}  // namespace rl
