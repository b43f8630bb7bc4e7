#include "app/windowed/sound/sound_bank.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/audio/audio_clip.hpp"

namespace rl {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

std::uint32_t hash(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// Attack and release ramps (seconds) over a span of `length` seconds.
double envelope(double t, double length, double attack, double release) {
  double e = 1.0;
  if (attack > 0.0 && t < attack) e *= t / attack;
  if (release > 0.0 && length - t < release) e *= std::max(0.0, (length - t) / release);
  return e;
}

// The tuning of a state-variable filter at `f` Hz: kept at or below a sixth of the rate, above
// which the filter rings up without bound (a clip made at a low rate stays finite).
double filter_k(double f, int rate) {
  return 2.0 * std::sin(std::numbers::pi * std::min(f, rate / 6.0) / rate);
}

void tone(const AudioClip& c, int rate, std::vector<float>& out) {
  const double length = c.length;
  const double dt = 1.0 / rate;
  double phase = 0.0;
  if (length > 2.0) {
    // Music: root, fifth, octave, fifth, each note a quarter second with a soft bell decay.
    const double ratios[] = {1.0, 1.5, 2.0, 1.5, 1.0, 1.25, 1.5, 1.25};
    const double note = 0.25;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const double t = static_cast<double>(i) * dt;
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
    phase += f * dt;
    const double s = std::sin(kTau * phase) + 0.25 * std::sin(2.0 * kTau * phase);
    out[i] = static_cast<float>(0.6 * s * envelope(t, length, 0.01, std::min(0.08, length / 3)));
  }
}

void noise(const AudioClip& c, int rate, std::uint32_t seed, std::vector<float>& out) {
  // A two-pole resonant band pass (state-variable filter) on white noise.
  const double length = c.length;
  const double dt = 1.0 / rate;
  std::uint32_t state = seed | 1u;
  double low = 0.0, band = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) * dt;
    double f = c.frequency;
    if (c.frequency_end > 0.0f)
      f = c.frequency * std::pow(static_cast<double>(c.frequency_end) / c.frequency, t / length);
    const double k = filter_k(f, rate);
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

// --- designed sounds ----------------------------------------------------------------------

double semitones(double f, double semis) {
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

// Adds a sound of `seconds` starting at sample `at` into `out`, wrapping round its end when
// `wrap` (a loop's tail rings on into its head, so the loop has no seam). `voice(t)` gives the
// sample at t seconds after the start.
template <class F>
void add(std::vector<float>& out, int rate, double at_seconds, double seconds, bool wrap,
         F&& voice) {
  const auto n = static_cast<std::int64_t>(out.size());
  if (n == 0) return;
  const auto first = static_cast<std::int64_t>(std::llround(at_seconds * rate));
  const auto count = static_cast<std::int64_t>(seconds * rate);
  for (std::int64_t k = 0; k < count; ++k) {
    std::int64_t i = first + k;
    if (wrap)
      i = ((i % n) + n) % n;
    else if (i < 0 || i >= n)
      continue;
    out[static_cast<std::size_t>(i)] += static_cast<float>(voice(static_cast<double>(k) / rate));
  }
}

// A plucked note: a few harmonics, a 4 ms attack, an exponential decay, a short release at the end.
double pluck(double t, double f, double seconds, double decay, double bright) {
  const double x = kTau * f * t;
  const double s = std::sin(x) + bright * std::sin(2.0 * x) * std::exp(-6.0 * t) +
                   0.5 * bright * std::sin(3.0 * x) * std::exp(-12.0 * t);
  return s * std::exp(-decay * t) * envelope(t, seconds, 0.004, 0.02);
}

// A struck bar (mallet): the fundamental and a fast-fading fourth harmonic.
double mallet(double t, double f, double seconds) {
  const double x = kTau * f * t;
  return (std::sin(x) + 0.35 * std::sin(4.0 * x) * std::exp(-25.0 * t)) * std::exp(-5.0 * t) *
         envelope(t, seconds, 0.002, 0.03);
}

// A bell: inharmonic partials that die away at different rates.
double bell(double t, double f, double seconds) {
  const double x = kTau * f * t;
  const double s = std::sin(x) * std::exp(-3.0 * t) + 0.6 * std::sin(2.0 * x) * std::exp(-4.5 * t) +
                   0.35 * std::sin(2.76 * x) * std::exp(-7.0 * t) +
                   0.2 * std::sin(5.4 * x) * std::exp(-12.0 * t);
  return s * envelope(t, seconds, 0.002, 0.05);
}

void normalise(std::vector<float>& out, float peak) {
  float m = 0.0f;
  for (float s : out) m = std::max(m, std::abs(s));
  if (m <= 0.0f) return;
  const float k = peak / m;
  for (float& s : out) s *= k;
}

// Drums and percussion the music styles share; each adds one hit at `at` seconds into `out`.
struct Kit {
  std::vector<float>& out;
  int rate;
  Noise& noise;
  bool wrap = true;  // a loop's: hits ringing past the end come round to its head

  void kick(double at, double level) {
    add(out, rate, at, 0.25, wrap, [&, level](double t) {
      const double f = 50.0 + 100.0 * std::exp(-t / 0.03);
      return level * std::sin(kTau * f * t) * std::exp(-t / 0.09) * envelope(t, 0.25, 0.001, 0.02);
    });
  }
  void snare(double at, double level) {
    double low = 0.0, band = 0.0;
    add(out, rate, at, 0.18, wrap, [&, level](double t) mutable {
      const double k = filter_k(1800.0, rate);
      low += k * band;
      const double high = noise.next() - low - 0.7 * band;
      band += k * high;
      return level * (0.22 * band + 0.12 * std::sin(kTau * 190.0 * t) * std::exp(-t / 0.03)) *
             std::exp(-t / 0.06) * envelope(t, 0.18, 0.001, 0.02);
    });
  }
  // A hand clap: three quick bursts of bright noise, then a short tail.
  void clap(double at, double level) {
    double low = 0.0, band = 0.0;
    add(out, rate, at, 0.16, wrap, [&, level](double t) mutable {
      const double k = filter_k(1400.0, rate);
      low += k * band;
      band += k * (noise.next() - low - 0.5 * band);
      const double bursts = t < 0.03 ? std::exp(-std::fmod(t, 0.01) / 0.003) : 0.0;
      return level * band * (0.6 * bursts + std::exp(-t / 0.05)) * envelope(t, 0.16, 0.0005, 0.02);
    });
  }
  // A hi-hat or shaker: the hiss of white noise's first difference.
  void hat(double at, double level, double decay) {
    double last = 0.0;
    add(out, rate, at, 0.06, wrap, [&, level, decay](double t) mutable {
      const double w = noise.next();
      const double high = w - last;
      last = w;
      return level * high * std::exp(-t / decay) * envelope(t, 0.06, 0.001, 0.01);
    });
  }
};

// Music: whole bars on a four-chord loop, in one of four arrangements (MusicStyle). drive: a
// driving bass in eighths, drums, a mallet riff on the minor pentatonic. calm: a slow bass, an
// arpeggio, a soft shaker. bounce: an oom-pah bass, claps, a bright plucked tune on the major
// pentatonic. pulse: low pulses in eighths, ticking hats, a heartbeat kick and a slow bell line.
// All carry a pad of the chord. Notes that ring past the end wrap round to the start.
void music(const AudioClip& c, int rate, std::uint32_t seed, std::vector<float>& out) {
  const bool minor = c.mode == MusicMode::minor;
  const double length = static_cast<double>(out.size()) / rate;
  const double nominal_beat = 60.0 / c.tempo;
  const int bars = std::max(1, static_cast<int>(std::lround(length / (4.0 * nominal_beat))));
  const double beat = length / (bars * 4.0);  // the loop is exactly `bars` bars long
  const double eighth = beat / 2.0;
  const double root = c.frequency;
  // The chords: semitones above the root, and whether the chord is minor.
  struct Chord {
    double root;
    bool minor;
  };
  const Chord minor_loop[] = {{0, true}, {8, false}, {3, false}, {10, false}};
  const Chord major_loop[] = {{0, false}, {9, true}, {5, false}, {7, false}};
  const Chord pulse_loop[] = {{0, true}, {0, true}, {8, false}, {7, false}};
  const Chord* loop = c.style == MusicStyle::pulse ? pulse_loop : minor ? minor_loop : major_loop;
  const int bars_per_chord = bars >= 8 ? 2 : 1;
  Noise noise{seed | 1u};
  Kit kit{out, rate, noise};

  for (int bar = 0; bar < bars; ++bar) {
    const Chord ch = loop[(bar / bars_per_chord) % 4];
    const double third = ch.minor ? 3.0 : 4.0;
    const double bar_start = bar * 4.0 * beat;
    const double base = semitones(root, ch.root > 6 ? ch.root - 12 : ch.root);
    // Bass.
    switch (c.style) {
      case MusicStyle::drive:
        for (int e = 0; e < 8; ++e) {
          const double f = e == 7 ? semitones(base, 7) : (e == 3 ? semitones(base, 12) : base);
          add(out, rate, bar_start + e * eighth, eighth * 0.95, true,
              [&](double t) { return 0.32 * pluck(t, f, eighth * 0.95, 7.0, 0.6); });
        }
        break;
      case MusicStyle::calm:
        for (int q = 0; q < 4; q += 2) {
          const double f = q == 0 ? base : semitones(base, 7);
          add(out, rate, bar_start + q * beat, 2.0 * beat, true,
              [&](double t) { return 0.28 * pluck(t, f, 2.0 * beat, 2.5, 0.3); });
        }
        break;
      case MusicStyle::bounce:
        // Oom on the beat (root, then fifth), pah between: the chord, short and bright.
        for (int q = 0; q < 4; ++q) {
          const double f = q % 2 == 0 ? base : semitones(base, 7);
          add(out, rate, bar_start + q * beat, beat * 0.5, true,
              [&](double t) { return 0.34 * pluck(t, f, beat * 0.5, 9.0, 0.5); });
          for (double interval : {12.0, 12.0 + third, 19.0})
            add(out, rate, bar_start + q * beat + eighth, eighth * 0.8, true, [&](double t) {
              return 0.05 * pluck(t, semitones(base, interval), eighth * 0.8, 14.0, 0.8);
            });
        }
        break;
      case MusicStyle::pulse:
        // Low octaves pulsing in eighths, swelling across the bar.
        for (int e = 0; e < 8; ++e) {
          const double f = e % 2 == 0 ? base * 0.5 : base;
          const double swell = 0.6 + 0.4 * e / 7.0;
          add(out, rate, bar_start + e * eighth, eighth * 0.9, true,
              [&](double t) { return 0.3 * swell * pluck(t, f, eighth * 0.9, 5.0, 0.25); });
        }
        break;
    }
    // Pad: the triad an octave up, each tone two slightly detuned sines, swelling in and out.
    if (bar % bars_per_chord == 0) {
      const double span = bars_per_chord * 4.0 * beat;
      const double level = c.style == MusicStyle::calm    ? 0.05
                           : c.style == MusicStyle::pulse ? 0.045
                                                          : 0.035;
      for (double interval : {0.0, third, 7.0}) {
        const double f = semitones(base * 2.0, interval);
        add(out, rate, bar_start, span + 0.4, true, [&](double t) {
          const double x = kTau * f * t;
          return level * (std::sin(x * 1.003) + std::sin(x * 0.997)) *
                 envelope(t, span + 0.4, 0.5, 0.7);
        });
      }
    }
    // Tune: a riff, an arpeggio, a melody or a bell line, two octaves up.
    switch (c.style) {
      case MusicStyle::drive: {
        // Minor pentatonic degrees per eighth of a two-bar phrase; -1 rests.
        static constexpr int riff[16] = {0, -1, 3, 5, -1, 3, 7, -1, 10, -1, 7, 5, -1, 3, 5, -1};
        for (int e = 0; e < 8; ++e) {
          const int step = riff[(bar % 2) * 8 + e];
          if (step < 0) continue;
          const double f = semitones(root * 4.0, step);
          add(out, rate, bar_start + e * eighth, 0.6, true,
              [&](double t) { return 0.13 * mallet(t, f, 0.6); });
        }
        break;
      }
      case MusicStyle::calm: {
        const double tones[] = {0.0, third, 7.0, 12.0, 7.0, third, 0.0, third};
        for (int e = 0; e < 8; ++e) {
          const double f = semitones(base * 4.0, tones[e]);
          add(out, rate, bar_start + e * eighth, 0.9, true,
              [&](double t) { return 0.09 * mallet(t, f, 0.9); });
        }
        break;
      }
      case MusicStyle::bounce: {
        // Major pentatonic, a four-bar tune in eighths; -1 rests, a note held two eighths is
        // written once and rests after.
        static constexpr int tune[32] = {0, 4, 7,  -1, 9, 7, 4, -1, 2, 4,  2, 0, -1, 2,  4, -1,
                                         7, 9, 12, -1, 9, 7, 4, 2,  4, -1, 2, 0, -1, -1, 0, -1};
        for (int e = 0; e < 8; ++e) {
          const int step = tune[(bar % 4) * 8 + e];
          if (step < 0) continue;
          const double f = semitones(root * 4.0, step);
          add(out, rate, bar_start + e * eighth, 0.45, true,
              [&](double t) { return 0.11 * pluck(t, f, 0.45, 6.0, 0.9); });
        }
        break;
      }
      case MusicStyle::pulse: {
        // A slow bell on the minor scale, one note every two beats, answering itself.
        static constexpr int line[8] = {7, 3, 5, 2, 7, 8, 7, 3};
        for (int h = 0; h < 2; ++h) {
          const int step = line[(bar % 4) * 2 + h];
          const double f = semitones(root * 4.0, step);
          add(out, rate, bar_start + h * 2.0 * beat, 1.6, true,
              [&](double t) { return 0.07 * bell(t, f, 1.6); });
        }
        break;
      }
    }
    // Percussion, per eighth.
    for (int e = 0; e < 8; ++e) {
      const double at = bar_start + e * eighth;
      switch (c.style) {
        case MusicStyle::drive:
          if (e == 0 || e == 4 || (e == 7 && bar % 4 == 3)) kit.kick(at, 0.55);
          if (e == 2 || e == 6) kit.snare(at, 1.0);
          if (e % 2 == 1) kit.hat(at, 0.07, 0.015);
          break;
        case MusicStyle::calm:
          kit.hat(at, 0.025, 0.015);
          break;
        case MusicStyle::bounce:
          if (e == 0 || e == 4) kit.kick(at, 0.45);
          if (e == 2 || e == 6) kit.clap(at, 0.45);
          if (e % 2 == 1) kit.hat(at, 0.05, 0.02);
          break;
        case MusicStyle::pulse:
          // A heartbeat (one and its echo) each bar, a ticking hat in sixteenths.
          if (e == 0) kit.kick(at, 0.5);
          if (e == 1) kit.kick(at - eighth * 0.4, 0.32);
          kit.hat(at, 0.035, 0.008);
          kit.hat(at + eighth * 0.5, 0.02, 0.006);
          break;
      }
    }
  }
  normalise(out, 0.85f);
}

// The watch cue: silent for its first 0.12 s, so a source restarting it every frame keeps it
// quiet (what sounds meanwhile is its hold clip), then two bell strokes falling from
// `frequency` to `frequency_end` that end as the robot turns.
void cue(const AudioClip& c, int rate, std::vector<float>& out) {
  const double length = static_cast<double>(out.size()) / rate;
  const double gap = std::min(0.12, length / 4.0);
  const double hi = c.frequency;
  const double lo = c.frequency_end > 0.0f ? c.frequency_end : c.frequency * 0.75;
  const double second = gap + (length - gap) * 0.4;
  add(out, rate, gap, length - gap, false, [&](double t) {
    return 0.5 * bell(t, hi, length - gap) + 0.25 * bell(t, hi * 0.5, length - gap);
  });
  add(out, rate, second, length - second, false, [&](double t) {
    return 0.5 * bell(t, lo, length - second) + 0.25 * bell(t, lo * 0.5, length - second);
  });
  normalise(out, 0.8f);
}

// A riser: ticks that quicken from 3 to 14 a second over a tone that rises and swells, the
// seconds of waiting before the robot turns.
void riser(const AudioClip& c, int rate, std::vector<float>& out) {
  const double length = static_cast<double>(out.size()) / rate;
  const double f0 = c.frequency;
  const double f1 = c.frequency_end > 0.0f ? c.frequency_end : c.frequency * 2.0;
  double phase = 0.0;
  double tick_phase = 0.0;
  double since_tick = 1.0;
  const double dt = 1.0 / rate;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) * dt;
    const double u = t / length;
    const double f = f0 * std::pow(f1 / f0, u);
    phase += f * dt;
    const double x = kTau * phase;
    const double tone = (std::sin(x) + 0.3 * std::sin(2.0 * x) + 0.12 * std::sin(3.0 * x)) *
                        (0.15 + 0.35 * u) * (1.0 + 0.25 * std::sin(kTau * (4.0 + 10.0 * u) * t));
    tick_phase += (3.0 + 11.0 * u * u) * dt;
    if (tick_phase >= 1.0) {
      tick_phase -= 1.0;
      since_tick = 0.0;
    }
    const double tick = std::sin(kTau * 2400.0 * since_tick) * std::exp(-since_tick / 0.006) * 0.6;
    since_tick += dt;
    out[i] = static_cast<float>((tone + tick) * envelope(t, length, 0.15, 0.05));
  }
  normalise(out, 0.7f);
}

// A body falling on grass: a thump gliding down from `frequency`, a smaller second thump as it
// settles, and a rustle of grass and cloth.
void thud(const AudioClip& c, int rate, std::uint32_t seed, std::vector<float>& out) {
  const double length = static_cast<double>(out.size()) / rate;
  const double f0 = c.frequency;
  Noise noise{seed | 1u};
  auto thump = [&](double at, double level) {
    double phase = 0.0;
    add(out, rate, at, length - at, false, [&, level](double t) {
      const double f = f0 * (0.4 + 0.6 * std::exp(-t / 0.05));
      phase += f / rate;
      return level * std::sin(kTau * phase) * std::exp(-t / 0.09) *
             envelope(t, length - at, 0.002, 0.03);
    });
  };
  thump(0.0, 1.0);
  thump(std::min(0.16, length / 3.0), 0.45);
  double low = 0.0, band = 0.0;
  add(out, rate, 0.0, length, false, [&](double t) {
    const double k = filter_k(900.0, rate);
    low += k * band;
    const double high = noise.next() - low - 0.9 * band;
    band += k * high;
    return 0.5 * band * std::exp(-t / 0.07) * envelope(t, length, 0.003, 0.05);
  });
  normalise(out, 0.9f);
}

// A motor turning the robot: a buzz (odd and even harmonics) gliding from `frequency` to
// `frequency_end` with a wobble, some hiss, and a clunk as it comes to a stop.
void whir(const AudioClip& c, int rate, std::uint32_t seed, std::vector<float>& out) {
  const double length = static_cast<double>(out.size()) / rate;
  const double f0 = c.frequency;
  const double f1 = c.frequency_end > 0.0f ? c.frequency_end : c.frequency * 1.5;
  const double motor = length * 0.8;
  Noise noise{seed | 1u};
  double phase = 0.0;
  double low = 0.0, band = 0.0;
  const double dt = 1.0 / rate;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) * dt;
    if (t < motor) {
      const double u = t / motor;
      // Speeds up, then slows toward the stop.
      const double f = f0 + (f1 - f0) * std::sin(std::numbers::pi * u);
      phase += f * dt * (1.0 + 0.01 * std::sin(kTau * 9.0 * t));
      double s = 0.0;
      for (int h = 1; h <= 6; ++h) s += std::sin(kTau * h * phase) / h;
      const double k = filter_k(3000.0, rate);
      low += k * band;
      band += k * (noise.next() - low - 0.6 * band);
      out[i] = static_cast<float>((0.35 * s + 0.15 * band) * envelope(t, motor, 0.06, 0.12));
    }
  }
  const double at = motor - 0.05;
  add(out, rate, at, length - at, false, [&](double t) {
    const double f = 140.0 * (0.6 + 0.4 * std::exp(-t / 0.03));
    return 0.6 * std::sin(kTau * f * t) * std::exp(-t / 0.05) +
           0.25 * std::sin(kTau * 1100.0 * t) * std::exp(-t / 0.01);
  });
  normalise(out, 0.8f);
}

