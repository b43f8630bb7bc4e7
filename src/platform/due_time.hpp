#pragma once
// When something waiting on the game clock falls due. Game time is a double sum of float frame
// deltas, so a moment asked for "4 seconds later" is reached only within rounding: 200 frames of
// 0.02 s (as a float, a hair under 0.02) sum to 4 - 9e-8. Delayed calls, timed routines, timed
// destroys, the fixed-step accumulator, input-script entries, advert results, the pose and camera
// traces and the front ends' run length and captures all use this one rule, so a delayed call and
// a routine wait of the same length asked for in one frame fall due in the same frame.
//
// The tolerance has to cover that rounding over a long level at any frame rate (the deficit grows
// with the number of frames summed), and stay far below one frame: 1e-6 s does both. A tighter
// one (1e-9) lets a 4 s wait at 0.02 s per frame slip a whole frame.

namespace rl {

inline constexpr double kDueTolerance = 1e-6;

// True once `now` has reached `due` (both seconds of the same clock).
constexpr bool is_due(double due, double now) {
  return due <= now + kDueTolerance;
}

}  // namespace rl
