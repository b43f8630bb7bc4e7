/*
 * Keeps the list of enabled colliders, syncs them with their objects, and turns trigger entries
 * found by the world into trigger_enter calls. In a fixed step the order matters: colliders are
 * synced first so that detection sees current poses, then the events are copied and delivered to
 * both objects. A second sync late in the frame picks up later movement.
 */
#include "platform/physics/physics_system.hpp"

#include <algorithm>

#include "platform/physics/box_collider.hpp"
#include "platform/physics/capsule_collider.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/mesh_collider.hpp"
#include "platform/physics/plane_collider.hpp"
#include "platform/physics/sphere_collider.hpp"

namespace rl {

PhysicsSystem::PhysicsSystem() {
  colliders_.reserve(kReservedColliders);
  delivering_.reserve(64);
}

void PhysicsSystem::add(Collider& collider) {
  if (std::find(colliders_.begin(), colliders_.end(), &collider) == colliders_.end())
    colliders_.push_back(&collider);
}

void PhysicsSystem::remove(Collider& collider) {
  std::erase(colliders_, &collider);
}

void PhysicsSystem::sync_all() {
  // A sync() must not add or remove colliders, since that could invalidate this loop's iterators.
  for (Collider* c : colliders_) c->sync();
}

void PhysicsSystem::fixed_step(Engine& engine) {
  sync_all();
  world_.update_triggers();
  const auto events = world_.trigger_events();
  if (events.empty()) return;
  // Handlers may change the world while the list is being walked, so the events are copied first.
  // assign() reuses the buffer's capacity, so up to 64 events need no allocation.
  delivering_.assign(events.begin(), events.end());
  for (const TriggerEvent& e : delivering_) {
    // A handler earlier in the list may have switched either side off or destroyed it.
    if (!world_.enabled(e.trigger) || !world_.enabled(e.other)) continue;
    // The enabled test above has to precede any use of these pointers, since a destroyed
    // collider's user pointer dangles.
    auto* trigger = static_cast<Collider*>(e.trigger_user);
    auto* other = static_cast<Collider*>(e.other_user);
    if (!trigger || !other) continue;
    GameObject& trigger_object = trigger->object();
    GameObject& other_object = other->object();
    if (&trigger_object == &other_object) continue;  // an object does not enter itself
    deliver(engine, trigger_object, other_object);
    if (world_.enabled(e.other)) deliver(engine, other_object, trigger_object);
  }
}

void PhysicsSystem::late_frame(Engine&) {
  sync_all();
}

void PhysicsSystem::deliver(Engine& engine, GameObject& receiver, GameObject& other) {
  // By index: a handler may add components to the object.
  const auto& components = receiver.components();
  // Fixing the count keeps components added by a handler out of this event: with three at the
  // start, a fourth is not called. The second bound covers a list that shrinks.
  const std::size_t count = components.size();
  for (std::size_t i = 0; i < count && i < components.size(); ++i) {
    Component& c = *components[i];
    if (!c.active_and_enabled()) continue;
    // A throwing handler is reported against its component, and the loop goes on to the next one.
    try {
      c.trigger_enter(other);
    } catch (...) {
      engine.report_failure(c, "trigger_enter", std::current_exception());
    }
  }
}

PhysicsWorld& physics(Engine& engine) {
  PhysicsSystem* s = engine.system<PhysicsSystem>();
  if (!s) throw MissingReference("no physics service is installed in the engine");
  return s->world();
}

void register_physics_components(TypeRegistry& registry) {
  BoxCollider::register_type(registry);
  SphereCollider::register_type(registry);
  CapsuleCollider::register_type(registry);
  PlaneCollider::register_type(registry);
  MeshCollider::register_type(registry);
  CharacterController::register_type(registry);
}

}  // namespace rl
