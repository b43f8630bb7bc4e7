#pragma once
// Exact casts of a ray or a moving sphere against a box, a sphere and a capsule, in the shape's
// own frame (box centred on the origin, capsule's segment along y). The collision world uses them
// for the shapes the game's levels are built from, because they are exact and several times
// cheaper than Bullet's iterative convex casts; meshes and planes still go through Bullet.
//
// A cast runs from `origin` along the unit `direction` for at most `max_distance`. A moving
// sphere of radius r against a shape is a ray against the shape grown by r, so every function
// takes the caster's radius (0 for a ray).

#include <optional>

#include "platform/math.hpp"

namespace rl {

struct ShapeCast {
  float distance = 0.0f;  // along the direction to the first touch
  Vec3 normal{0.0f};      // unit, from the shape toward the caster's centre at the touch
  Vec3 point{0.0f};       // the touching point on the shape's surface
};

// What a cast that starts already touching deeper than nothing reports.
enum class StartOverlap {
  kMiss,      // not reported (rays: a ray starting inside a shape does not see it)
  kBlocking,  // reported at distance 0 when the direction goes into the shape, else not at all
};

std::optional<ShapeCast> cast_box(const Vec3& origin, const Vec3& direction, float max_distance,
                                  float radius, const Vec3& half_extents, StartOverlap start);
std::optional<ShapeCast> cast_sphere(const Vec3& origin, const Vec3& direction, float max_distance,
                                     float radius, float sphere_radius, StartOverlap start);
// Capsule with its segment from (0, -half_segment, 0) to (0, half_segment, 0).
std::optional<ShapeCast> cast_capsule(const Vec3& origin, const Vec3& direction, float max_distance,
                                      float radius, float half_segment, float capsule_radius,
                                      StartOverlap start);

// A capsule (segment a-b, radius r) moving along the unit direction, against the same shapes.
// Against a box, a capsule that starts within reach of it is not decided here (`decided` false:
// the caller asks Bullet), and neither is one that merely comes close to the box's corners at
// its start, because that test is conservative; against a sphere or a capsule a start overlap
// follows `start` as above.
struct CapsuleCast {
  bool decided = true;
  std::optional<ShapeCast> hit;
};
CapsuleCast cast_capsule_vs_box(const Vec3& a, const Vec3& b, float radius, const Vec3& direction,
                                float max_distance, const Vec3& half_extents);
std::optional<ShapeCast> cast_capsule_vs_sphere(const Vec3& a, const Vec3& b, float radius,
                                                const Vec3& direction, float max_distance,
                                                float sphere_radius, StartOverlap start);
std::optional<ShapeCast> cast_capsule_vs_capsule(const Vec3& a, const Vec3& b, float radius,
                                                 const Vec3& direction, float max_distance,
                                                 float half_segment, float capsule_radius,
                                                 StartOverlap start);

// Overlap of a sphere (centre, radius) with a shape: the separating normal (from the shape toward
// the centre), the point on the shape nearest the centre and the depth (> 0), when they overlap.
struct ShapeOverlap {
  Vec3 normal{0.0f};
  Vec3 point{0.0f};
  float depth = 0.0f;
};
std::optional<ShapeOverlap> overlap_sphere_box(const Vec3& centre, float radius,
                                               const Vec3& half_extents);
std::optional<ShapeOverlap> overlap_sphere_sphere(const Vec3& centre, float radius,
                                                  float sphere_radius);
std::optional<ShapeOverlap> overlap_sphere_capsule(const Vec3& centre, float radius,
                                                   float half_segment, float capsule_radius);

}  // namespace rl