// A clock's tick: a wooden knock, two hollow partials that die within a few hundredths of a
// second over a click of noise.
void tick(const AudioClip& c, int rate, std::uint32_t seed, std::vector<float>& out) {
  const double length = static_cast<double>(out.size()) / rate;
  const double f = c.frequency;
  Noise noise{seed | 1u};
  add(out, rate, 0.0, length, false, [&](double t) {
    const double knock = std::sin(kTau * f * t) * std::exp(-t / 0.014) +
                         0.6 * std::sin(kTau * 1.71 * f * t) * std::exp(-t / 0.008);
    const double click = t < 0.003 ? noise.next() * (1.0 - t / 0.003) : 0.0;
    return (knock + 0.5 * click) * envelope(t, length, 0.0005, 0.01);
  });
  normalise(out, 0.8f);
}

// The sting of a catch: a stab of two clashing tones a semitone apart, rich in harmonics, falling
// a fourth from `frequency` as it dies, over a low boom and a hiss that fades.
void sting(const AudioClip& c, int rate, std::uint32_t seed, std::vector<float>& out) {
  const double length = static_cast<double>(out.size()) / rate;
  const double f0 = c.frequency;
  Noise noise{seed | 1u};
  for (double detune : {0.0, 1.0}) {
    double phase = 0.0;
    add(out, rate, 0.0, length, false, [&, detune](double t) {
      const double f = semitones(f0, detune) * (0.75 + 0.25 * std::exp(-t / 0.35));
      phase += f / rate;
      double s = 0.0;
      for (int h = 1; h <= 7; ++h) s += std::sin(kTau * h * phase) / h;
      return 0.35 * s * std::exp(-t / 0.5) * envelope(t, length, 0.004, 0.2);
    });
  }
  double phase = 0.0;
  add(out, rate, 0.0, length, false, [&](double t) {
    phase += (38.0 + 30.0 * std::exp(-t / 0.15)) / rate;
    return 0.9 * std::sin(kTau * phase) * std::exp(-t / 0.6) * envelope(t, length, 0.002, 0.2);
  });
  double low = 0.0, band = 0.0;
  add(out, rate, 0.0, length * 0.6, false, [&](double t) {
    const double k = filter_k(2500.0, rate);
    low += k * band;
    band += k * (noise.next() - low - 0.8 * band);
    return 0.25 * band * std::exp(-t / 0.25) * envelope(t, length * 0.6, 0.002, 0.1);
  });
  normalise(out, 0.9f);
}

