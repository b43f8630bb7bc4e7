#pragma once
// The weapon the player character carries, on its own object below the character; the motor
// switches that object on while a combo state plays. Between BeginAttack and EndAttack (the
// motor's MeleeAttackStart/End) it sweeps a sphere every fixed step along the path each attack
// point travelled since the previous step; a struck collider with a Damageable on one of the
// target layers, other than the owner, plays the hit sound and fires a pooled hit effect.

#include <array>
#include <vector>

#include "platform/assets.hpp"
#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/layers.hpp"
#include "platform/math.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_types.hpp"
#include "platform/ref.hpp"
#include "platform/render/particle_effect.hpp"
#include "platform/scene_builder.hpp"
#include "platform/type_registry.hpp"
#include "player/random_audio_player.hpp"

namespace rl {

class PlayerController;

class MeleeWeapon : public Component {
 public:
  static constexpr const char* kKindName = "MeleeWeapon";
  static void register_type(TypeRegistry& registry);

  struct AttackPoint {
    float radius = 0.0f;         // of the swept sphere, units
    Vec3 offset{0.0f};           // in attackRoot's local space (rotated and scaled)
    Ref<GameObject> attackRoot;  // the bone or object carrying the point
  };

  int damage = 1;                       // no behaviour
  Asset<Template> hitParticleTemplate;  // hit effect; none: no effects
  LayerMask targetLayers = 0;           // layers whose objects can be hit
  std::vector<AttackPoint> attackPoints;
  Ref<RandomAudioPlayer> hitAudio;     // none: silent hits
  Ref<RandomAudioPlayer> attackAudio;  // swing sound; none: silent swings

 protected:
  friend class PlayerController;    // sets m_Owner at its wake
  Ref<GameObject> m_Owner;          // its own Damageable is never hit
  std::vector<Vec3> m_PreviousPos;  // world position of each point at the previous sweep
  Vec3 m_Direction{0.0f};           // no step uses it
  bool m_IsThrowingHit = false;
  bool m_InAttack = false;

 public:
  static constexpr int PARTICLE_COUNT = 10;

 protected:
  std::array<Ref<ParticleEffect>, PARTICLE_COUNT> m_ParticlesPool;
  int m_CurrentParticle = 0;
  // Result buffer of the weapon's sphere casts, sized once so a sweep allocates nothing.
  std::array<CastHit, 32> m_RaycastHitCache{};

 public:
  bool throwingHit() const { return m_IsThrowingHit; }
  void set_throwingHit(bool value) { m_IsThrowingHit = value; }
  bool in_attack() const { return m_InAttack; }
  const Ref<GameObject>& owner() const { return m_Owner; }
  int current_particle() const { return m_CurrentParticle; }
  const std::array<Ref<ParticleEffect>, PARTICLE_COUNT>& particles_pool() const {
    return m_ParticlesPool;
  }

  void SetOwner(const Ref<GameObject>& owner) { m_Owner = owner; }
  void BeginAttack(bool thowingAttack);
  void EndAttack() { m_InAttack = false; }

  // World position of a point: the root's position plus the offset turned and scaled by it.
  static Vec3 point_position(const AttackPoint& point);

  void wake() override;
  void fixed_step() override;

 private:
  void CheckDamage(Collider& other, const AttackPoint& pts);
  void BeginAttackInt(int throwing) { BeginAttack(throwing != 0); }
};

template <>
struct FieldTraits<MeleeWeapon::AttackPoint> {
  static void read(const nlohmann::json& j, FieldReader& r, MeleeWeapon::AttackPoint& out);
};

// A layer mask read from a list of layer names (["Enemy", "Contestant"]) or a whole number.
void read_layer_mask(const nlohmann::json& j, FieldReader& r, LayerMask& out);

}  // namespace rl
