#pragma once
// A written piece of music (MusicScore) made into a sound buffer, a stretch at a time: every
// note by its part's instrument, a little loose in time and touch as players are; what rings past
// the end sounds on over the head, so the piece loops without a seam. The sound bank makes a
// piece over the frames after its first play, ahead of where it is heard; made in one go it is
// render(size) or finish().

#include <cstdint>
#include <memory>
#include <vector>

#include "app/windowed/sound/synthesis.hpp"

namespace rl {

struct MusicScore;

class ScoreRenderer {
 public:
  // Where the sum of many notes starts to be rounded off on its way to 1.
  static constexpr float kKnee = 0.9f;
  // Notes ringing at once that the renderer has room for from the start (more only grow it).
  static constexpr std::size_t kMostSounding = 512;

  // `out` is the piece's buffer, already its length at `rate`, silent; it must outlive this.
  // `seed` picks the players' small unevenness.
  ScoreRenderer(std::shared_ptr<const MusicScore> score, int rate, std::uint32_t seed,
                std::vector<float>& out);

  // Makes the next `frames` samples (fewer at the end); returns how many are made from the head.
  std::size_t render(std::size_t frames);
  void finish() { render(out_.size()); }
  std::size_t made() const { return static_cast<std::size_t>(made_); }
  bool done() const { return made() == out_.size(); }

 private:
  struct Voice {
    std::int64_t first;  // the sample it starts on (a copy over the head starts below 0)
    std::int64_t count;  // samples it lasts
    std::int64_t done;   // samples made so far
    synth::Sound sound;
  };

  std::shared_ptr<const MusicScore> score_;
  int rate_;
  std::vector<float>& out_;
  std::vector<Voice> voices_;    // by start
  std::size_t next_ = 0;         // the first of them not yet sounding
  std::vector<Voice> sounding_;  // started, not yet ended
  std::int64_t made_ = 0;
};

}  // namespace rl