// A crowd cheering: voices crying out, each gliding up and down through a vowel, over a bed of
// babble (noise through two vowel bands) and scattered claps, swelling in and dying away.
void cheer(const AudioClip& c, int rate, std::uint32_t seed, std::vector<float>& out) {
  const double length = static_cast<double>(out.size()) / rate;
  Noise noise{seed | 1u};
  auto crowd = [&](double t) { return envelope(t, length, 0.25, length * 0.45); };
  for (int v = 0; v < 14; ++v) {
    const double f0 = c.frequency * (0.7 + 0.9 * std::abs(noise.next()));
    const double start = 0.05 + 0.35 * std::abs(noise.next());
    const double seconds = length * (0.55 + 0.3 * std::abs(noise.next()));
    const double vibrato = 4.5 + 2.0 * noise.next();
    double phase = 0.0, low = 0.0, band = 0.0;
    const double formant = 650.0 + 350.0 * noise.next();
    add(out, rate, start, seconds, false, [&, f0, seconds, vibrato, formant](double t) {
      const double rise = 1.0 + 0.35 * std::sin(std::numbers::pi * std::min(1.0, t / 0.6));
      phase += f0 * rise * (1.0 + 0.015 * std::sin(kTau * vibrato * t)) / rate;
      const double buzz = std::sin(kTau * phase) + 0.6 * std::sin(2.0 * kTau * phase) +
                          0.35 * std::sin(3.0 * kTau * phase);
      const double k = filter_k(formant, rate);
      low += k * band;
      band += k * (buzz - low - 0.4 * band);
      return 0.05 * (0.4 * buzz + band) * envelope(t, seconds, 0.08, seconds * 0.5);
    });
  }
  double l1 = 0.0, b1 = 0.0, l2 = 0.0, b2 = 0.0;
  add(out, rate, 0.0, length, false, [&](double t) {
    const double w = noise.next();
    const double k1 = filter_k(700.0, rate);
    const double k2 = filter_k(1900.0, rate);
    l1 += k1 * b1;
    b1 += k1 * (w - l1 - 0.6 * b1);
    l2 += k2 * b2;
    b2 += k2 * (w - l2 - 0.6 * b2);
    const double babble = 0.7 + 0.3 * std::sin(kTau * 3.1 * t) * std::sin(kTau * 1.3 * t);
    return 0.35 * (b1 + 0.6 * b2) * babble * crowd(t);
  });
  Kit kit{out, rate, noise, false};
  for (int k = 0; k < 90; ++k) {
    const double at = 0.15 + (length * 0.75) * std::abs(noise.next());
    kit.clap(at, 0.25 * crowd(at) * (0.5 + 0.5 * std::abs(noise.next())));
  }
  normalise(out, 0.85f);
}

}  // namespace

