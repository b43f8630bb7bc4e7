#include "platform/physics/shape_casts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rl {

namespace {

constexpr float kTiny = 1e-12f;

float length2(const Vec3& v) {
  return glm::dot(v, v);
}

// The start of a cast that already overlaps: reported at 0 only when it moves further in.
std::optional<ShapeCast> start_overlap(const ShapeOverlap& o, const Vec3& direction,
                                       StartOverlap start) {
  if (start == StartOverlap::kMiss || glm::dot(direction, o.normal) >= 0.0f) return std::nullopt;
  return ShapeCast{0.0f, o.normal, o.point};
}

// First t in [0, max] at which the ray is within `r` of point `c`, the ray starting farther.
std::optional<float> ray_ball(const Vec3& o, const Vec3& d, float max, const Vec3& c, float r) {
  const Vec3 m = o - c;
  const float b = glm::dot(m, d);
  const float k = length2(m) - r * r;
  if (k > 0.0f && b > 0.0f) return std::nullopt;  // outside and moving away
  const float disc = b * b - k;
  if (disc < 0.0f) return std::nullopt;
  const float t = std::max(0.0f, -b - std::sqrt(disc));
  if (t > max) return std::nullopt;
  return t;
}

// First t in [0, max] at which the ray is within `r` of segment a-b (a capsule), the ray starting
// outside it.
std::optional<float> ray_capsule(const Vec3& o, const Vec3& d, float max, const Vec3& a,
                                 const Vec3& b, float r) {
  std::optional<float> best;
  auto keep = [&](std::optional<float> t) {
    if (t && (!best || *t < *best)) best = t;
  };
  const Vec3 ab = b - a;
  const float len = std::sqrt(length2(ab));
  if (len > 1e-7f) {
    const Vec3 u = ab / len;
    const Vec3 ao = o - a;
    const Vec3 op = ao - u * glm::dot(ao, u);  // parts across the axis
    const Vec3 dp = d - u * glm::dot(d, u);
    const float qa = length2(dp);
    const float qb = glm::dot(op, dp);
    const float qc = length2(op) - r * r;
    if (qa > kTiny && qc > 0.0f) {
      const float disc = qb * qb - qa * qc;
      if (disc >= 0.0f) {
        const float t = (-qb - std::sqrt(disc)) / qa;
        const float s = glm::dot(ao + d * t, u);
        if (t >= 0.0f && t <= max && s >= 0.0f && s <= len) keep(t);
      }
    }
  }
  keep(ray_ball(o, d, max, a, r));
  keep(ray_ball(o, d, max, b, r));
  return best;
}

Vec3 closest_on_segment(const Vec3& p, const Vec3& a, const Vec3& b) {
  const Vec3 ab = b - a;
  const float l2 = length2(ab);
  const float s = l2 > kTiny ? std::clamp(glm::dot(p - a, ab) / l2, 0.0f, 1.0f) : 0.0f;
  return a + ab * s;
}

// A cast result from the caster's centre at the touch and the nearest point on the core shape
// (the box, the segment, the centre) that it touches at distance `r_core`.
ShapeCast touch(const Vec3& centre, const Vec3& core_point, float distance, float grow,
                const Vec3& direction) {
  Vec3 n = centre - core_point;
  const float l = std::sqrt(length2(n));
  n = l > 1e-7f ? n / l : -direction;
  return ShapeCast{distance, n, core_point + n * grow};
}

// Slab test of a ray against the box of half extents `h`; `axis` is the slab that the ray
// entered through (-1 when it starts inside).
bool ray_slabs(const Vec3& o, const Vec3& d, float max, const Vec3& h, float& t, int& axis) {
  float tmin = 0.0f;
  float tmax = max;
  axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-9f) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    const float inv = 1.0f / d[i];
    float t1 = (-h[i] - o[i]) * inv;
    float t2 = (h[i] - o[i]) * inv;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return false;
  }
  t = tmin;
  return true;
}

Vec3 corner(const Vec3& h, int bits) {
  return {bits & 1 ? h.x : -h.x, bits & 2 ? h.y : -h.y, bits & 4 ? h.z : -h.z};
}

}  // namespace

std::optional<ShapeOverlap> overlap_sphere_box(const Vec3& centre, float radius,
                                               const Vec3& half_extents) {
  const Vec3& h = half_extents;
  const Vec3 q = glm::clamp(centre, -h, h);
  const Vec3 diff = centre - q;
  const float d2 = length2(diff);
  if (d2 > 0.0f) {
    if (d2 >= radius * radius) return std::nullopt;
    const float dist = std::sqrt(d2);
    return ShapeOverlap{diff / dist, q, radius - dist};
  }
  // The centre is inside the box: out through the nearest face.
  int axis = 0;
  float least = std::numeric_limits<float>::max();
  for (int i = 0; i < 3; ++i) {
    const float pen = h[i] - std::fabs(centre[i]);
    if (pen < least) {
      least = pen;
      axis = i;
    }
  }
  Vec3 n{0.0f};
  n[axis] = centre[axis] < 0.0f ? -1.0f : 1.0f;
  Vec3 p = centre;
  p[axis] = n[axis] * h[axis];
  return ShapeOverlap{n, p, least + radius};
}

