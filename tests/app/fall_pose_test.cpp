// The designed fall of a caught figure: upright at the catch, flat on its back once settled and
// for good after, toppling faster and faster on the way down, and a mirrored figure rolling to
// the other side.

#include "app/windowed/render/fall_pose.hpp"

#include <gtest/gtest.h>

namespace rl {
namespace {

constexpr float kLying = -1.5707964f;

TEST(FallPose, UprightAtTheCatchLyingOnceSettledAndGatheringSpeedOnTheWay) {
  const FallPose start = fall_pose(0.0f, false);
  EXPECT_EQ(start.fall, 0.0f);
  EXPECT_EQ(start.lift, 0.0f);
  for (float t : {kFallSettled, kFallSettled + 0.5f, 60.0f}) {
    const FallPose p = fall_pose(t, false);
    EXPECT_FLOAT_EQ(p.fall, kLying) << t;
    EXPECT_GT(p.lift, 0.0f) << "the back would sink into the ground at " << t;
  }
  // The topple: each step down is larger than the one before, and it never goes back up
  // until the bounce.
  float last = fall_pose(0.42f, false).fall, step = 0.0f;
  for (float t = 0.45f; t <= 0.72f; t += 0.03f) {
    const float now = fall_pose(t, false).fall;
    EXPECT_LT(now, last);
    EXPECT_GT(last - now, step) << t;
    step = last - now;
    last = now;
  }
}

TEST(FallPose, AMirroredFigureFallsTheOtherWay) {
  for (float t : {0.3f, 0.8f, kFallSettled}) {
    const FallPose a = fall_pose(t, false), b = fall_pose(t, true);
    EXPECT_FLOAT_EQ(a.fall, b.fall);
    EXPECT_FLOAT_EQ(a.roll, -b.roll);
    EXPECT_FLOAT_EQ(a.arm_l, b.arm_r);
    EXPECT_FLOAT_EQ(a.knee_r, b.knee_l);
  }
}

}  // namespace
}  // namespace rl