SoundBuffer synthesise(const AudioClip& clip, int rate) {
  SoundBuffer b;
  b.rate = rate;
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
    case ClipKind::music:
      music(c, rate, hash(clip.path), b.samples);
      break;
    case ClipKind::cue:
      cue(c, rate, b.samples);
      break;
    case ClipKind::riser:
      riser(c, rate, b.samples);
      break;
    case ClipKind::thud:
      thud(c, rate, hash(clip.path), b.samples);
      break;
    case ClipKind::whir:
      whir(c, rate, hash(clip.path), b.samples);
      break;
    case ClipKind::tick:
      tick(c, rate, hash(clip.path), b.samples);
      break;
    case ClipKind::sting:
      sting(c, rate, hash(clip.path), b.samples);
      break;
    case ClipKind::cheer:
      cheer(c, rate, hash(clip.path), b.samples);
      break;
  }
  // Volume is the voice's; anything not a number (a synthesis fault) is silence, not noise.
  for (float& s : b.samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
  return b;
}

const SoundBuffer& SoundBank::get(const AudioClip& clip) {
  auto it = sounds_.find(clip.path);
  if (it != sounds_.end()) return *it->second;
  auto buffer = std::make_unique<SoundBuffer>(synthesise(clip, rate_));
  return *sounds_.emplace(clip.path, std::move(buffer)).first->second;
}

}  // namespace rl
