/*
 * Keeps the frame costs that follow a warm-up and reduces them to statistics on request. add
 * filters and stores raw costs during the run; figure then picks one part out of each, converts it
 * to microseconds and ranks copies, leaving the stored order intact. json runs figure once per
 * part, so the sorting is best left until the run is over.
 */
#include "app/windowed/frame_cost_log.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace rl {

namespace {

double part_of(const WindowedGame::FrameCost& c, FrameCostLog::Part part) {
  switch (part) {
    case FrameCostLog::Part::events:
      return c.events;
    case FrameCostLog::Part::input:
      return c.input;
    case FrameCostLog::Part::engine:
      return c.engine;
    case FrameCostLog::Part::after:
      return c.after;
    case FrameCostLog::Part::rest:
      return c.events + c.input + c.after;
    case FrameCostLog::Part::whole:
      break;
  }
  return c.events + c.input + c.engine + c.after;
}

// The value a fraction `q` of the way up `sorted` (nearest rank).
double rank(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0.0;
  // Adding 0.5 before the cut rounds to the nearest index: five values at 0.9 give 4.1, so index
  // 4. With an even count the median is the upper middle value, not an average.
  const auto i = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(i, sorted.size() - 1)];
}

}  // namespace

// Counts below 1 are raised to 1, which keeps the division by the block size valid. Reserving here
// spares the measured frames a reallocation.
FrameCostLog::FrameCostLog(int warm_up, int frames, int block)
    : warm_up_(std::max(0, warm_up)), frames_(std::max(1, frames)), block_(std::max(1, block)) {
  costs_.reserve(static_cast<std::size_t>(frames_));
}

void FrameCostLog::add(const WindowedGame::FrameCost& cost) {
  // The increment comes first so that it happens on every call; with a warm-up of 120, calls 1 to
  // 120 are dropped and call 121 is kept.
  if (seen_++ < warm_up_ || complete()) return;
  costs_.push_back(cost);
}

FrameCostLog::Figure FrameCostLog::figure(Part part) const {
  Figure f;
  if (costs_.empty()) return f;
  constexpr double kMicro = 1e6;
  std::vector<double> frames, blocks;
  frames.reserve(costs_.size());
  double sum = 0.0, block_sum = 0.0;
  int in_block = 0;
  for (const auto& c : costs_) {
    const double v = part_of(c, part) * kMicro;
    frames.push_back(v);
    sum += v;
    block_sum += v;
    // Only full blocks are ranked: 130 frames in blocks of 60 give two block means, and the last
    // 10 frames count in the single-frame figures alone.
    if (++in_block == block_) {
      blocks.push_back(block_sum / block_);
      block_sum = 0.0;
      in_block = 0;
    }
  }
  std::sort(frames.begin(), frames.end());
  std::sort(blocks.begin(), blocks.end());
  f.mean = sum / static_cast<double>(frames.size());
  f.median = rank(frames, 0.5);
  f.p90 = rank(frames, 0.9);
  f.p99 = rank(frames, 0.99);
  f.block_median = rank(blocks, 0.5);
  f.block_max = blocks.empty() ? 0.0 : blocks.back();
  return f;
}

std::string FrameCostLog::json() const {
  nlohmann::json out{{"warm_up", warm_up_}, {"frames", counted()}, {"block", block_}};
  const std::pair<const char*, Part> parts[] = {{"events", Part::events}, {"input", Part::input},
                                                {"engine", Part::engine}, {"after", Part::after},
                                                {"rest", Part::rest},     {"whole", Part::whole}};
  for (const auto& [name, part] : parts) {
    const Figure f = figure(part);
    out[name] = {{"mean", f.mean},
                 {"median", f.median},
                 {"p90", f.p90},
                 {"p99", f.p99},
                 {"block_median", f.block_median},
                 {"block_max", f.block_max}};
  }
  return out.dump();
}

}  // namespace rl
