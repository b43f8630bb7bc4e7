// The exact casts against a brute-force reference: march along the cast and find where the
// caster's centre first comes within reach of the shape.

#include "platform/physics/shape_casts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace rl {
namespace {

// Distance from p to the shape's core (the box itself, the capsule's segment, the sphere's
// centre).
using CoreDistance = std::function<float(const Vec3&)>;

// First distance along the cast at which `dist` (convex along it) drops to `reach`, or -1:
// its lowest point by ternary search, then the crossing before it by bisection.
float reference_touch(const std::function<float(float)>& dist, float max, float reach) {
  float lo = 0.0f, hi = max;
  for (int j = 0; j < 60; ++j) {
    const float m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (dist(m1) < dist(m2))
      hi = m2;
    else
      lo = m1;
  }
  if (dist(lo) > reach) return -1.0f;
  float l = 0.0f, h = lo;
  for (int j = 0; j < 30; ++j) {
    const float mid = 0.5f * (l + h);
    (dist(mid) <= reach ? h : l) = mid;
  }
  return h;
}

struct Shape {
  const char* name;
  CoreDistance core;
  float shape_radius;  // grows the core (sphere, capsule); 0 for the box
  std::function<std::optional<ShapeCast>(const Vec3&, const Vec3&, float, float, StartOverlap)>
      cast;
};

std::vector<Shape> shapes() {
  const Vec3 h{1.5f, 0.5f, 2.0f};
  return {
      {"box", [h](const Vec3& p) { return glm::length(p - glm::clamp(p, -h, h)); }, 0.0f,
       [h](const Vec3& o, const Vec3& d, float m, float r, StartOverlap s) {
         return cast_box(o, d, m, r, h, s);
       }},
      {"sphere", [](const Vec3& p) { return glm::length(p); }, 0.8f,
       [](const Vec3& o, const Vec3& d, float m, float r, StartOverlap s) {
         return cast_sphere(o, d, m, r, 0.8f, s);
       }},
      {"capsule",
       [](const Vec3& p) {
         return glm::length(p - Vec3{0, std::clamp(p.y, -0.6f, 0.6f), 0});
       },
       0.3f,
       [](const Vec3& o, const Vec3& d, float m, float r, StartOverlap s) {
         return cast_capsule(o, d, m, r, 0.6f, 0.3f, s);
       }},
  };
}

TEST(ShapeCasts, MatchTheReferenceOnRandomCasts) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-4.0f, 4.0f);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    int hits = 0, misses = 0;
    for (int i = 0; i < 3000; ++i) {
      const Vec3 o{pos(rng), pos(rng), pos(rng)};
      // Aim near the shape most of the time, so edges and corners get their share.
      const Vec3 target = Vec3{unit(rng), unit(rng), unit(rng)} * 2.0f;
      const Vec3 d = normalized(target - o + Vec3{unit(rng), unit(rng), unit(rng)} * 0.3f);
      if (d == Vec3{0.0f}) continue;
      const float radius = i % 3 == 0 ? 0.0f : 0.05f + 0.5f * (unit(rng) + 1.0f);
      const float reach = radius + shape.shape_radius;
      if (shape.core(o) <= reach + 1e-3f) continue;  // starts touching: another test
      const float max = 10.0f;
      const float expected =
          reference_touch([&](float t) { return shape.core(o + d * t); }, max, reach);
      const auto got = shape.cast(o, d, max, radius, StartOverlap::kBlocking);
      if (expected < 0.0f) {
        EXPECT_FALSE(got.has_value()) << "o " << o.x << "," << o.y << "," << o.z;
        ++misses;
        continue;
      }
      ASSERT_TRUE(got.has_value()) << "o " << o.x << "," << o.y << "," << o.z << " d " << d.x << ","
                                   << d.y << "," << d.z << " r " << radius;
      ++hits;
      EXPECT_NEAR(got->distance, expected, 2e-3f);
      const Vec3 centre = o + d * got->distance;
      // The normal points from the touched point toward the caster's centre, the point is on
      // the shape's surface, and the centre is within reach of it.
      EXPECT_NEAR(glm::length(got->normal), 1.0f, 1e-4f);
      EXPECT_NEAR(shape.core(got->point), shape.shape_radius, 2e-3f);
      EXPECT_NEAR(glm::length(centre - got->point), radius, 2e-3f);
      if (radius > 0.0f) {
        EXPECT_GT(glm::dot(got->normal, normalized(centre - got->point)), 0.999f);
      }
      EXPECT_LE(glm::dot(got->normal, d), 1e-4f);
    }
    EXPECT_GT(hits, 500);
    EXPECT_GT(misses, 100);
  }
}

// Distance from a segment to a shape's core, by dense sampling of the segment.
float segment_distance(const CoreDistance& core, const Vec3& a, const Vec3& b) {
  float best = core(a);
  for (int i = 1; i <= 100; ++i) best = std::min(best, core(a + (b - a) * (i / 100.0f)));
  return best;
}

