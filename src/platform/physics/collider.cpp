/*
 * Mirrors a component's shape, pose, scale, layer and trigger flag into the collision world. The
 * first enable creates the world collider; disabling switches it off but keeps it, and destruction
 * removes it. In between, sync() compares the object with the values last pushed and calls the
 * world for the differences. The physics system holds a plain pointer to an enabled collider, so
 * disable() and destroyed() take it off that list.
 */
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
  // Leaves the system's list before the component goes away, or sync_all() would later call
  // through a dangling pointer.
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
  // Recording the local pose here lets the sync() that follows in enable() find a root object
  // unmoved, since the description already carries its world pose.
  seen_position_ = object().local_position();
  seen_rotation_ = object().local_rotation();
  seen_scale_ = object().local_scale();
  seen_center_ = center;
  return world.add(d);
}

void Collider::release() {
  world_->remove(id_);
}

void Collider::sync() {
  if (!id_) return;
  const GameObject& o = object();
  if (!shape_is(shape_)) {
    shape_ = shape();
    world_->set_shape(id_, shape_);
  }
  // Scene objects mostly stand still. A root object's pose is its own local pose, so when that
  // and the centre are as last time nothing moved, and the world pose need not be worked out.
  const bool root_still = !o.parent() && o.local_position() == seen_position_ &&
                          o.local_rotation() == seen_rotation_ && o.local_scale() == seen_scale_ &&
                          center == seen_center_;
  // A child takes this path on each sync, because a moving parent changes its world pose while its
  // local pose stays the same. The comparisons with scale_, position_ and rotation_ below still
  // spare the world a call when nothing changed.
  if (!root_still) {
    seen_position_ = o.local_position();
    seen_rotation_ = o.local_rotation();
    seen_scale_ = o.local_scale();
    seen_center_ = center;
    const Vec3 scale = o.lossy_scale();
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
