#pragma once
// The animator's name-to-identifier function. Parameters, states and tags are addressed by the
// identifier of their name; game code converts its names once (at construction) and passes the
// integers every step. Everything that names an animator thing uses this one function.

#include <cstdint>
#include <string_view>

namespace rl {

// 32-bit FNV-1a of the name's bytes, read as a signed int. The empty name gives 0, which is also
// the "no tag" identifier and what an empty state record holds; the controller loader refuses any
// other name whose identifier happens to be 0, or two names of one kind that share an identifier.
constexpr int animator_id(std::string_view name) {
  if (name.empty()) return 0;
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<int>(h);  // modular since C++20
}

}  // namespace rl
