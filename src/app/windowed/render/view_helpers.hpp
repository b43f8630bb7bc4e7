/*
 * Gives the parts of the scene view one answer to what pose a figure is in. It is found in two
 * steps: named_pose() sorts a state's name by substring, which depends on the name alone, and
 * pose_of() weighs that result against the animator's current bools. The parameter ids are
 * constants, so asking for a bool takes no name. Nothing here keeps state between calls.
 */
#pragma once
// Small helpers the scene view's parts share: colours, object keys, reading an animator's state.

#include <cctype>
#include <cstdint>
#include <string_view>

#include "app/windowed/render/draw_list.hpp"
#include "platform/animation/animator.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/game_object.hpp"

namespace rl::view_helpers {

constexpr float kPi = 3.14159265f;
inline Colour opaque(const Vec3& c) {
  return {c.x, c.y, c.z, 1.0f};
}

// A reused index with a new generation gives a different key: index 5, generation 2 is
// 0x500000002.
inline std::uint64_t key_of(const GameObject& o) {
  const Handle h = o.handle();
  return (static_cast<std::uint64_t>(h.index) << 32) | h.generation;
}

// Only the haystack is lowered, so the needle must be given in lower case. An empty needle
// matches.
inline bool contains(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < needle.size() && match; ++k)
      match = std::tolower(static_cast<unsigned char>(haystack[i + k])) == needle[k];
    if (match) return true;
  }
  return false;
}

inline constexpr int kRotationId = animator_id("Rotation");
inline constexpr int kIdleId = animator_id("Idle");
inline constexpr int kRunId = animator_id("Run");
inline constexpr int kDeathId = animator_id("Death");
inline constexpr int kFallId = animator_id("Fall");

inline bool has_bool(const Animator& a, int id) {
  const AnimatorRuntime* r = a.runtime();
  return r && r->has_parameter(id);
}
inline bool bool_of(const Animator& a, int id) {
  return has_bool(a, id) && a.runtime()->get_bool(id);
}

enum class Pose { stand, run, air, dying, victory };

// What a state's name says of the figure's pose, most telling first ("none": it says nothing).
enum class NamedPose { none, dying, victory, air, run };

// The order decides names that match twice: "DeathFall" is dying, not air.
inline NamedPose named_pose(std::string_view s) {
  if (contains(s, "death") || contains(s, "die") || contains(s, "dying") || contains(s, "dead"))
    return NamedPose::dying;
  if (contains(s, "win") || contains(s, "victory") || contains(s, "dance"))
    return NamedPose::victory;
  if (contains(s, "air") || contains(s, "jump") || contains(s, "fall")) return NamedPose::air;
  if (contains(s, "run") || contains(s, "locomotion") || contains(s, "walk")) return NamedPose::run;
  return NamedPose::none;
}

// The pose from the state's name and the animator's "Death" and "Run" bools.
inline Pose pose_of(NamedPose named, const Animator& a) {
  // The Death bool outranks a victory or air name, while the Run bool counts only when the name
  // gave none of those.
  if (named == NamedPose::dying || bool_of(a, kDeathId)) return Pose::dying;
  if (named == NamedPose::victory) return Pose::victory;
  if (named == NamedPose::air) return Pose::air;
  if (named == NamedPose::run || bool_of(a, kRunId)) return Pose::run;
  return Pose::stand;
}

// A point hashed into [-1, 1].
inline float noise(std::uint32_t n) {
  // The mask keeps 31 bits and the division by 2^30 maps them to 0..2, so n = 0 gives about -0.28.
  n = (n << 13) ^ n;
  n = n * (n * n * 15731u + 789221u) + 1376312589u;
  return 1.0f - static_cast<float>(n & 0x7fffffffu) / 1073741824.0f;
}

}  // namespace rl::view_helpers
