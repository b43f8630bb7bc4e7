#pragma once
// Numbers as the trace writes them: the shortest decimal that reads back as the same float or
// double, in fixed notation unless the exponent form is shorter ("0.25", "1e-05", "12.5").
// Written on printf and strtod, so every standard library prints the same text (the browser's
// library has no floating-point std::to_chars).

#include <cstddef>

namespace rl {

// Writes `v` into `out` ("nan", "-inf" and the like when it is not finite), which holds at least
// kNumberTextMax chars; returns the length. No terminating zero.
inline constexpr std::size_t kNumberTextMax = 32;
std::size_t number_text(char* out, float v);
std::size_t number_text(char* out, double v);

}  // namespace rl
