#pragma once
// The fall of a caught figure (the player or a contestant), designed as keyed poses over time
// rather than simulated: the hit throws the chest back and the arms up, the knees buckle, the
// body topples backwards about its feet, gathering speed as it goes, slams flat with a small
// bounce, then settles lying half on one side, one knee up, one arm flung past the head and
// the head turned away. Each figure falls the same way or mirrored (its `mirror`), so a crowd's
// falls do not look copied. Read by the scene view's figures; plain maths, no drawing.
//
// Why not a ragdoll: the rules see no physics world of the front end's, and the only one the
// game has is a collision world (no dynamics). A fall designed pose by pose is the same on every
// machine and in both builds, lands every figure on its back in view of the catch camera, and
// costs a few interpolations a frame.

#include <algorithm>
#include <array>
#include <cstddef>

namespace rl {

// Joint angles in radians (swings forward positive, knees and elbows bent positive), `lift` in
// the figure's own units (it stands 1.8 tall at scale 1) above where the feet stand.
struct FallPose {
  float hip_l = 0, hip_r = 0, knee_l = 0.1f, knee_r = 0.1f;
  float arm_l = 0, arm_r = 0, elbow = 0.25f, spread_l = 0.1f, spread_r = 0.1f;
  float lean = 0;  // the chest tilted forward over the hips (negative: thrown back)
  float fall = 0;  // the whole body turned about its feet (negative: backwards; -pi/2 lying)
  float lift = 0;  // the body raised (or sunk, negative) from the feet's ground
  float roll = 0;  // turned about its own length: onto one side
  float head = 0;  // the head turned aside
};

namespace fall_detail {

struct Key {
  float t;          // seconds since the catch
  bool accelerate;  // the way into this key gathers speed (a topple under gravity)
  FallPose pose;
};

inline float smooth(float u) {
  u = std::clamp(u, 0.0f, 1.0f);
  return u * u * (3.0f - 2.0f * u);
}

inline float mix(float a, float b, float u) {
  return a + (b - a) * u;
}

inline FallPose mix(const FallPose& a, const FallPose& b, float u) {
  return {
      mix(a.hip_l, b.hip_l, u),   mix(a.hip_r, b.hip_r, u),       mix(a.knee_l, b.knee_l, u),
      mix(a.knee_r, b.knee_r, u), mix(a.arm_l, b.arm_l, u),       mix(a.arm_r, b.arm_r, u),
      mix(a.elbow, b.elbow, u),   mix(a.spread_l, b.spread_l, u), mix(a.spread_r, b.spread_r, u),
      mix(a.lean, b.lean, u),     mix(a.fall, b.fall, u),         mix(a.lift, b.lift, u),
      mix(a.roll, b.roll, u),     mix(a.head, b.head, u)};
}

constexpr float kLying = -1.5707964f;

// clang-format off
inline constexpr std::array<Key, 6> kKeys{{
    // Upright, as the catch finds it.
    {0.0f, false, {}},
    // The hit: chest thrown back, arms up, knees giving.
    {0.12f, false, {.hip_l = 0.1f, .hip_r = 0.05f, .knee_l = 0.35f, .knee_r = 0.3f,
                    .arm_l = 1.3f, .arm_r = 0.9f, .elbow = 0.6f, .spread_l = 0.5f, .spread_r = 0.3f,
                    .lean = -0.35f, .fall = -0.05f, .head = 0.1f}},
    // The knees buckle and the body sinks, tipping back.
    {0.42f, false, {.hip_l = 0.5f, .hip_r = 0.3f, .knee_l = 1.2f, .knee_r = 0.8f,
                    .arm_l = 1.9f, .arm_r = 1.4f, .elbow = 0.5f, .spread_l = 0.8f, .spread_r = 0.5f,
                    .lean = -0.15f, .fall = -0.35f, .lift = -0.25f, .roll = 0.15f, .head = 0.2f}},
    // Down flat on the back, gathering speed all the way.
    {0.72f, true, {.hip_l = 0.6f, .hip_r = 0.2f, .knee_l = 0.6f, .knee_r = 0.3f,
                   .arm_l = 2.6f, .arm_r = 1.0f, .elbow = 0.3f, .spread_l = 1.0f, .spread_r = 0.7f,
                   .fall = kLying, .lift = 0.13f, .roll = 0.3f, .head = 0.3f}},
    // The bounce off the ground.
    {0.84f, false, {.hip_l = 0.7f, .hip_r = 0.25f, .knee_l = 0.9f, .knee_r = 0.35f,
                    .arm_l = 2.4f, .arm_r = 0.6f, .elbow = 0.35f, .spread_l = 1.0f,
                    .spread_r = 0.6f, .fall = kLying + 0.12f, .lift = 0.2f, .roll = 0.32f,
                    .head = 0.35f}},
    // Settled: half on one side, a knee up, an arm past the head, the other along the body.
    {1.3f, false, {.hip_l = 0.85f, .hip_r = 0.08f, .knee_l = 1.5f, .knee_r = 0.2f,
                   .arm_l = 2.9f, .arm_r = -0.15f, .elbow = 0.2f, .spread_l = 1.0f,
                   .spread_r = 0.45f, .fall = kLying, .lift = 0.135f, .roll = 0.35f,
                   .head = 0.55f}},
}};
// clang-format on

}  // namespace fall_detail

// Seconds the fall takes until the figure lies still.
inline constexpr float kFallSettled = fall_detail::kKeys.back().t;

// The pose `since` seconds after the catch; `mirror` swaps left and right.
inline FallPose fall_pose(float since, bool mirror) {
  using namespace fall_detail;
  FallPose p = kKeys.back().pose;
  for (std::size_t i = 1; i < kKeys.size(); ++i) {
    if (since > kKeys[i].t) continue;
    const float span = kKeys[i].t - kKeys[i - 1].t;
    const float u = std::clamp((since - kKeys[i - 1].t) / span, 0.0f, 1.0f);
    p = mix(kKeys[i - 1].pose, kKeys[i].pose, kKeys[i].accelerate ? u * u : smooth(u));
    break;
  }
  if (mirror) {
    std::swap(p.hip_l, p.hip_r);
    std::swap(p.knee_l, p.knee_r);
    std::swap(p.arm_l, p.arm_r);
    std::swap(p.spread_l, p.spread_r);
    p.roll = -p.roll;
    p.head = -p.head;
  }
  return p;
}

}  // namespace rl
