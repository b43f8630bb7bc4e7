/*
 * Turns clip descriptions into sample buffers and keeps them by path. synthesise() picks a
 * generator by the clip's kind, lets it fill a zeroed buffer and limits the result to -1..1.
 * SoundBank::get() makes a clip when it is first asked for and returns the stored buffer from then
 * on, within one budget of samples. A clip with a score becomes a job instead: get() makes its
 * opening, work() or finish() the rest, and the buffer's `unmade` tells how much is still to come.
 * Retired pieces leave the lookup but keep their memory.
 */
#include "app/windowed/sound/sound_bank.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "app/windowed/sound/score_render.hpp"
#include "app/windowed/sound/synthesis.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/audio/music_score.hpp"

namespace rl {

namespace {

using namespace synth;

// Clips over 2 s play a pattern of eight quarter-second notes that repeats every 2 s; shorter ones
// are a single tone, which may glide.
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
      // At t = 2.3 s, n is 9 and local 0.05: the pattern has wrapped to index 1, the fifth.
      const auto n = static_cast<std::size_t>(t / note);
      const double local = t - static_cast<double>(n) * note;
      const double f = c.frequency * ratios[n % std::size(ratios)];
      // Phase is summed step by step, not taken as f * t, so a change of pitch bends the wave
      // without a jump.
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
    // Glides by equal ratios in equal times: from 400 to 100 Hz the halfway pitch is 400 *
    // 0.25^0.5 = 200 Hz. With an end of 0 the pitch stays put.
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
  // The xorshift below would stay at 0 for ever if it started there, so the lowest bit is forced
  // on.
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
    // Maps the 32-bit state to -1..1: 3221225472 gives 1.5 - 1 = 0.5.
    const double white = static_cast<double>(state) / 2147483648.0 - 1.0;
    // The order is part of the filter: low takes the band of the sample before, then high and band
    // take the new low.
    low += k * band;
    const double high = white - low - 0.5 * band;
    band += k * high;
    // Scaled to the clip, so it is down to e^-3, about 5 %, at the end whatever the length.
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
    // The decay is tied to the length here too, but steeper: e^-6, about 0.25 %, is left at the
    // end.
    out[i] = static_cast<float>(0.45 * s * std::exp(-6.0 * t / length) *
                                envelope(t, length, 0.001, 0.01));
  }
}

// --- designed sounds ----------------------------------------------------------------------

// A bell: inharmonic partials that die away at different rates.
double bell(double t, double f, double seconds) {
  // The phase is f * t, so f has to stay constant through a stroke. Higher partials die sooner:
  // after 0.5 s the fundamental is at e^-1.5 = 0.22 of its start, the 5.4 partial at e^-6 =
  // 0.0025.
  const double x = kTau * f * t;
  const double s = std::sin(x) * std::exp(-3.0 * t) + 0.6 * std::sin(2.0 * x) * std::exp(-4.5 * t) +
                   0.35 * std::sin(2.76 * x) * std::exp(-7.0 * t) +
                   0.2 * std::sin(5.4 * x) * std::exp(-12.0 * t);
  return s * envelope(t, seconds, 0.002, 0.05);
}

