#pragma once
// An object's hit points, a timed invulnerability and the scene events designers bind to it.
// The player character carries one: the motor registers with it and makes the character
// invulnerable when the motor is enabled; the melee weapon recognises targets by it. Runs its
// timer every frame (update) and a scheduled action after all updates (late update). Needs a
// collider on its object for SetColliderState.

#include <functional>
#include <vector>

#include "platform/component.hpp"
#include "platform/physics/collider.hpp"
#include "platform/ref.hpp"
#include "platform/ui/ui_button.hpp"

namespace rl {

class TypeRegistry;

// A scene event: callbacks without arguments, bound in the scene, called in order when raised.
using SceneEvent = std::vector<MethodBinding>;

class Damageable : public Component {
 public:
  static constexpr const char* kKindName = "Damageable";
  static void register_type(TypeRegistry& registry);

  int maxHitPoints = 0;               // hit points after a reset
  float invulnerabiltyTime = 0.0f;    // seconds an invulnerability lasts
  float hitAngle = 360.0f;            // degrees; no behaviour
  float hitForwardRotation = 360.0f;  // degrees; no behaviour
  bool isInvulnerable = false;

 protected:
  int m_CurrentHitPoints = 0;

 public:
  SceneEvent OnDeath;                 // never raised
  SceneEvent OnReceiveDamage;         // never raised
  SceneEvent OnHitWhileInvulnerable;  // raised by ApplyDamage during invulnerability
  SceneEvent OnBecomeVulnerable;      // raised when an invulnerability runs out
  SceneEvent OnResetDamage;           // raised by ResetDamage
  std::vector<Ref<Component>> onDamageMessageReceivers;  // registered components; nothing reads it

 protected:
  float m_timeSinceLastHit = 0.0f;  // seconds of invulnerability elapsed
  Ref<Collider> m_Collider;

 public:
  std::function<void()> schedule;  // run once after all frame updates, then cleared

  int currentHitPoints() const { return m_CurrentHitPoints; }
  float timeSinceLastHit() const { return m_timeSinceLastHit; }

  void ResetDamage();
  void SetColliderState(bool enabled);
  void ApplyDamage();

  void start() override;
  void update() override;
  void late_update() override;

 private:
  void raise(const SceneEvent& event);
  void SetColliderStateInt(int enabled) { SetColliderState(enabled != 0); }
};

}  // namespace rl
