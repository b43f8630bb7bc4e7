#pragma once
// The engine's physics service: owns the collision world of the running scene (colliders join
// and leave it from their enable, disable and destroy hooks, so a scene change empties it) and,
// once per fixed step after the animators (whose root motion moves character controllers), syncs
// every enabled collider with its object, finds the trigger entries of the step and delivers
// trigger_enter to the components of both objects, trigger's object first. After each frame's
// late updates it syncs again, so the next frame's fixed steps query objects where the frame
// left them.
//
// Game code asks physics(engine()) for ray casts, sphere casts and box overlaps, and
// collider_of(hit) for the struck component.

#include <vector>

#include "platform/engine.hpp"
#include "platform/physics/physics_world.hpp"

namespace rl {

class Collider;
class TypeRegistry;

class PhysicsSystem : public System {
 public:
  static constexpr std::size_t kReservedColliders = 512;
  PhysicsSystem();

  // After the animators (order -10) and the ordinary services.
  int order() const override { return 10; }
  void fixed_step(Engine& engine) override;
  void late_frame(Engine& engine) override;

  PhysicsWorld& world() { return world_; }
  const PhysicsWorld& world() const { return world_; }

  // Used by Collider: the enabled colliders to keep in sync.
  void add(Collider& collider);
  void remove(Collider& collider);
  std::size_t size() const { return colliders_.size(); }

 private:
  void sync_all();
  void deliver(Engine& engine, GameObject& receiver, GameObject& other);

  PhysicsWorld world_;
  std::vector<Collider*> colliders_;
  std::vector<TriggerEvent> delivering_;  // this step's events, copied: handlers change the world
};

// The collision world of `engine`'s physics service; throws MissingReference when the engine has
// no physics service installed.
PhysicsWorld& physics(Engine& engine);

// Registers the collider kinds and the character controller with the type registry.
void register_physics_components(TypeRegistry& registry);

}  // namespace rl
