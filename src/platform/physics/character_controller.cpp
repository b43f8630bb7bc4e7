/*
 * Keeps a kinematic capsule in step with its game object and carries the capsule's result back to
 * the object. The capsule is built through create() on the collider's first enable and lives until
 * release(). Both move() and sync() go through follow_object(), so edited fields, a teleport or a
 * layer change reach the capsule before it sweeps.
 */
#include "platform/physics/character_controller.hpp"

#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void CharacterController::register_type(TypeRegistry& registry) {
  registry.add<CharacterController>("CharacterController")
      .field<Vec3>("center", &Collider::center)
      .field("radius", &CharacterController::radius, kPositiveLength)
      .field("height", &CharacterController::height, kLength)
      .field("slope_limit", &CharacterController::slope_limit)
      .field("step_offset", &CharacterController::step_offset)
      .field("skin_width", &CharacterController::skin_width);
}

CharacterSettings CharacterController::settings() const {
  CharacterSettings s;
  s.radius = radius;
  s.height = height;
  s.slope_limit = slope_limit;
  s.step_offset = step_offset;
  s.skin_width = skin_width;
  s.center = center;
  return s;
}

ColliderShape CharacterController::shape() const {
  return ColliderShape::capsule(radius, height);
}

ColliderId CharacterController::create(PhysicsWorld& world) {
  // The user pointer is cast to Collider* before it becomes void*, because collider_of() casts it
  // back to exactly that type.
  capsule_ = std::make_unique<CharacterCapsule>(world, settings(), object().position(),
                                                object().layer(), static_cast<Collider*>(this));
  layer_ = object().layer();
  return capsule_->collider();
}

void CharacterController::release() {
  capsule_.reset();
}

void CharacterController::enable() {
  Collider::enable();
  if (capsule_) capsule_->set_enabled(true);  // also pushes it out of anything it was put into
}

void CharacterController::follow_object() {
  const CharacterSettings& now = capsule_->settings();
  if (now.radius != radius || now.height != height || now.slope_limit != slope_limit ||
      now.step_offset != step_offset || now.skin_width != skin_width || now.center != center)
    capsule_->set_settings(settings());
  const Vec3 p = object().position();
  // After move() the two positions differ by rounding at most, so a gap up to 0.0001 m is ignored;
  // a 0.01 m shift made elsewhere re-places the capsule without a sweep.
  if (glm::length(p - capsule_->position()) > 1e-4f) capsule_->set_position(p);
  if (object().layer() != layer_) {
    layer_ = object().layer();
    capsule_->set_layer(layer_);
  }
}

void CharacterController::sync() {
  if (capsule_) follow_object();
}

MoveResult CharacterController::move(const Vec3& displacement) {
  // A refused move returns all flags false but leaves last_ and grounded_ as the previous move set
  // them.
  if (!capsule_ || !active_and_enabled()) return {};
  follow_object();
  last_ = capsule_->move(displacement);
  grounded_ = last_.grounded;
  object().set_position(capsule_->position());
  return last_;
}

}  // namespace rl
