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

// Closest points of segments p1-q1 and p2-q2 (c1 on the first, c2 on the second).
void closest_segment_points(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2,
                            Vec3& c1, Vec3& c2) {
  const Vec3 d1 = q1 - p1;
  const Vec3 d2 = q2 - p2;
  const Vec3 r = p1 - p2;
  const float a = length2(d1);
  const float e = length2(d2);
  const float f = glm::dot(d2, r);
  float s = 0.0f;
  float t = 0.0f;
  if (a <= kTiny && e <= kTiny) {
    // both points
  } else if (a <= kTiny) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= kTiny) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  c1 = p1 + d1 * s;
  c2 = p2 + d2 * t;
}

// The moving segment a-b (along `d`) first within `reach` of the static segment c-e at points
// inside both of them (contacts at an end point are the end point casts' business).
std::optional<float> segments_touch(const Vec3& a, const Vec3& b, const Vec3& d, float max,
                                    const Vec3& c, const Vec3& e, float reach) {
  const Vec3 u = b - a;
  const Vec3 v = e - c;
  const Vec3 cross = glm::cross(u, v);
  const float cl = std::sqrt(length2(cross));
  if (cl < 1e-6f * std::sqrt(length2(u) * length2(v)) || cl < kTiny) return std::nullopt;
  const Vec3 n = cross / cl;
  const float gap = glm::dot(a - c, n);
  const float closing = glm::dot(d, n);
  float t;
  if (gap > reach && closing < 0.0f) {
    t = (reach - gap) / closing;
  } else if (gap < -reach && closing > 0.0f) {
    t = (-reach - gap) / closing;
  } else {
    return std::nullopt;
  }
  if (t < 0.0f || t > max) return std::nullopt;
  // Where the two lines come closest at that moment: inside both segments?
  const Vec3 r = a + d * t - c;
  const float uu = length2(u), vv = length2(v), uv = glm::dot(u, v);
  const float ur = glm::dot(u, r), vr = glm::dot(v, r);
  const float denom = uu * vv - uv * uv;
  if (denom <= kTiny) return std::nullopt;
  const float s = (uv * vr - vv * ur) / denom;
  const float w = (uu * vr - uv * ur) / denom;
  if (s < 0.0f || s > 1.0f || w < 0.0f || w > 1.0f) return std::nullopt;
  return t;
}

}  // namespace

CapsuleCast cast_capsule_vs_box(const Vec3& a, const Vec3& b, float radius, const Vec3& direction,
                                float max_distance, const Vec3& half_extents) {
  const Vec3& h = half_extents;
  // Conservative start test: the segment against the box grown by the radius on every side.
  {
    const Vec3 ab = b - a;
    const float len = std::sqrt(length2(ab));
    float t = 0.0f;
    int axis = 0;
    const Vec3 dir = len > 1e-7f ? ab / len : kUp;
    if (ray_slabs(a, dir, len, h + Vec3{radius}, t, axis)) return {false, std::nullopt};
  }
  const Vec3& d = direction;
  float best = max_distance;
  std::optional<ShapeCast> hit;
  // The end caps against the box.
  for (const Vec3& end : {a, b}) {
    if (auto c = cast_box(end, d, best, radius, h, StartOverlap::kMiss); c && c->distance < best) {
      best = c->distance;
      hit = c;
    }
  }
  // The box's corners against the capsule's side (seen from the capsule, they come along -d).
  for (int k = 0; k < 8; ++k) {
    const Vec3 v = corner(h, k);
    if (auto t = ray_capsule(v, -d, best, a, b, radius); t && *t < best) {
      best = *t;
      const Vec3 q = closest_on_segment(v, a + d * *t, b + d * *t);
      hit = ShapeCast{*t, normalized(q - v), v};
    }
  }
  // The box's edges against the capsule's side.
  for (int k = 0; k < 8; ++k) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      if (k & bit) continue;
      const Vec3 c = corner(h, k);
      const Vec3 e = corner(h, k | bit);
      if (auto t = segments_touch(a, b, d, best, c, e, radius); t && *t < best) {
        best = *t;
        Vec3 on_capsule, on_edge;
        closest_segment_points(a + d * *t, b + d * *t, c, e, on_capsule, on_edge);
        hit = ShapeCast{*t, normalized(on_capsule - on_edge), on_edge};
      }
    }
  }
  return {true, hit};
}

std::optional<ShapeCast> cast_capsule_vs_sphere(const Vec3& a, const Vec3& b, float radius,
                                                const Vec3& direction, float max_distance,
                                                float sphere_radius, StartOverlap start) {
  const float reach = radius + sphere_radius;
  const Vec3 q0 = closest_on_segment(Vec3{0.0f}, a, b);
  if (length2(q0) < reach * reach) {
    const Vec3 n = normalized(q0);
    return start_overlap(ShapeOverlap{n, n * sphere_radius, reach - std::sqrt(length2(q0))},
                         direction, start);
  }
  const auto t = ray_capsule(Vec3{0.0f}, -direction, max_distance, a, b, reach);
  if (!t) return std::nullopt;
  const Vec3 q = closest_on_segment(Vec3{0.0f}, a + direction * *t, b + direction * *t);
  const Vec3 n = normalized(q);
  return ShapeCast{*t, n, n * sphere_radius};
}

std::optional<ShapeCast> cast_capsule_vs_capsule(const Vec3& a, const Vec3& b, float radius,
                                                 const Vec3& direction, float max_distance,
                                                 float half_segment, float capsule_radius,
                                                 StartOverlap start) {
  const float reach = radius + capsule_radius;
  const Vec3 c{0.0f, -half_segment, 0.0f};
  const Vec3 e{0.0f, half_segment, 0.0f};
  Vec3 p, q;
  closest_segment_points(a, b, c, e, p, q);
  if (length2(p - q) < reach * reach) {
    const Vec3 n = normalized(p - q);
    return start_overlap(ShapeOverlap{n, q + n * capsule_radius, reach - std::sqrt(length2(p - q))},
                         direction, start);
  }
  const Vec3& d = direction;
  float best = max_distance;
  bool found = false;
  auto keep = [&](std::optional<float> t) {
    if (t && *t < best) {
      best = *t;
      found = true;
    }
  };
  keep(ray_capsule(a, d, best, c, e, reach));
  keep(ray_capsule(b, d, best, c, e, reach));
  keep(ray_capsule(c, -d, best, a, b, reach));
  keep(ray_capsule(e, -d, best, a, b, reach));
  keep(segments_touch(a, b, d, best, c, e, reach));
  if (!found) return std::nullopt;
  closest_segment_points(a + d * best, b + d * best, c, e, p, q);
  const Vec3 n = normalized(p - q);
  return ShapeCast{best, n, q + n * capsule_radius};
}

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
