#pragma once
// The costs of a run of the windowed front end's frames, part by part (WindowedGame::FrameCost),
// gathered the same way by the browser page's benchmark run (?fast) and by the native benchmark
// (bench/frontend_bench.cpp), so that their figures compare like with like: the same frames of
// the run after the same warm-up, summed and ranked the same way.

#include <cstddef>
#include <string>
#include <vector>

#include "app/windowed/windowed.hpp"

namespace rl {

class FrameCostLog {
 public:
  // The frames counted: `frames` of them after the run's first `warm_up`, ranked in blocks of
  // `block` frames as well as one by one. The defaults are 40 s of 1/60 s frames after 2 s.
  explicit FrameCostLog(int warm_up = 120, int frames = 2400, int block = 60);

  // One frame's costs, in the run's order; frames of the warm-up and past the count are let go.
  void add(const WindowedGame::FrameCost& cost);
  bool complete() const { return costs_.size() == static_cast<std::size_t>(frames_); }
  int counted() const { return static_cast<int>(costs_.size()); }

  // One part's cost per frame, in microseconds: the mean over the frames counted; the median,
  // 90th and 99th percentile of single frames; and the median and largest of the blocks' means
  // (a block's mean is as fine as the clock allows even when single frames are not: a browser's
  // clock has steps of 5 µs at best).
  struct Figure {
    double mean = 0.0, median = 0.0, p90 = 0.0, p99 = 0.0, block_median = 0.0, block_max = 0.0;
  };
  enum class Part { events, input, engine, after, rest, whole };  // rest: all but the engine's
  Figure figure(Part part) const;

  // Every part's figure and the counts, as a JSON object.
  std::string json() const;

 private:
  int warm_up_, frames_, block_;
  int seen_ = 0;
  std::vector<WindowedGame::FrameCost> costs_;
};

}  // namespace rl
