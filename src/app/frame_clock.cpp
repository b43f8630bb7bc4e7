/*
 * Evens out measured frame times in whole ticks. Each step() records the measurement, lets
 * judge_steady() update the usual length, then adds the time to a debt and pays ticks out of it.
 * The debt carries over between calls, so their order matters.
 */
#include "app/frame_clock.hpp"

#include <algorithm>
#include <cmath>

namespace rl {

FrameClock::FrameClock(double max_step)
    : max_ticks_(std::max(1, static_cast<int>(std::lround(max_step * kTicksPerSecond)))) {}

void FrameClock::judge_steady() {
  const std::size_t n = std::min(count_, kHistory);
  std::array<double, kHistory> sorted = recent_;
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
  const std::size_t trim = n == kHistory ? kTrim : 0;
  double sum = 0.0;
  for (std::size_t i = trim; i < n - trim; ++i) sum += sorted[i];
  const double mean = sum / static_cast<double>(n - 2 * trim);
  if (steady_ == 0 || std::abs(mean - steady_) > 0.75)
    steady_ = std::clamp(static_cast<int>(std::lround(mean)), 1, max_ticks_);
}

float FrameClock::step(double measured) {
  const double ticks_measured = std::clamp(measured, 0.0, 10.0) * kTicksPerSecond;
  recent_[count_ % kHistory] = std::min(ticks_measured, static_cast<double>(max_ticks_));
  ++count_;
  judge_steady();
  // Beyond the longest step nothing is owed: a stall is dropped, not caught up.
  owed_ = std::min(owed_ + ticks_measured, static_cast<double>(max_ticks_));
  const int steady = steady_;
  int ticks = steady;
  // At 60 frames a second a dropped frame measures 24 ticks against a steady 12. With no debt
  // before it, 12 are over, past the limit of 6, so all 24 are paid.
  const double over = owed_ - steady;
  if (over >= std::max(kSlackTicks + 1.0, 0.5 * steady))
    ticks = steady + static_cast<int>(std::lround(over));  // a late frame: paid at once
  else if (over > kSlackTicks)
    ++ticks;
  else if (over < -kSlackTicks)
    --ticks;
  ticks = std::clamp(ticks, 1, max_ticks_);
  owed_ -= ticks;
  return tick_delta(ticks);
}

}  // namespace rl
