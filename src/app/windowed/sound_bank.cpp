/*
 * Computes sounds from the numbers in an AudioClip instead of reading recorded ones.
 * SoundBank::get looks a clip up by its path and, on a miss, has synthesise build the samples and
 * keeps them for later calls. synthesise fixes the length and sizes the buffer first; the
 * generator chosen by the clip's kind then fills that buffer in place, and a last pass limits the
 * range.
 */
#include "app/windowed/sound_bank.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/audio_clip.hpp"

namespace rl {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

// Turns a clip's path into the noise seed, so the same path gives the same noise on each run.
std::uint32_t hash(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// Attack and release ramps (seconds) over a span of `length` seconds.
double envelope(double t, double length, double attack, double release) {
  double e = 1.0;
  // The two ramps multiply, so they may overlap in a very short sound. A ramp of 0 seconds is
  // skipped, which also avoids dividing by zero.
  if (attack > 0.0 && t < attack) e *= t / attack;
  if (release > 0.0 && length - t < release) e *= std::max(0.0, (length - t) / release);
  return e;
}

void tone(const AudioClip& c, int rate, std::vector<float>& out) {
  const double length = c.length;
  const double dt = 1.0 / rate;
  double phase = 0.0;
  // Clips over two seconds become a looping eight-note pattern, and frequency_end is not used for
  // them.
  if (length > 2.0) {
    // Music: root, fifth, octave, fifth, each note a quarter second with a soft bell decay.
    const double ratios[] = {1.0, 1.5, 2.0, 1.5, 1.0, 1.25, 1.5, 1.25};
    const double note = 0.25;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const double t = static_cast<double>(i) * dt;
      // At t = 0.6 s, n is 2 and local is 0.1 s, so the third ratio (2.0) sounds a tenth of a
      // second into its note.
      const auto n = static_cast<std::size_t>(t / note);
      const double local = t - static_cast<double>(n) * note;
      const double f = c.frequency * ratios[n % std::size(ratios)];
      phase += f * dt;
      const double s = std::sin(kTau * phase) + 0.3 * std::sin(2.0 * kTau * phase);
      out[i] =
          static_cast<float>(0.35 * s * std::exp(-5.0 * local) *
                             envelope(local, note, 0.005, 0.01) * envelope(t, length, 0.0, 0.05));
    }
    return;
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) * dt;
    double f = c.frequency;
    if (c.frequency_end > 0.0f)
      f = c.frequency * std::pow(static_cast<double>(c.frequency_end) / c.frequency, t / length);
    // Phase is summed in cycles rather than computed as f * t, so the wave stays continuous while
    // f changes. A sweep from 400 to 100 Hz passes 200 Hz halfway.
    phase += f * dt;
    const double s = std::sin(kTau * phase) + 0.25 * std::sin(2.0 * kTau * phase);
    out[i] = static_cast<float>(0.6 * s * envelope(t, length, 0.01, std::min(0.08, length / 3)));
  }
}

void noise(const AudioClip& c, int rate, std::uint32_t seed, std::vector<float>& out) {
  // A two-pole resonant band pass (state-variable filter) on white noise.
  const double length = c.length;
  const double dt = 1.0 / rate;
  // An xorshift state of zero would stay zero for good; setting the lowest bit rules that out.
  std::uint32_t state = seed | 1u;
  double low = 0.0, band = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) * dt;
    double f = c.frequency;
    if (c.frequency_end > 0.0f)
      f = c.frequency * std::pow(static_cast<double>(c.frequency_end) / c.frequency, t / length);
    // Capping f at a sixth of the rate keeps k at or below 2 * sin(pi / 6) = 1, so the filter
    // cannot run away at high pitches.
    const double k = 2.0 * std::sin(std::numbers::pi * std::min(f, rate / 6.0) / rate);
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const double white = static_cast<double>(state) / 2147483648.0 - 1.0;
    low += k * band;
    const double high = white - low - 0.5 * band;
    band += k * high;
    const double decay = std::exp(-3.0 * t / length);
    out[i] = static_cast<float>(1.2 * band * decay * envelope(t, length, 0.002, 0.02));
  }
}

void click(const AudioClip& c, int rate, std::vector<float>& out) {
  const double length = c.length;
  const double dt = 1.0 / rate;
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) * dt;
    double f = c.frequency;
    if (c.frequency_end > 0.0f)
      f = c.frequency * std::pow(static_cast<double>(c.frequency_end) / c.frequency, t / length);
    phase += f * dt;
    // Bell-like partials (a chime) that fall off quickly.
    const double s = std::sin(kTau * phase) + 0.5 * std::sin(2.76 * kTau * phase) +
                     0.25 * std::sin(5.4 * kTau * phase);
    out[i] = static_cast<float>(0.45 * s * std::exp(-6.0 * t / length) *
                                envelope(t, length, 0.001, 0.01));
  }
}

}  // namespace

SoundBuffer synthesise(const AudioClip& clip, int rate) {
  SoundBuffer b;
  b.rate = rate;
  // The lower bound keeps the generators' divisions by length away from zero, and the upper one
  // bounds the memory. At 44100 Hz, 0.005 s gives 220 samples.
  const double length = std::clamp(static_cast<double>(clip.length), 0.005, 600.0);
  b.samples.assign(static_cast<std::size_t>(length * rate), 0.0f);
  AudioClip c = clip;
  c.length = static_cast<float>(length);
  switch (clip.kind) {
    case ClipKind::tone:
      tone(c, rate, b.samples);
      break;
    case ClipKind::noise:
      noise(c, rate, hash(clip.path), b.samples);
      break;
    case ClipKind::click:
      click(c, rate, b.samples);
      break;
  }
  // The resonant noise can overshoot full scale, so peaks are cut here.
  for (float& s : b.samples) s = std::clamp(s, -1.0f, 1.0f);  // volume: the voice's
  return b;
}

// Only the path is the key: a later clip with the same path gets the first one's sound, whatever
// its other fields say. Each buffer has its own heap allocation, so adding entries does not move
// one already handed out.
const SoundBuffer& SoundBank::get(const AudioClip& clip) {
  auto it = sounds_.find(clip.path);
  if (it != sounds_.end()) return *it->second;
  auto buffer = std::make_unique<SoundBuffer>(synthesise(clip, rate_));
  return *sounds_.emplace(clip.path, std::move(buffer)).first->second;
}

}  // namespace rl
