#pragma once
// The game's collision world, on Bullet's collision world (no rigid-body dynamics): static and
// trigger colliders with layers, ray casts, sphere casts, oriented box overlaps, and trigger-entry
// detection once per fixed step. Nothing moves on its own: a collider moves when its owner sets a
// new pose (the engine's collider components follow their objects; a CharacterCapsule moves
// itself). Queries write into caller-owned buffers and allocate nothing once the world has warmed
// up. Single-threaded, like the game.
//
// Conventions: positions in metres, rotations as unit quaternions in the game's world frame
// (x right, y up, z forward). A query's layer mask has bit n set for layer n. Rays never report a
// collider they start inside; sphere casts do (at distance 0), because a weapon held still must
// still find what it touches.

#include <memory>
#include <optional>
#include <span>

#include "platform/physics/physics_types.hpp"

namespace rl {

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // --- colliders ---
  ColliderId add(const ColliderDesc& desc);
  // Removes a collider; a stale or empty id is ignored.
  void remove(ColliderId id);
  bool contains(ColliderId id) const;
  // Live colliders, character capsules included.
  std::size_t size() const;

  // Setters ignore stale ids. A pose change is seen by the next query.
  void set_pose(ColliderId id, const Vec3& position, const Quat& rotation);
  // Rebuilds the shape at the new size (not meant for every step).
  void set_scale(ColliderId id, const Vec3& scale);
  void set_shape(ColliderId id, const ColliderShape& shape);
  void set_layer(ColliderId id, int layer);
  // A disabled collider is kept but seen by no query and enters no trigger.
  void set_enabled(ColliderId id, bool enabled);
  void set_trigger(ColliderId id, bool trigger);
  void set_user(ColliderId id, void* user);

  // Getters of a stale id return the defaults.
  Vec3 position(ColliderId id) const;
  Quat rotation(ColliderId id) const;
  int layer(ColliderId id) const;
  bool enabled(ColliderId id) const;
  bool trigger(ColliderId id) const;
  void* user(ColliderId id) const;

  // --- queries ---
  // Closest collider along a ray of `max_distance` metres (direction need not be unit; a zero
  // direction finds nothing). Colliders the ray starts inside are not reported.
  std::optional<CastHit> raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                                 LayerMask mask = kDefaultRayMask,
                                 TriggerQuery triggers = TriggerQuery::kCollide) const;

  // Sweeps a sphere of `radius` from `origin` along `direction` over `distance` metres and writes
  // each collider it meets once into `hits`, nearest first: those it overlaps at its start come
  // first with distance 0, then those met along the way. Keeps the nearest hits.size() colliders
  // when more are found. Returns the number written. A zero distance or direction only tests the
  // start.
  int sphere_cast(const Vec3& origin, float radius, const Vec3& direction, float distance,
                  std::span<CastHit> hits, LayerMask mask = kDefaultRayMask,
                  TriggerQuery triggers = TriggerQuery::kCollide) const;

  // Colliders overlapping an oriented box (exact: no rounded corners), at most hits.size() of
  // them; returns the number written. Touching without overlap does not count.
  int overlap_box(const Vec3& center, const Vec3& half_extents, const Quat& rotation,
                  std::span<OverlapHit> hits, LayerMask mask = kAllLayers,
                  TriggerQuery triggers = TriggerQuery::kCollide) const;

  // --- triggers ---
  // Finds which enabled non-trigger colliders (character capsules included) overlap each enabled
  // trigger, and records as events the pairs that did not overlap at the previous update. A pair
  // fires once per entry: it must stop overlapping (or one side be disabled or removed) for a
  // later update to fire it again. Call once per fixed step, after the step's moves.
  void update_triggers();
  // The events of the last update_triggers(), ordered by trigger id then other id. Valid until
  // the next update_triggers().
  std::span<const TriggerEvent> trigger_events() const;

  struct Impl;  // Bullet's side, for the physics library's own files

 private:
  friend class CharacterCapsule;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rl
