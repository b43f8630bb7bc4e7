#include "levels/countdown.hpp"

#include <cmath>
#include <limits>

#include "platform/ui/text.hpp"

namespace rl {

namespace {

// At least two digits, zero-padded, with a minus sign before negative values.
std::size_t put_two_digits(char* out, long value) {
  std::size_t n = 0;
  unsigned long magnitude = static_cast<unsigned long>(value < 0 ? -value : value);
  if (value < 0) out[n++] = '-';
  char digits[24];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (count < 2) digits[count++] = '0';
  while (count > 0) out[n++] = digits[--count];
  return n;
}

long whole(float value) {
  // Countdowns are seconds of a level; clamp so a corrupt value cannot overflow the conversion.
  const float f = std::floor(value);
  if (!(f > -1e9f)) return -1000000000L;
  if (!(f < 1e9f)) return 1000000000L;
  return static_cast<long>(f);
}

}  // namespace

CountdownText::CountdownText(float countdown) {
  // The countdown itself stays below zero; only its reading stops at 00:00.
  if (countdown < 0.0f) countdown = 0.0f;
  size_ = put_two_digits(chars_, whole(countdown / 60.0f));
  chars_[size_++] = ':';
  size_ += put_two_digits(chars_ + size_, whole(std::fmod(countdown, 60.0f)));
}

CountdownText::Span CountdownText::steady(float countdown) {
  // Below a minute the minutes read 00 and the seconds floor(countdown): fmod is exact there, and
  // countdown / 60 stays well below 1 up to 59 (it rounds to 1 just under 60, so 59 and above
  // are taken value by value).
  if (countdown < 1.0f) return {-std::numeric_limits<float>::infinity(), 1.0f};
  if (countdown < 59.0f) {
    const float k = std::floor(countdown);
    return {k, k + 1.0f};
  }
  return {countdown, std::nextafter(countdown, std::numeric_limits<float>::infinity())};
}

void show_countdown(Text& text, float countdown) {
  if (text.shows(countdown)) return;
  const CountdownText::Span span = CountdownText::steady(countdown);
  text.set_text(CountdownText(countdown).view(), span.lo, span.hi);
}

}  // namespace rl
