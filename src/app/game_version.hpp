#pragma once
// The game's version, as recordings name it. Raise it with every change to the rules that moves
// the golden traces (tests/golden): a recording made by another version plays another game, and
// its replay is refused unless asked for with --replay-anyway.

#include <string_view>

namespace rl {

inline constexpr std::string_view kGameVersion = "1.0";

}  // namespace rl
