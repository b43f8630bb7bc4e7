/*
 * Runs a timed invulnerability and reports its turning points through method calls bound in the
 * scene. While isInvulnerable is set, update counts the time and ends the period; ResetDamage,
 * ApplyDamage and update announce their outcome through raise. SetColliderState relies on start
 * having fetched the collider.
 */
#include "player/damageable.hpp"

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void Damageable::register_type(TypeRegistry& r) {
  r.add<Damageable>("Damageable")
      .field("maxHitPoints", &Damageable::maxHitPoints)
      .field("invulnerabiltyTime", &Damageable::invulnerabiltyTime)
      .field("hitAngle", &Damageable::hitAngle)
      .field("hitForwardRotation", &Damageable::hitForwardRotation)
      .field("isInvulnerable", &Damageable::isInvulnerable)
      .field("OnDeath", &Damageable::OnDeath)
      .field("OnReceiveDamage", &Damageable::OnReceiveDamage)
      .field("OnHitWhileInvulnerable", &Damageable::OnHitWhileInvulnerable)
      .field("OnBecomeVulnerable", &Damageable::OnBecomeVulnerable)
      .field("OnResetDamage", &Damageable::OnResetDamage)
      .method<&Damageable::ResetDamage>("ResetDamage")
      .method<&Damageable::ApplyDamage>("ApplyDamage")
      .method<&Damageable::SetColliderStateInt>("SetColliderState");
}

// A binding whose target is gone is logged and skipped, so the bindings after it still run.
void Damageable::raise(const SceneEvent& event) {
  for (const MethodBinding& b : event) {
    Component* c = b.target.get();
    if (!c || c->destroy_pending()) {
      engine().log().error("\"" + object().name() + "\" Damageable: " + b.component + "." +
                           b.method_name + " is gone");
      continue;
    }
    engine().call_method(*c, b.method_name, b.argument);
  }
}

void Damageable::start() {
  ResetDamage();
  m_Collider = object().get_component<Collider>();
}

void Damageable::ResetDamage() {
  isInvulnerable = false;
  m_timeSinceLastHit = 0.0f;
  m_CurrentHitPoints = maxHitPoints;
  // Raised last, so the bound methods already see full hit points and a cleared timer.
  raise(OnResetDamage);
}

void Damageable::SetColliderState(bool enabled) {
  m_Collider->set_enabled(enabled);
}

void Damageable::ApplyDamage() {
  if (m_CurrentHitPoints <= 0) return;
  if (isInvulnerable) raise(OnHitWhileInvulnerable);
}

void Damageable::update() {
  if (!isInvulnerable) return;
  m_timeSinceLastHit += engine().delta_time();
  // The comparison is strict: with a time of 0.5 and updates of 0.25 the period ends on the third
  // update, not the second. The state is cleared before the event, so a bound method may start a
  // new period from zero.
  if (m_timeSinceLastHit > invulnerabiltyTime) {
    m_timeSinceLastHit = 0.0f;
    isInvulnerable = false;
    raise(OnBecomeVulnerable);
  }
}

void Damageable::late_update() {
  if (schedule) {
    // Cleared before it runs, so an action may schedule the next one.
    auto action = std::move(schedule);
    // A moved-from std::function has an unspecified value, so this assignment is what stops the
    // action from running again.
    schedule = nullptr;
    action();
  }
}

}  // namespace rl
