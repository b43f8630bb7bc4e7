#pragma once
// Plain values the collision world takes and gives: collider ids, shape descriptions, query hits
// and trigger events. Nothing here sees Bullet, so game code can hold these in its fields.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/layers.hpp"
#include "platform/math.hpp"

namespace rl {

// A collider in a PhysicsWorld. Generation-checked: an id of a removed collider never names a
// later collider that reuses its slot. The default id names nothing.
struct ColliderId {
  std::uint32_t index = 0;  // 0 is never a live slot
  std::uint32_t generation = 0;
  explicit operator bool() const { return index != 0; }
  friend bool operator==(const ColliderId&, const ColliderId&) = default;
};

// Triangles for mesh colliders: vertices in the collider's local space (metres) and three vertex
// indices per triangle. Shared between colliders; must not change once a collider uses it.
struct CollisionMesh {
  std::vector<Vec3> vertices;
  std::vector<int> indices;
};

enum class ShapeKind { kBox, kSphere, kCapsule, kPlane, kMesh };

// A collider's shape in its local space, before the collider's scale.
struct ColliderShape {
  ShapeKind kind = ShapeKind::kBox;
  Vec3 half_extents{0.5f};  // box: half the size along each local axis, metres
  float radius = 0.5f;      // sphere, capsule: metres
  float height = 2.0f;      // capsule: whole height along local y, both caps included, metres
  std::shared_ptr<const CollisionMesh> mesh;  // mesh

  static ColliderShape box(const Vec3& half_extents);
  static ColliderShape sphere(float radius);
  static ColliderShape capsule(float radius, float height);
  // The infinite plane through the collider's position whose normal is the collider's local up.
  static ColliderShape plane();
  static ColliderShape mesh_of(std::shared_ptr<const CollisionMesh> mesh);
};

// Everything a new collider starts with. `user` is the owner's pointer, handed back in every hit
// and trigger event (the engine stores the collider component there).
struct ColliderDesc {
  ColliderShape shape;
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 scale{1.0f};  // sizes are multiplied by its magnitude per axis (a sphere by the largest)
  int layer = kDefaultLayer;  // 0..31
  bool trigger = false;       // detects entries, is never hit by ignoring queries, never blocks
  bool enabled = true;
  void* user = nullptr;
};

// Whether a query sees trigger colliders.
enum class TriggerQuery { kIgnore, kCollide };

// One hit of a ray cast or sphere cast.
struct CastHit {
  ColliderId collider;
  void* user = nullptr;   // the collider's user pointer
  Vec3 point{0.0f};       // world point on the collider's surface
  Vec3 normal{0.0f};      // unit surface normal there, facing the caster
  float distance = 0.0f;  // metres along the cast; 0 for a sphere that overlapped at its start
};

// One collider found by an overlap test.
struct OverlapHit {
  ColliderId collider;
  void* user = nullptr;
};

// A collider (or character capsule) that began to overlap a trigger since the previous update.
struct TriggerEvent {
  ColliderId trigger;
  ColliderId other;
  void* trigger_user = nullptr;
  void* other_user = nullptr;
};

}  // namespace rl
