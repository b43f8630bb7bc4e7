#pragma once
// A kinematic, upright capsule that walks through a PhysicsWorld: move() sweeps it by a
// displacement with collide-and-slide against solid (non-trigger) colliders, climbs steps up to
// the step offset, treats slopes steeper than the slope limit as walls, keeps a skin of space
// between itself and what it touches, and reports whether it ended on ground. Its capsule is a
// collider in the world like any other (rays hit it, triggers see it enter), but its own sweeps
// leave it out. The engine's CharacterController component drives one per object.

#include "platform/physics/physics_types.hpp"

namespace rl {

class PhysicsWorld;

struct CharacterSettings {
  float radius = 0.5f;        // metres
  float height = 2.0f;        // metres, whole capsule, caps included (at least 2 x radius)
  float slope_limit = 45.0f;  // degrees: steeper ground is a wall
  float step_offset = 0.3f;   // metres: ledges up to this high are climbed while walking
  float skin_width = 0.08f;   // metres of space kept between the capsule and what it touches
  Vec3 center{0.0f};          // capsule centre from the character's origin, world axes, metres
  LayerMask collision_mask = kAllLayers;  // layers that block the capsule
};

// What the last move touched.
struct MoveResult {
  bool grounded = false;  // touched ground no steeper than the slope limit
  bool sides = false;     // met a wall or a too-steep slope
  bool above = false;     // met a ceiling
};

class CharacterCapsule {
 public:
  // Puts the capsule into `world` with its origin (the foot point, not the capsule centre) at
  // `origin`. `user` is handed back in hits and trigger events.
  CharacterCapsule(PhysicsWorld& world, const CharacterSettings& settings, const Vec3& origin,
                   int layer = kDefaultLayer, void* user = nullptr);
  ~CharacterCapsule();
  CharacterCapsule(const CharacterCapsule&) = delete;
  CharacterCapsule& operator=(const CharacterCapsule&) = delete;

  // Moves by `displacement` metres (one step's worth: velocity x step length), sliding along
  // what it meets. Never ends inside or beyond a solid surface.
  MoveResult move(const Vec3& displacement);

  // Places the origin without sweeping (respawn, an object moved by other means). Overlaps with
  // solid geometry are pushed out at the start of the next move.
  void set_position(const Vec3& origin);
  Vec3 position() const { return origin_; }

  // True when the last move ended on walkable ground.
  bool grounded() const { return grounded_; }
  // Normal of the ground under the capsule after the last grounded move (up otherwise).
  const Vec3& ground_normal() const { return ground_normal_; }
  // The collider of the capsule itself.
  ColliderId collider() const { return id_; }

  const CharacterSettings& settings() const { return settings_; }
  // Reshapes the capsule (radius, height, centre, ...) in place.
  void set_settings(const CharacterSettings& settings);
  void set_enabled(bool enabled);
  bool enabled() const;
  void set_layer(int layer);

 private:
  struct Sweep;
  Sweep sweep(const Vec3& from, const Vec3& motion) const;
  bool supported_edge(const Vec3& contact, const Vec3& centre, float step_top) const;
  void slide(Vec3& centre, Vec3 motion, int phase, float step_top, MoveResult& result);
  void recover(Vec3& centre);
  void place_collider();

  PhysicsWorld& world_;
  CharacterSettings settings_;
  ColliderId id_;
  Vec3 origin_{0.0f};
  Vec3 ground_normal_{0.0f, 1.0f, 0.0f};
  bool grounded_ = false;
  bool needs_recovery_ = true;
  float cos_slope_ = 0.70710677f;
};

}  // namespace rl
