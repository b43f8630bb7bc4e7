#pragma once
// The pieces the sound bank makes its clips from, shared by the designed sounds and the written
// music: a deterministic noise source, envelopes, a state-variable filter's tuning, sounds added
// into a buffer (wrapping round a loop's end) and the drums. All of it runs on the game thread,
// once per clip, ahead of where any voice plays the result.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace rl::synth {

constexpr double kTau = 2.0 * std::numbers::pi;

// FNV-1a of a clip's path: its noise differs from other clips' and is the same every run.
inline std::uint32_t hash(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// Attack and release ramps (seconds) over a span of `length` seconds.
inline double envelope(double t, double length, double attack, double release) {
  double e = 1.0;
  if (attack > 0.0 && t < attack) e *= t / attack;
  if (release > 0.0 && length - t < release) e *= std::max(0.0, (length - t) / release);
  return e;
}

// The tuning of a state-variable filter at `f` Hz: kept at or below a sixth of the rate, above
// which the filter rings up without bound (a clip made at a low rate stays finite).
inline double filter_k(double f, int rate) {
  return 2.0 * std::sin(std::numbers::pi * std::min(f, rate / 6.0) / rate);
}

inline double semitones(double f, double semis) {
  return f * std::pow(2.0, semis / 12.0);
}

// A small deterministic noise source (xorshift), white in [-1, 1].
struct Noise {
  std::uint32_t state;
  double next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

// Adds a sound of `seconds` starting at `at_seconds` into `out`, wrapping round its end when
// `wrap` (a loop's tail rings on into its head, so the loop has no seam). `voice(t)` gives the
// sample at t seconds after the start; it is called in order, once a sample.
template <class F>
void add(std::vector<float>& out, int rate, double at_seconds, double seconds, bool wrap,
         F&& voice) {
  const auto n = static_cast<std::int64_t>(out.size());
  if (n == 0) return;
  const auto first = static_cast<std::int64_t>(std::llround(at_seconds * rate));
  const auto count = static_cast<std::int64_t>(seconds * rate);
  std::int64_t i = wrap ? ((first % n) + n) % n : first;
  const double dt = 1.0 / rate;
  for (std::int64_t k = 0; k < count; ++k, ++i) {
    if (i >= n) {
      if (!wrap) return;
      i -= n;
    }
    const double v = voice(static_cast<double>(k) * dt);
    if (i >= 0) out[static_cast<std::size_t>(i)] += static_cast<float>(v);
  }
}

// An exponential decay with the time constant `tau` seconds, one sample at a time from 1.
struct Decay {
  double value = 1.0;
  double factor;
  Decay(double tau, int rate) : factor(std::exp(-1.0 / (tau * rate))) {}
  double next() {
    const double v = value;
    value *= factor;
    return v;
  }
};

// Scales `out` so that its largest sample is `peak`.
inline void normalise(std::vector<float>& out, float peak) {
  float m = 0.0f;
  for (float s : out) m = std::max(m, std::abs(s));
  if (m <= 0.0f) return;
  const float k = peak / m;
  for (float& s : out) s *= k;
}

// A sound made one sample at a time: sample(t) is called for t = 0, 1/rate, 2/rate, ... in order,
// `seconds` long. It carries its own state (phases, filters, its own noise), so many can be made
// side by side, a piece at a time.
struct Sound {
  double seconds = 0.0;
  std::function<double(double)> sample;
};

// Adds `sound` starting at `at_seconds` into `out` (see add above).
inline void add(std::vector<float>& out, int rate, double at_seconds, Sound sound, bool wrap) {
  add(out, rate, at_seconds, sound.seconds, wrap, sound.sample);
}

// Drums and percussion, one hit each, `level` about 0..1, `noise` the hit's own.
namespace kit {

// A bass drum: a sine falling fast from a knock to its low note, a click on top.
inline Sound kick(int rate, double level, Noise noise) {
  return {0.4, [=, phase = 0.0](double t) mutable {
            phase += (48.0 + 110.0 * std::exp(-t / 0.035)) / rate;
            const double click = t < 0.004 ? noise.next() * (1.0 - t / 0.004) : 0.0;
            return level * (std::sin(kTau * phase) * std::exp(-t / 0.22) + 0.25 * click) *
                   envelope(t, 0.4, 0.0008, 0.04);
          }};
}

// A snare: a short drum tone under a rattle of bright noise.
inline Sound snare(int rate, double level, Noise noise) {
  const double k = filter_k(2600.0, rate);
  return {0.26, [=, low = 0.0, band = 0.0](double t) mutable {
            low += k * band;
            const double high = noise.next() - low - 0.6 * band;
            band += k * high;
            return level *
                   (0.3 * (band + 0.5 * high) * std::exp(-t / 0.09) +
                    0.35 * std::sin(kTau * 185.0 * t) * std::exp(-t / 0.035)) *
                   envelope(t, 0.26, 0.0008, 0.03);
          }};
}

// A hand clap: three quick bursts of bright noise, then a short tail.
inline Sound clap(int rate, double level, Noise noise) {
  const double k = filter_k(1400.0, rate);
  return {0.16, [=, low = 0.0, band = 0.0](double t) mutable {
            low += k * band;
            band += k * (noise.next() - low - 0.5 * band);
            const double bursts = t < 0.03 ? std::exp(-std::fmod(t, 0.01) / 0.003) : 0.0;
            return level * band * (0.6 * bursts + std::exp(-t / 0.05)) *
                   envelope(t, 0.16, 0.0005, 0.02);
          }};
}

// A hi-hat: the hiss of white noise's first difference, dying in `decay` seconds (an open hat
// rings longer).
inline Sound hat(double level, double decay, Noise noise) {
  const double seconds = std::min(0.6, decay * 5.0);
  return {seconds, [=, last = 0.0](double t) mutable {
            const double w = noise.next();
            const double high = w - last;
            last = w;
            return level * high * std::exp(-t / decay) * envelope(t, seconds, 0.001, 0.01);
          }};
}

// A tom: a sine falling a little to `f` Hz, ringing.
inline Sound tom(int rate, double level, double f) {
  return {0.5, [=, phase = 0.0](double t) mutable {
            phase += f * (1.0 + 0.45 * std::exp(-t / 0.06)) / rate;
            return level * std::sin(kTau * phase) * std::exp(-t / 0.18) *
                   envelope(t, 0.5, 0.001, 0.05);
          }};
}

// A rim shot: two short woody partials.
inline Sound rim(double level) {
  return {0.05, [=](double t) {
            return level *
                   (0.6 * std::sin(kTau * 1750.0 * t) * std::exp(-t / 0.005) +
                    0.5 * std::sin(kTau * 520.0 * t) * std::exp(-t / 0.011)) *
                   envelope(t, 0.05, 0.0003, 0.01);
          }};
}

// A crash cymbal: bright noise with a metallic shimmer, washing out over two seconds.
inline Sound crash(int rate, double level, Noise noise) {
  const double k = filter_k(6500.0, rate);
  return {2.2, [=, last = 0.0, low = 0.0, band = 0.0](double t) mutable {
            const double w = noise.next();
            const double high = w - last;
            last = w;
            low += k * band;
            band += k * (high - low - 0.3 * band);
            const double shimmer = 1.0 + 0.3 * std::sin(kTau * 7.0 * t);
            return level * (0.5 * high + 0.5 * band) * shimmer * std::exp(-t / 0.7) *
                   envelope(t, 2.2, 0.001, 0.3);
          }};
}

// A shaker: a soft swish of high noise.
inline Sound shaker(int rate, double level, Noise noise) {
  const double k = filter_k(7000.0, rate);
  return {0.12, [=, low = 0.0, band = 0.0](double t) mutable {
            low += k * band;
            band += k * (noise.next() - low - 0.7 * band);
            return level * band * std::exp(-t / 0.035) * envelope(t, 0.12, 0.012, 0.02);
          }};
}

}  // namespace kit

}  // namespace rl::synth
