/*
 * Sweeps spheres while an attack is on and answers hits with sound and particles. BeginAttack
 * records where each attack point is; fixed_step then derives each cast's direction and length
 * from the point's movement since that record, passes the struck colliders to CheckDamage and
 * renews the record. m_PreviousPos is sized only in BeginAttack, so attackPoints must not grow
 * during an attack. The effects come from a pool that wake fills.
 */
#include "player/melee_weapon.hpp"

#include <cmath>

#include "platform/engine.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/render/renderer.hpp"
#include "player/damageable.hpp"

namespace rl {

void FieldTraits<MeleeWeapon::AttackPoint>::read(const nlohmann::json& j, FieldReader& r,
                                                 MeleeWeapon::AttackPoint& out) {
  if (!j.is_object()) r.fail("expected {\"radius\": …, \"offset\": [x,y,z], \"attackRoot\": …}");
  // Starting from the defaults lets a key be left out: a missing radius is 0 and a missing offset
  // is the zero vector.
  out = {};
  for (auto it = j.begin(); it != j.end(); ++it) {
    FieldReader::Scope s(r, it.key());
    if (it.key() == "radius") {
      FieldTraits<float>::read(it.value(), r, out.radius);
      if (out.radius < 0.0f) r.fail("a radius is 0 or more");
    } else if (it.key() == "offset") {
      FieldTraits<Vec3>::read(it.value(), r, out.offset);
    } else if (it.key() == "attackRoot") {
      FieldTraits<Ref<GameObject>>::read(it.value(), r, out.attackRoot);
    } else {
      r.fail("unknown key (an attack point has radius, offset, attackRoot)");
    }
  }
}

void read_layer_mask(const nlohmann::json& j, FieldReader& r, LayerMask& out) {
  // Negative and fractional numbers in a scene file do not count as unsigned, so they fall through
  // to the array check and are refused there.
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v > 0xffffffffull) r.fail("a layer mask has 32 bits");
    out = static_cast<LayerMask>(v);
    return;
  }
  if (!j.is_array()) r.fail("expected a list of layer names or a whole number");
  out = 0;
  for (std::size_t i = 0; i < j.size(); ++i) {
    FieldReader::Scope s(r, i);
    if (!j[i].is_string()) r.fail("expected a layer name");
    const int layer = layer_from_name(j[i].get<std::string>());
    if (layer < 0) r.fail("no layer named \"" + j[i].get<std::string>() + "\"");
    // Layers 0 and 3 give 1 | 8 = 9. A repeated name changes nothing, and an empty list leaves the
    // mask at 0.
    out |= 1u << layer;
  }
}

void MeleeWeapon::register_type(TypeRegistry& r) {
  r.add<MeleeWeapon>("MeleeWeapon")
      .field("damage", &MeleeWeapon::damage)
      .field("hitParticleTemplate", &MeleeWeapon::hitParticleTemplate)
      .field(
          "targetLayers", +[](MeleeWeapon& w, const nlohmann::json& j,
                              FieldReader& fr) { read_layer_mask(j, fr, w.targetLayers); })
      .field("attackPoints", &MeleeWeapon::attackPoints)
      .field("hitAudio", &MeleeWeapon::hitAudio)
      .field("attackAudio", &MeleeWeapon::attackAudio)
      .method<&MeleeWeapon::BeginAttackInt>("BeginAttack")
      .method<&MeleeWeapon::EndAttack>("EndAttack");
}

Vec3 MeleeWeapon::point_position(const AttackPoint& point) {
  const GameObject& root = *point.attackRoot;
  return root.position() + root.transform_vector(point.offset);
}

// Spawning the copies up front means a hit has nothing to create; each copy is stopped until
// CheckDamage plays it.
void MeleeWeapon::wake() {
  if (!hitParticleTemplate) return;
  for (int i = 0; i < PARTICLE_COUNT; ++i) {
    GameObject* copy = engine().spawn(*hitParticleTemplate);
    ParticleEffect* effect = copy ? copy->get_component_in_children<ParticleEffect>(true) : nullptr;
    m_ParticlesPool[static_cast<std::size_t>(i)] = effect;
    if (effect) effect->stop();
  }
}

void MeleeWeapon::BeginAttack(bool thowingAttack) {
  if (attackAudio) attackAudio->PlayRandomClip();
  m_IsThrowingHit = thowingAttack;
  m_InAttack = true;
  // Taking the positions afresh keeps the first sweep from measuring movement since the previous
  // attack.
  m_PreviousPos.resize(attackPoints.size());
  for (std::size_t i = 0; i < attackPoints.size(); ++i)
    m_PreviousPos[i] = point_position(attackPoints[i]);
}

void MeleeWeapon::fixed_step() {
  if (!m_InAttack) return;
  PhysicsWorld& world = physics(engine());
  for (std::size_t i = 0; i < attackPoints.size(); ++i) {
    const AttackPoint& pts = attackPoints[i];
    const Vec3 p = point_position(pts);
    Vec3 v = p - m_PreviousPos[i];
    if (glm::length(v) < 0.001f) v = kForward * 0.0001f;
    const float length = glm::length(v);
    const int count = world.sphere_cast(p, pts.radius, v / length, length, m_RaycastHitCache,
                                        kAllLayers, TriggerQuery::kIgnore);
    for (int h = 0; h < count; ++h) {
      if (Collider* c = collider_of(m_RaycastHitCache[static_cast<std::size_t>(h)]))
        CheckDamage(*c, pts);
    }
    m_PreviousPos[i] = p;
  }
}

void MeleeWeapon::CheckDamage(Collider& other, const AttackPoint& pts) {
  GameObject& struck = other.object();
  Damageable* d = struck.get_component<Damageable>();
  if (!d) return;
  if (&d->object() == m_Owner.get()) return;
  // A target on layer 3 needs bit value 8 in the mask. With the default mask of 0 no layer passes
  // and the weapon never reacts.
  if ((targetLayers & (1u << struck.layer())) == 0) return;

  if (hitAudio) {
    Renderer* renderer = struck.get_component<Renderer>();
    if (!renderer) renderer = struck.get_component_in_children<Renderer>();
    if (renderer)
      hitAudio->PlayRandomClip(renderer->shared_material(), 0);
    else
      hitAudio->PlayRandomClip();
  }
  if (hitParticleTemplate) {
    ParticleEffect& effect = *m_ParticlesPool[static_cast<std::size_t>(m_CurrentParticle)];
    // The effect appears at the root's own position; pts.offset is not applied.
    effect.object().set_position(pts.attackRoot->position());
    effect.rewind();
    effect.play();
    // The index wraps from 9 to 0, so the eleventh hit reuses the first copy. That copy may still
    // be playing, hence the rewind before play.
    m_CurrentParticle = (m_CurrentParticle + 1) % PARTICLE_COUNT;
  }
}

}  // namespace rl