TEST(ShapeCasts, MovingCapsulesMatchTheReference) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-4.0f, 4.0f);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    int hits = 0, misses = 0, undecided = 0;
    for (int i = 0; i < 1200; ++i) {
      const Vec3 centre{pos(rng), pos(rng), pos(rng)};
      // Upright like a character most of the time, any way otherwise.
      const Vec3 axis =
          i % 2 ? kUp : normalized(Vec3{unit(rng), unit(rng), unit(rng)} + Vec3{0, 0.01f, 0});
      const float half = 0.1f + 0.6f * (unit(rng) + 1.0f);
      const Vec3 a = centre - axis * half, b = centre + axis * half;
      const Vec3 target = Vec3{unit(rng), unit(rng), unit(rng)} * 2.0f;
      Vec3 d = normalized(target - centre + Vec3{unit(rng), unit(rng), unit(rng)} * 0.5f);
      if (i % 5 == 0) d = normalized(Vec3{d.x, 0, d.z});  // walking
      if (d == Vec3{0.0f}) continue;
      const float radius = 0.05f + 0.3f * (unit(rng) + 1.0f);
      const float reach = radius + shape.shape_radius;
      auto dist = [&](float t) { return segment_distance(shape.core, a + d * t, b + d * t); };
      if (dist(0) <= reach + 1e-3f) continue;
      const float max = 8.0f;
      const float expected = reference_touch(dist, max, reach);
      CapsuleCast got;
      if (std::string(shape.name) == "box") {
        got = cast_capsule_vs_box(a, b, radius, d, max, {1.5f, 0.5f, 2.0f});
      } else if (std::string(shape.name) == "sphere") {
        got.hit = cast_capsule_vs_sphere(a, b, radius, d, max, 0.8f, StartOverlap::kBlocking);
      } else {
        got.hit =
            cast_capsule_vs_capsule(a, b, radius, d, max, 0.6f, 0.3f, StartOverlap::kBlocking);
      }
      if (!got.decided) {
        ++undecided;
        continue;
      }
      if (expected < 0.0f) {
        EXPECT_FALSE(got.hit.has_value());
        ++misses;
        continue;
      }
      ASSERT_TRUE(got.hit.has_value());
      ++hits;
      EXPECT_NEAR(got.hit->distance, expected, 2e-3f);
      EXPECT_NEAR(glm::length(got.hit->normal), 1.0f, 1e-4f);
      EXPECT_NEAR(shape.core(got.hit->point), shape.shape_radius, 2e-3f);
      EXPECT_LE(glm::dot(got.hit->normal, d), 1e-4f);
      // The capsule's axis at the touch is `radius` from the touched point, along the normal.
      const Vec3 touch_axis =
          got.hit->point + got.hit->normal * radius;  // a point of the capsule's segment
      const Vec3 a1 = a + d * got.hit->distance, b1 = b + d * got.hit->distance;
      const float s =
          std::clamp(glm::dot(touch_axis - a1, b1 - a1) / glm::dot(b1 - a1, b1 - a1), 0.0f, 1.0f);
      EXPECT_NEAR(glm::length(a1 + (b1 - a1) * s - touch_axis), 0.0f, 2e-3f);
    }
    EXPECT_GT(hits, 200);
    EXPECT_GT(misses, 60);
    EXPECT_LT(undecided, 120);
  }
}

TEST(ShapeCasts, StartingOverlapsBlockOnlyMotionInward) {
  const Vec3 h{1, 1, 1};
  // A sphere of radius 0.5 whose centre is 0.2 above the box's top face.
  const Vec3 o{0.3f, 1.2f, -0.4f};
  const auto down = cast_box(o, -kUp, 1, 0.5f, h, StartOverlap::kBlocking);
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(down->distance, 0.0f);
  EXPECT_EQ(down->normal, kUp);
  EXPECT_FALSE(cast_box(o, kUp, 1, 0.5f, h, StartOverlap::kBlocking).has_value());
  EXPECT_FALSE(cast_box(o, kRight, 1, 0.5f, h, StartOverlap::kBlocking).has_value());
  EXPECT_FALSE(cast_box(o, -kUp, 1, 0.5f, h, StartOverlap::kMiss).has_value());
  // Rays from inside see nothing, whatever the policy says of spheres.
  EXPECT_FALSE(cast_box({0, 0, 0}, kUp, 5, 0.0f, h, StartOverlap::kMiss).has_value());
  EXPECT_FALSE(cast_sphere({0, 0.2f, 0}, kUp, 5, 0.0f, 1.0f, StartOverlap::kMiss).has_value());
  EXPECT_FALSE(
      cast_capsule({0, 0.9f, 0}, -kUp, 5, 0.0f, 0.6f, 0.3f, StartOverlap::kMiss).has_value());

  const auto deep = overlap_sphere_box({0.9f, 0, 0}, 0.1f, h);
  ASSERT_TRUE(deep.has_value());
  EXPECT_EQ(deep->normal, kRight);
  EXPECT_NEAR(deep->depth, 0.2f, 1e-6f);
  EXPECT_FALSE(overlap_sphere_box({1.1f, 0, 0}, 0.1f, h).has_value());  // touching only
  const auto cap = overlap_sphere_capsule({0.4f, 0.8f, 0}, 0.2f, 0.6f, 0.3f);
  ASSERT_TRUE(cap.has_value());
  EXPECT_NEAR(cap->depth, 0.5f - glm::length(Vec3{0.4f, 0.2f, 0}), 1e-5f);
}

}  // namespace
}  // namespace rl
