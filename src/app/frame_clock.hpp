#pragma once
// The windowed game's frame clock: turns the time measured between two frames into the delta the
// game steps by, in whole ticks of 1/720 s. At a steady frame rate the delta is the same from
// frame to frame, to the bit: 60, 90, 120 and 144 frames a second are whole ticks (12, 8, 6 and
// 5), so motion is as even as the display shows it, and a recording's deltas are one value
// repeated (its link stays short). What the measurement's jitter and a display a little off its
// nominal rate leave over is owed to the game and paid back a tick at a time once it passes
// kSlackTicks, so game time keeps to the wall clock within a few milliseconds. A late frame (a
// dropped one, a hitch) is paid at once, as the display shows its picture that much later; a
// frame longer than the longest step is cut short and the rest dropped. A frame shorter than a
// tick still steps one (the windowed game waits for the display's vsync, so none is).
//
// Called once per frame that steps the game (a paused frame gives nothing and owes nothing).
// Allocates nothing.

#include <array>
#include <cstddef>

namespace rl {

class FrameClock {
 public:
  static constexpr double kTicksPerSecond = 720.0;
  // How far game time may trail or lead the wall clock before a tick is paid back.
  static constexpr double kSlackTicks = 3.0;

  // `max_step`: the longest delta, seconds (whole ticks).
  explicit FrameClock(double max_step = 0.1);

  // The game's delta for a frame that took `measured` seconds of wall time.
  float step(double measured);
  // The delta of `ticks` ticks, as every build computes it.
  static float tick_delta(int ticks) {
    return static_cast<float>(static_cast<double>(ticks) / kTicksPerSecond);
  }

 private:
  static constexpr std::size_t kHistory = 15;  // frames the steady length is judged over
  static constexpr std::size_t kTrim = 3;      // the longest and shortest left out of the mean
  // The steady frame length: the mean of the latest frames bar the longest and shortest (a
  // dropped frame or the jitter do not move it), taken when it is more than 3/4 of a tick off.
  void judge_steady();

  int max_ticks_;
  double owed_ = 0.0;  // ticks measured and not yet given to the game (negative: given ahead)
  std::array<double, kHistory> recent_{};  // the latest frames' lengths, in ticks
  std::size_t count_ = 0;
  int steady_ = 0;  // ticks; 0 before the first frame
};

}  // namespace rl
