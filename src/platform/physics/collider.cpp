#include "platform/physics/collider.hpp"

#include "platform/engine.hpp"
#include "platform/physics/physics_system.hpp"

namespace rl {

Collider* collider_of(const CastHit& hit) {
  return static_cast<Collider*>(hit.user);
}

Collider* collider_of(const OverlapHit& hit) {
  return static_cast<Collider*>(hit.user);
}

void Collider::enable() {
  PhysicsSystem* system = engine().system<PhysicsSystem>();
  if (!system) throw MissingReference("no physics service is installed in the engine");
  if (!id_) {
    world_ = &system->world();
    id_ = create(*world_);
    layer_ = -1;  // sync() pushes everything below
  }
  world_->set_enabled(id_, true);
  system->add(*this);
  sync();
}

void Collider::disable() {
  if (!id_) return;
  world_->set_enabled(id_, false);
  if (PhysicsSystem* system = engine().system<PhysicsSystem>()) system->remove(*this);
}

void Collider::destroyed() {
  if (!id_) return;
  if (PhysicsSystem* system = engine().system<PhysicsSystem>()) system->remove(*this);
  release();
  id_ = {};
  world_ = nullptr;
}

ColliderId Collider::create(PhysicsWorld& world) {
  ColliderDesc d;
  d.shape = shape_ = shape();
  d.position = position_ = object().transform_point(center);
  d.rotation = rotation_ = object().rotation();
  d.scale = scale_ = object().lossy_scale();
  d.layer = object().layer();
  d.trigger = trigger_ = is_trigger;
  d.user = this;
  return world.add(d);
}

void Collider::release() {
  world_->remove(id_);
}

bool Collider::same_shape(const ColliderShape& s) const {
  return s.kind == shape_.kind && s.half_extents == shape_.half_extents &&
         s.radius == shape_.radius && s.height == shape_.height && s.mesh == shape_.mesh;
}

void Collider::sync() {
  if (!id_) return;
  const GameObject& o = object();
  // Scene objects mostly stand still: compare before touching the world.
  const Vec3 scale = o.lossy_scale();
  const ColliderShape s = shape();
  if (!same_shape(s)) {
    shape_ = s;
    world_->set_shape(id_, s);
  }
  if (scale != scale_) {
    scale_ = scale;
    world_->set_scale(id_, scale);
  }
  const Vec3 position = o.transform_point(center);
  const Quat rotation = o.rotation();
  if (position != position_ || rotation != rotation_) {
    position_ = position;
    rotation_ = rotation;
    world_->set_pose(id_, position, rotation);
  }
  if (o.layer() != layer_) {
    layer_ = o.layer();
    world_->set_layer(id_, layer_);
  }
  if (is_trigger != trigger_) {
    trigger_ = is_trigger;
    world_->set_trigger(id_, trigger_);
  }
}

}  // namespace rl
