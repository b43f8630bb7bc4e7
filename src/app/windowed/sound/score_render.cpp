#include "app/windowed/sound/score_render.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/windowed/sound/synthesis.hpp"
#include "platform/audio/music_score.hpp"

namespace rl {

namespace {

using namespace synth;

// Every note's level is its part's volume times its own, times this: a part at 0.5 playing a
// line of quarter notes is about -20 LUFS, whatever its instrument.
constexpr double kMix = 0.7;

// A sine from a table, for the partials of many notes: `cycles` is the phase in whole turns.
class SineTable {
 public:
  SineTable() {
    for (std::size_t i = 0; i < kSize + 1; ++i)
      table_[i] = static_cast<float>(std::sin(kTau * static_cast<double>(i) / kSize));
  }
  double operator()(double cycles) const {
    const double x = (cycles - std::floor(cycles)) * kSize;
    const auto i = static_cast<std::size_t>(x);
    const double f = x - static_cast<double>(i);
    return table_[i] + (table_[i + 1] - table_[i]) * f;
  }

 private:
  static constexpr std::size_t kSize = 4096;
  std::array<float, kSize + 1> table_{};
};

const SineTable sine;

// An attack, decay, sustain and release, one sample at a time: up to 1 in `attack` seconds, down
// towards `sustain` with the time constant `decay`, held there until `held` seconds, then down to
// 0 in `release` seconds from wherever it stood.
class Envelope {
 public:
  Envelope(int rate, double held, double attack, double decay, double sustain, double release)
      : rise_(1.0 / std::max(1.0, attack * rate)),
        fall_(std::exp(-1.0 / std::max(1.0, decay * rate))),
        sustain_(sustain),
        release_frames_(std::max(1.0, release * rate)),
        held_(static_cast<std::int64_t>(held * rate)) {}
  double next() {
    if (frame_ == held_) release_step_ = level_ / release_frames_;
    if (frame_ >= held_) {
      level_ = std::max(0.0, level_ - release_step_);
    } else if (attacking_) {
      level_ += rise_;
      if (level_ >= 1.0) {
        level_ = 1.0;
        attacking_ = false;
      }
    } else {
      level_ = sustain_ + (level_ - sustain_) * fall_;
    }
    ++frame_;
    return level_;
  }

