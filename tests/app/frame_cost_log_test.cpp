// The frame costs the browser page and the native benchmark both report: which frames are
// counted, and how single frames and one-second blocks are ranked.

#include "app/windowed/frame_cost_log.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace rl {
namespace {

WindowedGame::FrameCost engine_us(double us) {
  return {.events = 1e-6, .input = 2e-6, .engine = us * 1e-6, .after = 3e-6};
}

TEST(FrameCostLog, CountsTheFramesAfterTheWarmUpAndRanksThemAndTheirBlocks) {
  FrameCostLog log(/*warm_up=*/3, /*frames=*/8, /*block=*/4);
  for (int i = 0; i < 3; ++i) log.add(engine_us(1000.0));  // warm-up: never counted
  EXPECT_EQ(log.counted(), 0);
  // Two blocks: 1, 2, 3, 30 (mean 9) and 5, 6, 7, 8 (mean 6.5).
  for (double us : {1.0, 2.0, 3.0, 30.0, 5.0, 6.0, 7.0}) log.add(engine_us(us));
  EXPECT_FALSE(log.complete());
  log.add(engine_us(8.0));
  EXPECT_TRUE(log.complete());
  log.add(engine_us(1000.0));  // past the count
  EXPECT_EQ(log.counted(), 8);

  const FrameCostLog::Figure e = log.figure(FrameCostLog::Part::engine);
  EXPECT_NEAR(e.mean, 62.0 / 8.0, 1e-9);
  EXPECT_NEAR(e.median, 6.0, 1e-9);  // nearest rank of 1 2 3 5 6 7 8 30
  EXPECT_NEAR(e.p99, 30.0, 1e-9);
  EXPECT_NEAR(e.block_median, 9.0, 1e-9);  // the upper of two
  EXPECT_NEAR(e.block_max, 9.0, 1e-9);
  // The rest of the frame is everything but the engine's; the whole, everything.
  EXPECT_NEAR(log.figure(FrameCostLog::Part::rest).mean, 6.0, 1e-9);
  EXPECT_NEAR(log.figure(FrameCostLog::Part::whole).mean, 62.0 / 8.0 + 6.0, 1e-9);

  const auto json = nlohmann::json::parse(log.json());
  EXPECT_EQ(json["frames"], 8);
  EXPECT_NEAR(json["engine"]["block_median"].get<double>(), 9.0, 1e-9);
  EXPECT_NEAR(json["after"]["mean"].get<double>(), 3.0, 1e-9);
}

TEST(FrameCostLog, AnEmptyLogReportsZeros) {
  const FrameCostLog log(0, 10, 5);
  EXPECT_EQ(log.figure(FrameCostLog::Part::engine).block_max, 0.0);
  EXPECT_EQ(nlohmann::json::parse(log.json())["frames"], 0);
}

}  // namespace
}  // namespace rl
