#pragma once
// The game's vector maths: GLM's single-precision types with the world's conventions on top.
// World axes: x right, y up, z forward. A positive angle about the up axis turns forward toward +x
// (a left-handed frame, as seen from above with z pointing away from the viewer).
// Rotations are unit quaternions; Euler angles are degrees, applied z, then x, then y.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace rl {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;  // w, x, y, z storage order is GLM's; construct with make_quat().

inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr float kRadToDeg = 57.29578f;
inline constexpr float kDegToRad = 0.017453292f;

// The identity rotation.
Quat identity_rotation();
// Quaternion from its x, y, z, w components.
Quat make_quat(float x, float y, float z, float w);

// Rotation from Euler angles in degrees: about z first, then x, then y.
Quat euler(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360), of a rotation (inverse of euler()).
Vec3 euler_angles(const Quat& q);
// Rotation by `degrees` about `axis` (normalised here; a zero axis gives the identity).
Quat angle_axis(float degrees, const Vec3& axis);
// Rotation whose forward axis is `forward` and whose up axis is as close to `up` as possible.
// A zero forward gives the identity; when forward is parallel to up (or up is zero) the result is
// the shortest turn from kForward, so looking straight up or down keeps right level.
Quat look_rotation(const Vec3& forward, const Vec3& up = kUp);
// Shortest rotation taking direction `from` to direction `to`. Opposite vectors turn 180 degrees
// about an axis perpendicular to `from` (about up when possible); a zero vector gives the identity.
Quat from_to_rotation(const Vec3& from, const Vec3& to);
// `from` turned toward `to` by at most `max_degrees` (landing exactly on `to` when closer; a
// negative step does not move).
Quat rotate_towards(const Quat& from, const Quat& to, float max_degrees);
// Angle in degrees between two rotations, in [0, 180].
float angle(const Quat& a, const Quat& b);
// Unsigned angle in degrees between two vectors, in [0, 180]; 0 when either is (near) zero.
float angle(const Vec3& a, const Vec3& b);
// Signed angle in degrees from a to b about `axis` (sign of axis · (a × b)), in [-180, 180].
// a × b is the usual component formula (forward × right = up), so turning forward toward right
// about up is positive: signed_angle(kForward, kRight, kUp) == 90. Opposite vectors give +180.
float signed_angle(const Vec3& a, const Vec3& b, const Vec3& axis);
// Shortest signed difference `target - current` in degrees, in (-180, 180].
float delta_angle(float current_degrees, float target_degrees);
// `current` moved toward `target` by at most `max_delta` (exactly `target` when closer; a negative
// step does not move).
float move_towards(float current, float target, float max_delta);
// Linear interpolation with t clamped to [0, 1].
float lerp_clamped(float a, float b, float t);
// Inverse of lerp_clamped: where `value` lies between a and b, clamped to [0, 1]; 0 when a == b.
float inverse_lerp(float a, float b, float value);
// `v` with its component along `normal` removed (normal need not be unit; zero normal gives v).
Vec3 project_on_plane(const Vec3& v, const Vec3& normal);
// v / |v|, or zero when |v| is below 1e-5.
Vec3 normalized(const Vec3& v);
Vec2 normalized(const Vec2& v);
// Approximate equality: |a - b| < max(1e-6 * max(|a|, |b|), 8 * smallest positive float).
bool approximately(float a, float b);
// Heading of a direction in degrees: atan2(x, z) in (-180, 180]: 0 along +z (and for zero), 90
// along +x, 180 along -z.
float heading_degrees(const Vec3& direction);

}  // namespace rl
