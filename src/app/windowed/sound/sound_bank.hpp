#pragma once
// The samples of every clip the game has played, synthesised once per clip on the game thread
// from the clip asset's parameters and kept until the bank goes (after the sound device closed),
// so the mixer thread reads them with no lock and no allocation. No sound file ships with the
// game. A written piece of music (a clip with a score) is made a stretch at a time by work(),
// called once a frame, ahead of where it is heard: its buffer says how much of it is made, and
// the mixer plays no further. Pieces are the bank's bulk (a minute of music is 8 MB): a scene
// keeps the ones it can play and retires the rest, which are freed once the mixer is done with
// them.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace rl {

struct AudioClip;
class ScoreRenderer;

// Mono samples in [-1, 1] at `rate` frames per second; the last `unmade` of them not made yet
// (written by the game thread before it lowers the count, read by the mixer after).
struct SoundBuffer {
  std::vector<float> samples;
  int rate = 48000;
  std::atomic<std::size_t> unmade{0};

  SoundBuffer() = default;
  SoundBuffer(const SoundBuffer& other)
      : samples(other.samples), rate(other.rate), unmade(other.unmade.load()) {}
  SoundBuffer& operator=(const SoundBuffer& other) {
    samples = other.samples;
    rate = other.rate;
    unmade.store(other.unmade.load());
    return *this;
  }
  float seconds() const { return static_cast<float>(samples.size()) / static_cast<float>(rate); }
  // Samples from the head that are made (all of them but for a piece still being made).
  std::size_t made() const { return samples.size() - unmade.load(std::memory_order_acquire); }
};

// The sound of a clip: `length` seconds at `rate`, made in one go.
//   tone:  a sine (with a soft octave) gliding from frequency to frequency_end; a clip longer
//          than two seconds becomes a slow arpeggio on that frequency
//   noise: noise through a band filter centred on frequency, fading out (steps, hits, landing)
//   click: a short bright burst at frequency that decays fast (buttons, cues)
//   music: its score, played (score_render.hpp)
//   and the designed sounds: the cue, its riser, a fall's thud, the robot's whir, the clock's
//   tick, the sting of a catch, a crowd's cheer (AudioClip's kinds)
SoundBuffer synthesise(const AudioClip& clip, int rate = 48000);

class SoundBank {
 public:
  // A piece's first stretch, made at its first play: enough for the frames until work() is
  // called again, however long a frame lasts.
  static constexpr double kFirstSeconds = 0.5;
  // Pieces of music are made at this rate at most (the mixer resamples them to the sound card's):
  // two thirds of the work and the memory of 48 kHz, and all a phone's speaker gives back.
  static constexpr int kMusicRate = 32000;

  // All the clips' samples together: about six minutes at 48 kHz. A scene of clips beyond that
  // (a modder's hour-long clips) would take gigabytes and a minute to make.
  static constexpr std::size_t kMaxSamples = std::size_t{16} << 20;

  explicit SoundBank(int rate = 48000, std::size_t max_samples = kMaxSamples);
  ~SoundBank();
  SoundBank(SoundBank&&) noexcept;
  SoundBank& operator=(SoundBank&&) noexcept;

  // The clip's sound, synthesised on first use (keyed by the clip's asset path); a piece of
  // music only begins to be made. A clip whose samples would take the bank past `max_samples`
  // stays silent (an empty buffer), and its path is in refused(). A piece's buffer lives until
  // retire_pieces() lets it go.
  const SoundBuffer& get(const AudioClip& clip);
  // Makes the next `seconds` of every piece still being made.
  void work(double seconds);
  // Makes the rest of every piece at once (measurements, tests).
  void finish();
  // Every piece of music but those of `keep` leaves the bank (a later get() begins it again): a
  // scene keeps the pieces it can play, not every piece heard since the game started. Their
  // samples stay until release() finds nothing reads them.
  void retire_pieces(std::span<const AudioClip* const> keep);
  // Frees each retired piece for which `reading(const SoundBuffer&)` is false (the mixer plays it
  // no more and no command of the mixer's queue names it).
  template <class Reading>
  void release(Reading&& reading) {
    if (retired_.empty()) return;
    std::erase_if(retired_, [&](const std::unique_ptr<SoundBuffer>& b) {
      if (reading(static_cast<const SoundBuffer&>(*b))) return false;
      samples_ -= b->samples.size();
      return true;
    });
  }
  // Retired pieces not freed yet.
  std::size_t retired() const { return retired_.size(); }
  // Pieces still being made.
  std::size_t making() const { return jobs_.size(); }
  std::size_t size() const { return sounds_.size(); }
  // Samples held, retired pieces' included until they are freed.
  std::size_t samples() const { return samples_; }
  const std::vector<std::string>& refused() const { return refused_; }
  int rate() const { return rate_; }
  std::size_t max_samples() const { return max_samples_; }

 private:
  struct Job {
    SoundBuffer* buffer;
    std::unique_ptr<ScoreRenderer> renderer;
  };
  void advance(Job& job, std::size_t frames);

  int rate_;
  int music_rate_;
  std::size_t max_samples_;
  std::size_t samples_ = 0;
  std::unordered_map<std::string, std::unique_ptr<SoundBuffer>> sounds_;
  std::vector<std::string> pieces_;  // the paths in sounds_ that are pieces of music
  std::vector<std::unique_ptr<SoundBuffer>> retired_;
  std::vector<std::string> refused_;
  std::vector<Job> jobs_;
};

}  // namespace rl
