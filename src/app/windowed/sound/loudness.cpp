/*
 * Measures how loud a stretch of interleaved samples sounds, in LUFS. Both public functions get
 * filtered power in 100 ms steps from step_powers() and average four neighbouring steps into 400
 * ms blocks that overlap by 300 ms. One returns the blocks as they are, the other gates out the
 * quiet ones and gives a single figure. Averages are taken over powers, and the logarithm comes
 * last.
 */
#include "app/windowed/sound/loudness.hpp"

#include <cmath>
#include <limits>
#include <numbers>

namespace rl {

namespace {

// The coefficients are already divided by a0. The last two inputs and outputs carry over between
// calls, so each channel and stage needs a filter of its own, fed in order.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  double run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The two stages of the K-weighting at `rate`, designed from their analogue prototypes so that
// any rate gets the curve the standard gives at 48 kHz.
Biquad shelf(int rate) {
  const double gain_db = 3.999843853973347, q = 0.7071752369554196, f = 1681.974450955533;
  // Dividing by 40 instead of 20 gives the square root of the linear gain; the shelf leaves low
  // frequencies at 1 and lifts high ones by a squared, about 1.58.
  const double a = std::pow(10.0, gain_db / 40.0);
  const double w = 2.0 * std::numbers::pi * f / rate;
  const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w), r = 2.0 * std::sqrt(a) * alpha;
  const double a0 = (a + 1) - (a - 1) * c + r;
  return {.b0 = a * ((a + 1) + (a - 1) * c + r) / a0,
          .b1 = -2 * a * ((a - 1) + (a + 1) * c) / a0,
          .b2 = a * ((a + 1) + (a - 1) * c - r) / a0,
          .a1 = 2 * ((a - 1) - (a + 1) * c) / a0,
          .a2 = ((a + 1) - (a - 1) * c - r) / a0};
}

Biquad high_pass(int rate) {
  const double q = 0.5003270373238773, f = 38.13547087602444;
  const double w = 2.0 * std::numbers::pi * f / rate;
  const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
  const double a0 = 1 + alpha;
  return {.b0 = (1 + c) / 2 / a0,
          .b1 = -(1 + c) / a0,
          .b2 = (1 + c) / 2 / a0,
          .a1 = -2 * c / a0,
          .a2 = (1 - alpha) / a0};
}

double lufs(double power) {
  // Silence gives the lowest finite double, which fails every gate.
  return power > 0.0 ? -0.691 + 10.0 * std::log10(power) : -std::numeric_limits<double>::max();
}

// The K-weighted power (summed over channels) of each 100 ms step.
std::vector<double> step_powers(const float* samples, std::size_t frames, int channels, int rate) {
  const auto step = static_cast<std::size_t>(rate / 10);
  // A last part shorter than a step is dropped. A rate below 10 makes the step 0 and yields no
  // steps.
  std::vector<double> steps(step > 0 ? frames / step : 0, 0.0);
  for (int ch = 0; ch < channels; ++ch) {
    Biquad a = shelf(rate), b = high_pass(rate);
    for (std::size_t i = 0; i < steps.size() * step; ++i) {
      const double y = b.run(
          a.run(samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(ch)]));
      steps[i / step] += y * y;
    }
  }
  for (double& p : steps) p /= static_cast<double>(step);
  return steps;
}

}  // namespace

void momentary_loudness(const float* samples, std::size_t frames, int channels, int rate,
                        std::vector<double>& out) {
  const std::vector<double> steps = step_powers(samples, frames, channels, rate);
  out.clear();
  // One second has 10 steps and gives 7 values; fewer than 4 steps give none.
  for (std::size_t i = 0; i + 4 <= steps.size(); ++i)
    out.push_back(lufs((steps[i] + steps[i + 1] + steps[i + 2] + steps[i + 3]) / 4.0));
}

double integrated_loudness(const float* samples, std::size_t frames, int channels, int rate) {
  const std::vector<double> steps = step_powers(samples, frames, channels, rate);
  std::vector<double> blocks;
  for (std::size_t i = 0; i + 4 <= steps.size(); ++i)
    blocks.push_back((steps[i] + steps[i + 1] + steps[i + 2] + steps[i + 3]) / 4.0);
  auto mean_over = [&](double gate) {
    double sum = 0.0;
    std::size_t n = 0;
    for (double p : blocks) {
      if (lufs(p) > gate) {
        sum += p;
        ++n;
      }
    }
    return n > 0 ? sum / static_cast<double>(n) : 0.0;
  };
  const double absolute = mean_over(-70.0);
  if (absolute <= 0.0) return -std::numeric_limits<double>::max();
  // Equal numbers of blocks at -20 and -50 first average about -23, so the gate becomes -33 and
  // the result is -20. The gate never falls below -70.
  return lufs(mean_over(std::max(-70.0, lufs(absolute) - 10.0)));
}

}  // namespace rl