 private:
  double rise_, fall_, sustain_, release_frames_;
  std::int64_t held_;
  std::int64_t frame_ = 0;
  double level_ = 0.0, release_step_ = 0.0;
  bool attacking_ = true;
};

// A band-limited sawtooth and square (polyBLEP): the step at each wrap rounded off over one
// sample, so high notes do not fold back as whistles.
double blep(double p, double dt) {
  if (p < dt) {
    const double x = p / dt;
    return x + x - x * x - 1.0;
  }
  if (p > 1.0 - dt) {
    const double x = (p - 1.0) / dt;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}
double saw(double p, double dt) {
  return 2.0 * p - 1.0 - blep(p, dt);
}
double square(double p, double dt) {
  double q = p + 0.5;
  q -= std::floor(q);
  return (p < 0.5 ? 1.0 : -1.0) + blep(p, dt) - blep(q, dt);
}

// A low-pass state-variable filter; `damping` 2 is gentle, 0.5 resonant.
struct LowPass {
  double low = 0.0, band = 0.0;
  double run(double x, double k, double damping) {
    low += k * band;
    band += k * (x - low - damping * band);
    return low;
  }
};

// Vibrato that sets in after `delay` seconds: the pitch's factor at t.
double vibrato(double t, double delay, double depth, double rate_hz) {
  if (t <= delay) return 1.0;
  const double in = std::min(1.0, (t - delay) / 0.25);
  return 1.0 + depth * in * sine(rate_hz * t);
}

// One note of one part: `level` its loudness in the mix, `f` its pitch in Hz, `held` seconds,
// `noise` its own.
struct Note {
  double held, f, level;
  Noise noise;
};

// A round electric bass: a sine body with harmonics that fade soon after the pluck.
Sound bass(int rate, const Note& n) {
  return {n.held + 0.05, [=, inc = n.f / rate, env = Envelope(rate, n.held, 0.004, 0.4, 0.6, 0.05),
                          bright = Decay(0.09, rate), p = 0.0](double) mutable {
            p += inc;
            const double b = bright.next();
            const double s =
                sine(p) + b * (0.5 * sine(2.0 * p) + 0.3 * sine(3.0 * p) + 0.15 * sine(4.0 * p));
            return 0.4 * n.level * s * env.next();
          }};
}

// A plucked string (a delay line fed with a burst of noise, its loop softly filtered): bright
// at the pluck, mellowing as it rings; let go, it is damped.
Sound pluck(int rate, const Note& n) {
  const double period = rate / n.f - 0.5;  // the loop's two-point average adds half a sample
  const auto whole = static_cast<std::size_t>(period);
  const double frac = period - static_cast<double>(whole);
  std::vector<double> line(whole + 3, 0.0);
  // The burst: noise softened twice and freed of its mean, so the pluck's first cycles are
  // bright without standing far above the ring that follows.
  LowPass burst, again;
  Noise noise = n.noise;
  double mean = 0.0;
  for (double& s : line) {
    s = again.run(burst.run(noise.next(), 0.8, 1.0), 0.8, 1.0);
    mean += s / static_cast<double>(line.size());
  }
  double peak = 1e-9;
  for (double& s : line) peak = std::max(peak, std::abs(s -= mean));
  for (double& s : line) s *= 0.6 / peak;
  const double ring = 0.9999 - 0.0000045 * n.f;  // higher notes die sooner
  return {std::min(n.held, 2.5) + 0.12,
          [=, line = std::move(line), env = Envelope(rate, n.held, 0.001, 10.0, 1.0, 0.12),
           w = std::size_t{0}, last = 0.0](double) mutable {
            // The sample `period` back, between the two stored samples round it.
            const std::size_t size = line.size();
            const std::size_t a = w >= whole ? w - whole : w + size - whole;
            const std::size_t b = a == 0 ? size - 1 : a - 1;
            const double y = line[a] + (line[b] - line[a]) * frac;
            line[w] = ring * 0.5 * (y + last);
            last = y;
            if (++w == size) w = 0;
            return 1.7 * n.level * y * env.next();
          }};
}

// A marimba's bar: its fundamental and the two tuned overtones of a wooden bar, all dying fast.
Sound mallet(int rate, const Note& n) {
  const double seconds = std::max(0.4, std::min(n.held + 0.3, 1.4));
  return {seconds, [=, inc = n.f / rate, d1 = Decay(0.4, rate), d2 = Decay(0.05, rate),
                    d3 = Decay(0.015, rate), p = 0.0](double t) mutable {
            p += inc;
            const double s = sine(p) * d1.next() + 0.3 * sine(3.93 * p) * d2.next() +
                             0.1 * sine(9.3 * p) * d3.next();
            return 0.49 * n.level * s * envelope(t, seconds, 0.001, 0.05);
          }};
}

// A glockenspiel: inharmonic partials, ringing long.
Sound bell(int rate, const Note& n) {
  const double seconds = std::max(1.5, n.held + 0.8);
  return {seconds, [=, inc = n.f / rate, d1 = Decay(0.9, rate), d2 = Decay(0.35, rate),
                    d3 = Decay(0.15, rate), d4 = Decay(0.07, rate), p = 0.0](double t) mutable {
            p += inc;
            const double s = sine(p) * d1.next() + 0.45 * sine(2.76 * p) * d2.next() +
                             0.25 * sine(5.4 * p) * d3.next() + 0.12 * sine(8.93 * p) * d4.next();
            return 0.31 * n.level * s * envelope(t, seconds, 0.0008, 0.1);
          }};
}

// A reedy lead: a sawtooth and a square through a low pass that opens at the note's start,
// with vibrato once it is held.
Sound lead(int rate, const Note& n) {
  Noise noise = n.noise;
  const double inv_rate = 1.0 / rate;
  return {n.held + 0.08, [=, env = Envelope(rate, n.held, 0.008, 0.3, 0.75, 0.08), lp = LowPass(),
                          p = noise.next() * 0.5 + 0.5, k = 0.0, count = 0](double t) mutable {
            const double f = n.f * vibrato(t, 0.18, 0.006, 5.5);
            const double dt = f * inv_rate;
            p += dt;
            if (p >= 1.0) p -= 1.0;
            if (count++ % 32 == 0) k = filter_k(f * (2.5 + 4.0 * std::exp(-t / 0.12)), rate);
            const double s = lp.run(0.6 * saw(p, dt) + 0.4 * square(p, dt), k, 1.2);
            return 1.3 * n.level * s * env.next();
          }};
}

// A whistle or wooden flute: an almost pure tone, a breath of noise at its onset.
Sound flute(int rate, const Note& n) {
  const double k = filter_k(std::min(n.f * 3.0, 6000.0), rate);
  return {n.held + 0.1, [=, inc = n.f / rate, env = Envelope(rate, n.held, 0.05, 0.3, 0.85, 0.1),
                         chiff = Decay(0.05, rate), breath = LowPass(), noise = n.noise,
                         p = 0.0](double t) mutable {
            p += inc * vibrato(t, 0.25, 0.005, 5.0);
            const double air = breath.run(noise.next(), k, 0.4) * (0.08 + 0.25 * chiff.next());
            const double s = sine(p) + 0.12 * sine(2.0 * p) + 0.04 * sine(3.0 * p) + air;
            return 0.33 * n.level * s * env.next();
          }};
}

// A fairground organ: bright pipes (a harmonic series), trembling.
Sound organ(int rate, const Note& n) {
  return {n.held + 0.05, [=, inc = n.f / rate, env = Envelope(rate, n.held, 0.008, 0.15, 0.9, 0.05),
                          p = 0.0](double t) mutable {
            p += inc;
            const double s = sine(p) + 0.55 * sine(2.0 * p) + 0.35 * sine(3.0 * p) +
                             0.22 * sine(4.0 * p) + 0.1 * sine(6.0 * p) + 0.06 * sine(8.0 * p);
            const double tremble = 1.0 + 0.18 * sine(6.3 * t);
            return 0.25 * n.level * s * tremble * env.next();
          }};
}

// A string section: three sawtooths a little apart in pitch, softened, swelling in.
Sound strings(int rate, const Note& n) {
  Noise noise = n.noise;
  const std::array<double, 3> start{noise.next() * 0.5 + 0.5, noise.next() * 0.5 + 0.5,
                                    noise.next() * 0.5 + 0.5};
  const double k = filter_k(std::min(n.f * 5.0, 4500.0), rate);
  return {n.held + 0.35, [=, inc = n.f / rate, env = Envelope(rate, n.held, 0.22, 0.6, 0.85, 0.35),
                          p = start, lp = LowPass()](double t) mutable {
            static constexpr std::array<double, 3> kSpread{0.9965, 1.0, 1.0035};
            const double f = inc * vibrato(t, 0.3, 0.003, 5.2);
            double s = 0.0;
            for (std::size_t i = 0; i < p.size(); ++i) {
              const double dt = f * kSpread[i];
              p[i] += dt;
              if (p[i] >= 1.0) p[i] -= 1.0;
              s += saw(p[i], dt);
            }
            return 0.19 * n.level * lp.run(s, k, 1.4) * env.next();
          }};
}

// A brass section: a sawtooth scooping up to its pitch, its tone opening as it is blown.
Sound brass(int rate, const Note& n) {
  const double inv_rate = 1.0 / rate;
  return {n.held + 0.09,
          [=, env = Envelope(rate, n.held, 0.03, 0.25, 0.8, 0.09), scoop = Decay(0.04, rate),
           lp = LowPass(), p = 0.0, k = 0.0, count = 0](double t) mutable {
            const double f = n.f * (1.0 - 0.02 * scoop.next()) * vibrato(t, 0.3, 0.004, 5.0);
            const double dt = f * inv_rate;
            p += dt;
            if (p >= 1.0) p -= 1.0;
            if (count++ % 32 == 0) {
              const double open = std::min(1.0, t / 0.05) * (0.65 + 0.35 * std::exp(-t / 0.2));
              k = filter_k(f * (1.2 + 5.0 * open), rate);
            }
            return 0.4 * n.level * lp.run(saw(p, dt), k, 1.0) * env.next();
          }};
}

// A soft pad: two sines a breath apart and a quiet octave, swelling in and out slowly.
Sound pad(int rate, const Note& n) {
  return {n.held + 0.8, [=, inc = n.f / rate, env = Envelope(rate, n.held, 0.5, 1.0, 0.9, 0.8),
                         p = 0.0](double) mutable {
            p += inc;
            const double s = sine(p * 1.003) + sine(p * 0.997) + 0.3 * sine(2.0 * p);
            return 0.15 * n.level * s * env.next();
          }};
}

Sound play(Instrument instrument, int rate, const Note& n) {
  switch (instrument) {
    case Instrument::bass:
      return bass(rate, n);
    case Instrument::pluck:
      return pluck(rate, n);
    case Instrument::mallet:
      return mallet(rate, n);
    case Instrument::bell:
      return bell(rate, n);
    case Instrument::lead:
      return lead(rate, n);
    case Instrument::flute:
      return flute(rate, n);
    case Instrument::organ:
      return organ(rate, n);
    case Instrument::strings:
      return strings(rate, n);
    case Instrument::brass:
      return brass(rate, n);
    case Instrument::pad:
      return pad(rate, n);
    case Instrument::kit:
      break;
  }
  return {};
}

Sound hit(Drum drum, int rate, double level, Noise noise) {
  switch (drum) {
    case Drum::kick:
      return kit::kick(rate, level, noise);
    case Drum::snare:
      return kit::snare(rate, level, noise);
    case Drum::clap:
      return kit::clap(rate, 0.9 * level, noise);
    case Drum::hat:
      return kit::hat(0.5 * level, 0.022, noise);
    case Drum::open_hat:
      return kit::hat(0.4 * level, 0.12, noise);
    case Drum::tom_low:
      return kit::tom(rate, level, 98.0);
    case Drum::tom_high:
      return kit::tom(rate, level, 147.0);
    case Drum::rim:
      return kit::rim(0.7 * level);
    case Drum::crash:
      return kit::crash(rate, 0.45 * level, noise);
    case Drum::shaker:
      return kit::shaker(rate, 0.8 * level, noise);
  }
  return {};
}

}  // namespace

ScoreRenderer::ScoreRenderer(std::shared_ptr<const MusicScore> score, int rate, std::uint32_t seed,
                             std::vector<float>& out)
    : score_(std::move(score)), rate_(rate), out_(out) {
  const double beat = score_->seconds_per_beat();
  const auto size = static_cast<std::int64_t>(out_.size());
  for (std::size_t i = 0; i < score_->notes.size(); ++i) {
    const ScoreNote& note = score_->notes[i];
    const ScorePart& part = score_->parts[note.part];
    // Each note's own noise, from the seed and its place: the same note made again (its tail
    // over the head) sounds the same.
    Noise noise{(seed ^ static_cast<std::uint32_t>(i * 2654435761u)) | 1u};
    noise.next();
    // Players are a little uneven: a few milliseconds early or late, a little louder or softer.
    const double at = note.beat * beat + 0.003 * noise.next();
    const double level = kMix * part.volume * note.velocity * (1.0 + 0.06 * noise.next());
    Sound sound = part.instrument == Instrument::kit
                      ? hit(static_cast<Drum>(note.pitch), rate, level, noise)
                      : play(part.instrument, rate,
                             Note{.held = note.beats * beat,
                                  .f = note_frequency(note.pitch),
                                  .level = level,
                                  .noise = noise});
    if (!sound.sample) continue;
    const auto first = static_cast<std::int64_t>(std::llround(at * rate));
    const auto count = static_cast<std::int64_t>(sound.seconds * rate);
    // What rings past the end sounds again over the head (a copy started a loop earlier), and
    // what a player starts a little before the head sounds at the end.
    if (first + count > size) voices_.push_back({first - size, count, 0, sound});
    if (first < 0) voices_.push_back({first + size, count, 0, sound});
    voices_.push_back({first, count, 0, std::move(sound)});
  }
  std::stable_sort(voices_.begin(), voices_.end(),
                   [](const Voice& a, const Voice& b) { return a.first < b.first; });
  // Room for every note that can ring at once, so making the piece allocates nothing more.
  sounding_.reserve(std::min<std::size_t>(voices_.size(), kMostSounding));
}

std::size_t ScoreRenderer::render(std::size_t frames) {
  const auto size = static_cast<std::int64_t>(out_.size());
  const std::int64_t from = made_;
  const std::int64_t to = std::min(size, made_ + static_cast<std::int64_t>(frames));
  if (to <= from) return static_cast<std::size_t>(made_);
  const double dt = 1.0 / rate_;
  // Voices start in order: those starting before `to` join the ones sounding.
  for (; next_ < voices_.size() && voices_[next_].first < to; ++next_)
    sounding_.push_back(std::move(voices_[next_]));
  for (Voice& v : sounding_) {
    // A voice is made from its own start on, even where that lies before the head.
    const std::int64_t end = std::min({v.count, to - v.first, size - v.first});
    for (; v.done < end; ++v.done) {
      const double s = v.sound.sample(static_cast<double>(v.done) * dt);
      const std::int64_t i = v.first + v.done;
      if (i >= 0) out_[static_cast<std::size_t>(i)] += static_cast<float>(s);
    }
  }
  std::erase_if(sounding_,
                [&](const Voice& v) { return v.done >= v.count || v.first + v.done >= size; });
  // What is made is final: the rare peak of many notes together rounded off below 1 (as a tape
  // saturates, not a hard clip), anything not a number (a synthesis fault) silent.
  for (std::int64_t i = from; i < to; ++i) {
    float& s = out_[static_cast<std::size_t>(i)];
    if (!std::isfinite(s)) s = 0.0f;
    const float a = std::abs(s);
    if (a > kKnee)
      s = std::copysign(kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee)), s);
  }
  made_ = to;
  return static_cast<std::size_t>(made_);
}

}  // namespace rl
