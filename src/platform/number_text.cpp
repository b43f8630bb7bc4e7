#include "platform/number_text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rl {

namespace {

float read_back(const char* text, float) {
  return std::strtof(text, nullptr);
}
double read_back(const char* text, double) {
  return std::strtod(text, nullptr);
}

// The fewest significant digits that read back as `v` (printf rounds correctly, so the nearest
// decimal of that length is the one printed), then the shorter of the two notations.
template <class T>
std::size_t shortest(char* out, T v, int max_digits) {
  if (!std::isfinite(v)) {
    // printf writes these without the exponent the digits below are split at.
    const char* text = std::isnan(v) ? (std::signbit(v) ? "-nan" : "nan") : v < 0 ? "-inf" : "inf";
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return n;
  }
  char sci[kNumberTextMax];
  for (int digits = 1; digits <= max_digits; ++digits) {
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(v));
    if (read_back(sci, v) == v) break;
  }
  // sci is "[-]D[.DDD]e[+-]XX": split it into sign, digits and exponent.
  const char* p = sci;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[kNumberTextMax] = {};
  int n = 0;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits[n++] = *p;
  const int exponent = std::atoi(p + 1);

  // Exponent form: digits with a point after the first, then e, sign and two or more digits.
  char exp_form[kNumberTextMax];
  std::size_t e = 0;
  if (negative) exp_form[e++] = '-';
  exp_form[e++] = digits[0];
  if (n > 1) {
    exp_form[e++] = '.';
    for (int i = 1; i < n; ++i) exp_form[e++] = digits[i];
  }
  e += static_cast<std::size_t>(std::snprintf(exp_form + e, sizeof exp_form - e, "e%c%02d",
                                              exponent < 0 ? '-' : '+',
                                              exponent < 0 ? -exponent : exponent));

  // Fixed form: the same digits with the point moved, zeros filled in where needed. A whole
  // number with more digits than the type holds is printed exactly.
  char fixed[2 * kNumberTextMax + 320];
  std::size_t f = 0;
  if (exponent >= n - 1) {
    f = static_cast<std::size_t>(
        std::snprintf(fixed, sizeof fixed, "%.0f", static_cast<double>(v)));
  } else {
    if (negative) fixed[f++] = '-';
    if (exponent < 0) {
      fixed[f++] = '0';
      fixed[f++] = '.';
      for (int i = 0; i < -exponent - 1; ++i) fixed[f++] = '0';
      for (int i = 0; i < n; ++i) fixed[f++] = digits[i];
    } else {
      for (int i = 0; i < n; ++i) {
        fixed[f++] = digits[i];
        if (i == exponent) fixed[f++] = '.';
      }
    }
  }
  if (f <= e && f <= kNumberTextMax) {
    std::memcpy(out, fixed, f);
    return f;
  }
  std::memcpy(out, exp_form, e);
  return e;
}

}  // namespace

std::size_t number_text(char* out, float v) {
  return shortest(out, v, 9);
}

std::size_t number_text(char* out, double v) {
  return shortest(out, v, 17);
}

}  // namespace rl
