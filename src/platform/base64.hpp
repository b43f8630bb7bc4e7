#pragma once
// Standard base64 (A-Z a-z 0-9 + /, '=' padding, no line breaks): binary data inside the game's
// JSON files, such as a baked navigation mesh.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rl {

std::string base64_encode(std::span<const std::uint8_t> bytes);
// False, with `out` cleared, on any character outside the alphabet, a length that is not a
// multiple of four, or padding anywhere but at the end.
bool base64_decode(std::string_view text, std::vector<std::uint8_t>& out);

}  // namespace rl