std::optional<ShapeOverlap> overlap_sphere_sphere(const Vec3& centre, float radius,
                                                  float sphere_radius) {
  const float reach = radius + sphere_radius;
  const float d2 = length2(centre);
  if (d2 >= reach * reach) return std::nullopt;
  const float dist = std::sqrt(d2);
  const Vec3 n = dist > 1e-7f ? centre / dist : kUp;
  return ShapeOverlap{n, n * sphere_radius, reach - dist};
}

std::optional<ShapeOverlap> overlap_sphere_capsule(const Vec3& centre, float radius,
                                                   float half_segment, float capsule_radius) {
  const Vec3 q{0.0f, std::clamp(centre.y, -half_segment, half_segment), 0.0f};
  auto o = overlap_sphere_sphere(centre - q, radius, capsule_radius);
  if (o) o->point += q;
  return o;
}

std::optional<ShapeCast> cast_sphere(const Vec3& origin, const Vec3& direction, float max_distance,
                                     float radius, float sphere_radius, StartOverlap start) {
  if (auto o = overlap_sphere_sphere(origin, radius, sphere_radius))
    return start_overlap(*o, direction, start);
  const auto t = ray_ball(origin, direction, max_distance, Vec3{0.0f}, radius + sphere_radius);
  if (!t) return std::nullopt;
  return touch(origin + direction * *t, Vec3{0.0f}, *t, sphere_radius, direction);
}

std::optional<ShapeCast> cast_capsule(const Vec3& origin, const Vec3& direction, float max_distance,
                                      float radius, float half_segment, float capsule_radius,
                                      StartOverlap start) {
  if (auto o = overlap_sphere_capsule(origin, radius, half_segment, capsule_radius))
    return start_overlap(*o, direction, start);
  const Vec3 a{0.0f, -half_segment, 0.0f};
  const Vec3 b{0.0f, half_segment, 0.0f};
  const auto t = ray_capsule(origin, direction, max_distance, a, b, radius + capsule_radius);
  if (!t) return std::nullopt;
  const Vec3 c = origin + direction * *t;
  return touch(c, closest_on_segment(c, a, b), *t, capsule_radius, direction);
}

std::optional<ShapeCast> cast_box(const Vec3& origin, const Vec3& direction, float max_distance,
                                  float radius, const Vec3& half_extents, StartOverlap start) {
  const Vec3& h = half_extents;
  if (auto o = overlap_sphere_box(origin, radius, h)) return start_overlap(*o, direction, start);
  float t = 0.0f;
  int axis = -1;
  if (!ray_slabs(origin, direction, max_distance, h + Vec3{radius}, t, axis)) return std::nullopt;
  const Vec3 p = origin + direction * t;
  // Which sides of the core box the entry point lies beyond: one (or none) is a face, where the
  // grown box is flat; more is an edge or a corner, where it is rounded.
  int beyond = 0;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(p[i]) > h[i]) beyond |= 1 << i;
  if (radius <= 0.0f || (beyond & (beyond - 1)) == 0) {
    if (axis < 0) {
      // Starting on the grown box's surface: the face it lies beyond.
      for (int i = 0; i < 3; ++i)
        if (beyond & (1 << i)) axis = i;
      if (axis < 0) return std::nullopt;
    }
    Vec3 n{0.0f};
    n[axis] = p[axis] < 0.0f ? -1.0f : 1.0f;
    return ShapeCast{t, n, p - n * radius};
  }
  // Rounded parts: the first touch of any edge's capsule (its ends are the corners' balls).
  std::optional<float> best;
  Vec3 best_core{0.0f};
  for (int c = 0; c < 8; ++c) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      if (c & bit) continue;  // each edge once, from its lower corner
      const Vec3 a = corner(h, c);
      const Vec3 b = corner(h, c | bit);
      if (auto te = ray_capsule(origin, direction, max_distance, a, b, radius);
          te && (!best || *te < *best)) {
        best = te;
        best_core = closest_on_segment(origin + direction * *te, a, b);
      }
    }
  }
  if (!best) return std::nullopt;
  return touch(origin + direction * *best, best_core, *best, 0.0f, direction);
}

}  // namespace rl
