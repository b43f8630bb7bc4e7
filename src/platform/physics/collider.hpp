#pragma once
// Base of the collider components (box, sphere, capsule, plane, mesh, and the character
// controller): puts a collider for its object into the scene's collision world while it is active
// and enabled, and keeps it on the object's pose, scale and layer. The PhysicsSystem syncs every
// enabled collider once per fixed step (after animators, before trigger detection) and after
// each frame's late updates; a collider is also synced when it is enabled. Hits and trigger
// events name the component (collider_of), so game code reaches the struck object from a hit.
//
// Trigger colliders never block and are seen by queries only when they ask for triggers; when
// another collider of the scene enters one, every component of both objects gets trigger_enter
// with the other object, once per entry.

#include "platform/component.hpp"
#include "platform/field_range.hpp"
#include "platform/physics/physics_types.hpp"

namespace rl {

class PhysicsWorld;
class TypeRegistry;

class Collider : public Component {
 public:
  static constexpr const char* kKindName = "Collider";

  // --- settings (scene fields) ---
  bool is_trigger = false;  // detects entries instead of blocking
  Vec3 center{0.0f};        // shape centre in the object's local space (scaled with it), metres

  // The collider in the world; empty while the component never was active and enabled.
  ColliderId collider_id() const { return id_; }
  // The collision world it lives in (null before its first enable).
  PhysicsWorld* world() const { return world_; }

  // Brings the world's collider in line with the object and the fields.
  virtual void sync();

  void enable() override;
  void disable() override;
  void destroyed() override;

 protected:
  // The shape at the object's scale 1, from the fields.
  virtual ColliderShape shape() const = 0;
  // Whether `s` is still the shape the fields describe (a cheap check, run every sync).
  virtual bool shape_is(const ColliderShape& s) const = 0;
  // Adds this collider to `world` (the character controller makes its capsule instead).
  virtual ColliderId create(PhysicsWorld& world);
  virtual void release();
  // Registers the base fields (is_trigger, center) for a kind.
  template <class Builder>
  static Builder& base_fields(Builder& b);

  PhysicsWorld* world_ = nullptr;
  ColliderId id_;

 private:
  ColliderShape shape_;  // as last given to the world
  Vec3 position_{0.0f};
  Quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 scale_{1.0f};
  int layer_ = -1;
  bool trigger_ = false;
  // The object's local pose and the centre as the last sync saw them.
  Vec3 seen_position_{0.0f};
  Quat seen_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 seen_scale_{1.0f};
  Vec3 seen_center_{0.0f};
};

// The collider component a hit or overlap names (null when a collider was added to the world by
// other means than a component).
Collider* collider_of(const CastHit& hit);
Collider* collider_of(const OverlapHit& hit);

template <class Builder>
Builder& Collider::base_fields(Builder& b) {
  return b.template field<bool>("is_trigger", &Collider::is_trigger)
      .template field<Vec3>("center", &Collider::center, kPlace);
}

}  // namespace rl
