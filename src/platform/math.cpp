#include "platform/math.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace rl {

namespace {

constexpr float kMinLength = 1e-5f;

// Wraps degrees into [0, 360); -0 and values that round up to 360 come out as 0.
float wrap_360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  if (d >= 360.0f) d = 0.0f;
  return d + 0.0f;
}

// Any unit vector perpendicular to unit `v`, chosen as close to up as possible (right when v is
// vertical), so that half-turns and degenerate frames stay upright when they can.
Vec3 perpendicular_near_up(const Vec3& v) {
  Vec3 p = kUp - v * glm::dot(kUp, v);
  if (glm::dot(p, p) < 1e-6f) p = kRight - v * glm::dot(kRight, v);
  return glm::normalize(p);
}

}  // namespace

Quat identity_rotation() {
  return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

Quat make_quat(float x, float y, float z, float w) {
  Quat q;
  q.x = x;
  q.y = y;
  q.z = z;
  q.w = w;
  return q;
}

Quat euler(const Vec3& degrees) {
  return angle_axis(degrees.y, kUp) * angle_axis(degrees.x, kRight) *
         angle_axis(degrees.z, kForward);
}

Vec3 euler_angles(const Quat& q) {
  // For M = Ry * Rx * Rz: M[1][2] = -sin x, M[0][2] = sin y cos x, M[2][2] = cos y cos x,
  // M[1][0] = sin z cos x, M[1][1] = cos z cos x (row, column). GLM stores columns first.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&m](int row, int col) { return m[col][row]; };
  const float sin_x = std::clamp(-at(1, 2), -1.0f, 1.0f);
  const float x = std::asin(sin_x);
  float y = 0.0f;
  float z = 0.0f;
  if (std::abs(sin_x) < 0.99999f) {
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  } else {
    // Pitched straight up or down: y and z turn about the same world axis, so put it all in y.
    y = std::atan2(-at(2, 0), at(0, 0));
  }
  return {wrap_360(x * kRadToDeg), wrap_360(y * kRadToDeg), wrap_360(z * kRadToDeg)};
}

Quat angle_axis(float degrees, const Vec3& axis) {
  const float len = glm::length(axis);
  if (len < kMinLength) return identity_rotation();
  // GLM turns counter-clockwise about the axis in its right-handed maths, which about +y takes +z
  // to +x: exactly the world's "positive turns forward toward right".
  return glm::angleAxis(degrees * kDegToRad, axis / len);
}

Quat look_rotation(const Vec3& forward, const Vec3& up) {
  const float len = glm::length(forward);
  if (len < kMinLength) return identity_rotation();
  const Vec3 f = forward / len;
  const Vec3 right = glm::cross(up, f);
  const float right_len = glm::length(right);
  // Up is zero or along forward, so it says nothing about roll: pitch or turn straight from
  // forward instead, which keeps right level when looking straight up or down.
  if (right_len < kMinLength) return from_to_rotation(kForward, f);
  const Vec3 r = right / right_len;
  const Vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Quat from_to_rotation(const Vec3& from, const Vec3& to) {
  const Vec3 a = normalized(from);
  const Vec3 b = normalized(to);
  if (a == Vec3(0.0f) || b == Vec3(0.0f)) return identity_rotation();
  // The angle from atan2(|a x b|, a . b) rather than the cheaper half-way quaternion
  // (1 + a . b, a x b): near a half-turn 1 + a . b has lost every digit, this has not.
  const Vec3 c = glm::cross(a, b);
  const float s = glm::length(c);
  const float d = glm::dot(a, b);
  if (s < 1e-6f) {
    return d > 0.0f ? identity_rotation()
                    : glm::angleAxis(glm::pi<float>(), perpendicular_near_up(a));
  }
  return glm::angleAxis(std::atan2(s, d), c / s);
}

Quat rotate_towards(const Quat& from, const Quat& to, float max_degrees) {
  const float total = angle(from, to);
  if (total <= max_degrees || total == 0.0f) return to;
  if (max_degrees <= 0.0f) return from;
  // glm::slerp takes the short way round, matching angle() which measures it.
  return glm::normalize(glm::slerp(from, to, max_degrees / total));
}

float angle(const Quat& a, const Quat& b) {
  // The relative rotation's half-angle from atan2 stays accurate near 0, where acos(dot) does not.
  const Quat r = glm::conjugate(a) * b;
  const float s = glm::length(Vec3(r.x, r.y, r.z));
  return std::min(2.0f * std::atan2(s, std::abs(r.w)) * kRadToDeg, 180.0f);
}

float angle(const Vec3& a, const Vec3& b) {
  if (glm::length(a) < kMinLength || glm::length(b) < kMinLength) return 0.0f;
  return std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b)) * kRadToDeg;
}

float signed_angle(const Vec3& a, const Vec3& b, const Vec3& axis) {
  const float unsigned_degrees = angle(a, b);
  return glm::dot(axis, glm::cross(a, b)) < 0.0f ? -unsigned_degrees : unsigned_degrees;
}

float delta_angle(float current_degrees, float target_degrees) {
  float d = std::fmod(target_degrees - current_degrees, 360.0f);
  if (d > 180.0f) {
    d -= 360.0f;
  } else if (d <= -180.0f) {
    d += 360.0f;
  }
  return d;
}

float move_towards(float current, float target, float max_delta) {
  const float diff = target - current;
  if (std::abs(diff) <= max_delta) return target;
  if (max_delta <= 0.0f) return current;
  return current + (diff > 0.0f ? max_delta : -max_delta);
}

float lerp_clamped(float a, float b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

float inverse_lerp(float a, float b, float value) {
  if (a == b) return 0.0f;
  return std::clamp((value - a) / (b - a), 0.0f, 1.0f);
}

Vec3 project_on_plane(const Vec3& v, const Vec3& normal) {
  const float n2 = glm::dot(normal, normal);
  if (n2 < std::numeric_limits<float>::min()) return v;
  return v - normal * (glm::dot(v, normal) / n2);
}

Vec3 normalized(const Vec3& v) {
  const float len = glm::length(v);
  return len < kMinLength ? Vec3(0.0f) : v / len;
}

Vec2 normalized(const Vec2& v) {
  const float len = glm::length(v);
  return len < kMinLength ? Vec2(0.0f) : v / len;
}

bool approximately(float a, float b) {
  const float tolerance = std::max(1e-6f * std::max(std::abs(a), std::abs(b)),
                                   std::numeric_limits<float>::denorm_min() * 8.0f);
  return std::abs(b - a) < tolerance;
}

float heading_degrees(const Vec3& direction) {
  // + 0.0f turns -0 into +0, so straight back reads 180 rather than -180 and zero reads 0.
  return std::atan2(direction.x + 0.0f, direction.z + 0.0f) * kRadToDeg;
}

}  // namespace rl
