#pragma once
// The samples of every clip the game has played, synthesised once per clip on the game thread
// from the clip asset's parameters (tone, noise or click; frequency, glide, volume) and kept until
// the bank goes (after the sound device closed), so the mixer thread reads them with no lock and
// no allocation. No sound file ships with the game.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace rl {

struct AudioClip;

// Mono samples in [-1, 1] at `rate` frames per second.
struct SoundBuffer {
  std::vector<float> samples;
  int rate = 48000;
  float seconds() const { return static_cast<float>(samples.size()) / static_cast<float>(rate); }
};

// The sound of a clip: `length` seconds at `rate`.
//   tone:  a sine (with a soft octave) gliding from frequency to frequency_end; a clip longer
//          than two seconds becomes a slow arpeggio on that frequency (the level's music)
//   noise: noise through a band filter centred on frequency, fading out (steps, hits, landing)
//   click: a short bright burst at frequency that decays fast (buttons, cues)
SoundBuffer synthesise(const AudioClip& clip, int rate = 48000);

class SoundBank {
 public:
  explicit SoundBank(int rate = 48000) : rate_(rate) {}

  // The clip's sound, synthesised on first use (keyed by the clip's asset path).
  const SoundBuffer& get(const AudioClip& clip);
  std::size_t size() const { return sounds_.size(); }

 private:
  int rate_;
  std::unordered_map<std::string, std::unique_ptr<SoundBuffer>> sounds_;
};

}  // namespace rl