// The watch cue: silent for its first 0.12 s, so a source restarting it every frame keeps it
// quiet (what sounds meanwhile is its hold clip), then two bell strokes falling from
// `frequency` to `frequency_end` that end as the robot turns.
void cue(const AudioClip& c, int rate, std::vector<float>& out) {
  const double length = static_cast<double>(out.size()) / rate;
  // The silence takes at most a quarter of the clip: one of 0.2 s waits 0.05 s.
  const double gap = std::min(0.12, length / 4.0);
  const double hi = c.frequency;
  const double lo = c.frequency_end > 0.0f ? c.frequency_end : c.frequency * 0.75;
  // A clip of 1.32 s has its strokes at 0.12 s and at 0.12 + 1.2 * 0.4 = 0.6 s. The first is given
  // the whole remaining time, so it rings on under the second.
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
  // Without an end pitch the tone climbs one octave.
  const double f1 = c.frequency_end > 0.0f ? c.frequency_end : c.frequency * 2.0;
  double phase = 0.0;
  double tick_phase = 0.0;
  // Starts a full second after an imagined tick, where exp(-1 / 0.006) is practically 0, so
  // nothing ticks before tick_phase first wraps.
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
    // Halfway through, u = 0.5 gives 3 + 11 * 0.25 = 5.75 ticks a second; most of the quickening
    // comes late.
    tick_phase += (3.0 + 11.0 * u * u) * dt;
    if (tick_phase >= 1.0) {
      // Taking off 1 instead of resetting to 0 keeps the fraction left over, so rounding to whole
      // samples does not add up in the ticks' timing.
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
  // Each call has its own phase, so both thumps start from zero. The inner lambda holds it by
  // reference, which works only while add() runs the lambda before this one returns.
  auto thump = [&](double at, double level) {
    double phase = 0.0;
    add(out, rate, at, length - at, false, [&, level](double t) {
      // Sinks towards 0.4 of f0: from 100 Hz it is at 100 * (0.4 + 0.6 * 0.37) = 62 Hz after 0.05
      // s.
      const double f = f0 * (0.4 + 0.6 * std::exp(-t / 0.05));
      phase += f / rate;
      return level * std::sin(kTau * phase) * std::exp(-t / 0.09) *
             envelope(t, length - at, 0.002, 0.03);
    });
  };
  thump(0.0, 1.0);
  // In a clip shorter than 0.48 s the second thump moves forward to a third of the length.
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
  // In a clip of 1 s the motor runs to 0.8 s and the clunk starts at 0.75 s, overlapping its last
  // 0.05 s.
  const double motor = length * 0.8;
  Noise noise{seed | 1u};
  double phase = 0.0;
  double low = 0.0, band = 0.0;
  const double dt = 1.0 / rate;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) * dt;
    if (t < motor) {
      // sin(pi * u) goes 0, 1, 0, so the pitch reaches f1 halfway through the motor's run and is
      // back at f0 when it ends.
      const double u = t / motor;
      // Speeds up, then slows toward the stop.
      const double f = f0 + (f1 - f0) * std::sin(std::numbers::pi * u);
      phase += f * dt * (1.0 + 0.01 * std::sin(kTau * 9.0 * t));
      double s = 0.0;
      // Six harmonics at 1/h approximate a sawtooth; stopping there keeps a 400 Hz buzz at or
      // under 2400 Hz, far from folding back.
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
    // Noise is drawn only in the first 3 ms, about 144 samples at 48000, and fades to nothing by
    // their end.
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
  // The offsets are in semitones: at 440 Hz the second tone is near 466 Hz, and the two beat about
  // 26 times a second.
  for (double detune : {0.0, 1.0}) {
    double phase = 0.0;
    add(out, rate, 0.0, length, false, [&, detune](double t) {
      // Sinks towards 0.75 of the start, 440 to 330 Hz, whatever the clip's `frequency_end` says.
      const double f = semitones(f0, detune) * (0.75 + 0.25 * std::exp(-t / 0.35));
      phase += f / rate;
      double s = 0.0;
      for (int h = 1; h <= 7; ++h) s += std::sin(kTau * h * phase) / h;
      return 0.35 * s * std::exp(-t / 0.5) * envelope(t, length, 0.004, 0.2);
    });
  }
  double phase = 0.0;
  add(out, rate, 0.0, length, false, [&](double t) {
    // The boom drops from 68 Hz towards 38 Hz.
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
  // This one stream supplies both the random choices and the noise that is heard, so adding,
  // dropping or reordering a draw changes everything made after it.
  Noise noise{seed | 1u};
  auto crowd = [&](double t) { return envelope(t, length, 0.25, length * 0.45); };
  for (int v = 0; v < 14; ++v) {
    const double f0 = c.frequency * (0.7 + 0.9 * std::abs(noise.next()));
    const double start = 0.05 + 0.35 * std::abs(noise.next());
    const double seconds = length * (0.55 + 0.3 * std::abs(noise.next()));
    const double vibrato = 4.5 + 2.0 * noise.next();
    // Phase and filter state belong to one voice; shared between voices, each would start on what
    // the last one left behind.
    double phase = 0.0, low = 0.0, band = 0.0;
    const double formant = 650.0 + 350.0 * noise.next();
    add(out, rate, start, seconds, false, [&, f0, seconds, vibrato, formant](double t) {
      // The cry's pitch is 35 % up at 0.3 s and back at 0.6 s, where min() holds it for the rest
      // of the voice.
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
    // Drawn once and fed to both filters, so the two bands colour the same noise.
    const double w = noise.next();
    const double k1 = filter_k(700.0, rate);
    const double k2 = filter_k(1900.0, rate);
    l1 += k1 * b1;
    b1 += k1 * (w - l1 - 0.6 * b1);
    l2 += k2 * b2;
    b2 += k2 * (w - l2 - 0.6 * b2);
    // The product of the two sines stays within -1..1, so the babble's level moves between 0.4 and
    // 1.
    const double babble = 0.7 + 0.3 * std::sin(kTau * 3.1 * t) * std::sin(kTau * 1.3 * t);
    return 0.35 * (b1 + 0.6 * b2) * babble * crowd(t);
  });
  for (int k = 0; k < 90; ++k) {
    const double at = 0.15 + (length * 0.75) * std::abs(noise.next());
    // Taken from the crowd's level at the moment of the clap, so claps swell and fade with the
    // voices.
    const double level = 0.25 * crowd(at) * (0.5 + 0.5 * std::abs(noise.next()));
    // The clap gets a copy of the state, so its own draws do not advance `noise`; the two draws
    // above are what make the next clap differ.
    add(out, rate, at, kit::clap(rate, level, Noise{noise.state}), false);
  }
  normalise(out, 0.85f);
}

// How long a clip's sound lasts: its length, within what a buffer can hold.
double seconds_of(const AudioClip& clip) {
  // The lower bound keeps a length of 0 from giving an empty buffer and a division by zero in the
  // generators: 0.005 s at 48000 is 240 frames.
  return std::clamp(static_cast<double>(clip.length), 0.005, 600.0);
}
std::size_t frames_of(const AudioClip& clip, int rate) {
  return static_cast<std::size_t>(seconds_of(clip) * rate);
}

}  // namespace

// Makes a whole clip in one go, scores included. The noisy kinds and scores are seeded from the
// clip's path and not from a clock, so a clip comes out the same each time.
SoundBuffer synthesise(const AudioClip& clip, int rate) {
  SoundBuffer b;
  b.rate = rate;
  const double length = seconds_of(clip);
  b.samples.assign(frames_of(clip, rate), 0.0f);
  // The generators work from a copy with the bounded length, so that their fades and glides end
  // where the buffer does.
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
      // The renderer writes straight into b.samples and lives only for this statement, so the
      // piece has to be finished within it.
      if (clip.score) ScoreRenderer(clip.score, rate, hash(clip.path), b.samples).finish();
      break;  // a music clip has a score: without one it is silent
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

SoundBank::SoundBank(int rate, std::size_t max_samples)
    : rate_(rate), music_rate_(std::min(rate, kMusicRate)), max_samples_(max_samples) {}
// The destructor and moves are defaulted here, where ScoreRenderer is a complete type, as a
// unique_ptr to it needs for deleting.
SoundBank::~SoundBank() = default;
SoundBank::SoundBank(SoundBank&&) noexcept = default;
SoundBank& SoundBank::operator=(SoundBank&&) noexcept = default;

// The path alone is the key: a second clip with the same path gets the first one's sound. Buffers
// sit behind unique_ptrs, so a returned reference stays good while the map grows and after the
// piece is retired.
const SoundBuffer& SoundBank::get(const AudioClip& clip) {
  auto it = sounds_.find(clip.path);
  if (it != sounds_.end()) return *it->second;
  const std::size_t frames =
      clip.score ? frames_of(clip, music_rate_)
                 : static_cast<std::size_t>(
                       std::clamp(static_cast<double>(clip.length), 0.005, 600.0) * rate_);
  // Filling the budget exactly is allowed. A clip that does not fit is stored as an empty buffer,
  // so later calls find that and it is listed as refused once.
  if (samples_ + frames > max_samples_) {
    refused_.push_back(clip.path);
    auto silent = std::make_unique<SoundBuffer>();
    silent->rate = rate_;
    return *sounds_.emplace(clip.path, std::move(silent)).first->second;
  }
  samples_ += frames;
  if (!clip.score) {
    auto buffer = std::make_unique<SoundBuffer>(synthesise(clip, rate_));
    return *sounds_.emplace(clip.path, std::move(buffer)).first->second;
  }
  auto buffer = std::make_unique<SoundBuffer>();
  buffer->rate = music_rate_;
  // Given its full length before the renderer takes a reference to it; it must not be resized
  // while the job lives.
  buffer->samples.assign(frames_of(clip, music_rate_), 0.0f);
  buffer->unmade.store(buffer->samples.size());
  // The job keeps a plain pointer. Moving the unique_ptr into the map below changes the owner, not
  // the buffer's address.
  Job job{buffer.get(), std::make_unique<ScoreRenderer>(clip.score, music_rate_, hash(clip.path),
                                                        buffer->samples)};
  SoundBuffer& made = *sounds_.emplace(clip.path, std::move(buffer)).first->second;
  pieces_.push_back(clip.path);
  // The opening is made before returning, so the piece can start playing at once; one that is done
  // by then needs no job.
  advance(job, static_cast<std::size_t>(kFirstSeconds * music_rate_));
  if (!job.renderer->done()) jobs_.push_back(std::move(job));
  return made;
}

void SoundBank::advance(Job& job, std::size_t frames) {
  const std::size_t made = job.renderer->render(frames);
  // Stored after the samples are written, with release order: a reader that loads `unmade` with
  // acquire also sees those samples. With 250000 of 1000000 made, it holds 750000.
  job.buffer->unmade.store(job.buffer->samples.size() - made, std::memory_order_release);
}

void SoundBank::work(double seconds) {
  const auto frames = static_cast<std::size_t>(std::max(0.0, seconds) * music_rate_);
  for (Job& job : jobs_) advance(job, frames);
  std::erase_if(jobs_, [](const Job& job) { return job.renderer->done(); });
}

void SoundBank::finish() {
  // Asking for the whole length is enough from any position, since render() stops at the end of
  // the buffer.
  for (Job& job : jobs_) advance(job, job.buffer->samples.size());
  jobs_.clear();
}

// Drops every piece whose path is not among `keep`, where null entries are passed over. samples_
// is not lowered, as the memory is still held; a piece asked for again is made anew and counted
// again.
void SoundBank::retire_pieces(std::span<const AudioClip* const> keep) {
  std::erase_if(pieces_, [&](const std::string& path) {
    if (std::any_of(keep.begin(), keep.end(),
                    [&](const AudioClip* c) { return c && c->path == path; }))
      return false;
    auto it = sounds_.find(path);
    if (it == sounds_.end()) return true;
    // The job goes first: its renderer would otherwise go on writing into a retired buffer.
    std::erase_if(jobs_, [&](const Job& job) { return job.buffer == it->second.get(); });
    // Kept and not freed, so an address handed out by get() stays valid. The move has to come
    // before the erase, which destroys the map's entry.
    retired_.push_back(std::move(it->second));
    sounds_.erase(it);
    return true;
  });
}

}  // namespace rl
