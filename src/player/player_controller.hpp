#pragma once
// The player character's motor. Every fixed step it reads PlayerInput, works out a forward speed,
// a vertical speed and a camera-relative target heading, turns the character, feeds the animator
// and follows the animator's combat and reaction states (weapon, sounds). The animator's root
// motion (root_motion hook) moves the character controller. Needs on its object: PlayerInput, an
// Animator, a CharacterController and a Damageable; in the scene: the free-look rig, the melee
// weapon and the seven sound players.

#include <array>
#include <vector>

#include "platform/animation/animator.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/camera/free_look_rig.hpp"
#include "platform/component.hpp"
#include "platform/math.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/ref.hpp"
#include "platform/render/material.hpp"
#include "platform/render/renderer.hpp"
#include "platform/routine.hpp"
#include "player/damageable.hpp"
#include "player/melee_weapon.hpp"
#include "player/player_input.hpp"
#include "player/random_audio_player.hpp"

namespace rl {

class TypeRegistry;

class PlayerController : public Component {
 public:
  static constexpr const char* kKindName = "PlayerController";
  static void register_type(TypeRegistry& registry);

  // The last instance that woke (each engine keeps its own).
  static Ref<PlayerController> Instance(Engine& engine);

  float maxForwardSpeed = 8.0f;  // units per second at full stick
  float gravity = 20.0f;         // units per second squared, downward
  float jumpSpeed = 10.0f;       // units per second, upward
  float minTurnSpeed = 400.0f;   // degrees per second at full forward speed
  float maxTurnSpeed = 1200.0f;  // degrees per second when standing
  float idleTimeout = 5.0f;      // seconds of idleness before the idle timer restarts
  bool canAttack = false;        // lets the attack input fire the melee trigger

  Ref<MeleeWeapon> meleeWeapon;
  Ref<RandomAudioPlayer> footstepPlayer;
  Ref<RandomAudioPlayer> hurtAudioPlayer;
  Ref<RandomAudioPlayer> landingPlayer;
  Ref<RandomAudioPlayer> emoteLandingPlayer;
  Ref<RandomAudioPlayer> emoteDeathPlayer;
  Ref<RandomAudioPlayer> emoteAttackPlayer;
  Ref<RandomAudioPlayer> emoteJumpPlayer;

 protected:
  AnimatorStateInfo m_CurrentStateInfo;
  AnimatorStateInfo m_NextStateInfo;
  bool m_IsAnimatorTransitioning = false;
  AnimatorStateInfo m_PreviousCurrentStateInfo;
  AnimatorStateInfo m_PreviousNextStateInfo;
  bool m_PreviousIsAnimatorTransitioning = false;
  bool m_IsGrounded = true;
  bool m_PreviouslyGrounded = true;
  bool m_ReadyToJump = false;
  float m_DesiredForwardSpeed = 0.0f;  // units per second
  float m_ForwardSpeed = 0.0f;         // units per second
  float m_VerticalSpeed = 0.0f;        // units per second, positive up
  Ref<PlayerInput> m_Input;
  Ref<CharacterController> m_CharCtrl;
  Ref<Animator> m_Animator;
  const Material* m_CurrentWalkingSurface = nullptr;  // of the ground under the character
  Quat m_TargetRotation{1.0f, 0.0f, 0.0f, 0.0f};
  float m_AngleDiff = 0.0f;  // degrees, current heading to target heading
  std::array<Ref<Collider>, 8> m_OverlapResult{};
  bool m_InAttack = false;
  bool m_InCombo = false;
  Ref<Damageable> m_Damageable;
  std::vector<Ref<Renderer>> m_Renderers;
  bool m_Respawning = false;
  float m_IdleTimer = 0.0f;  // seconds

 public:
  Ref<FreeLookRig> camerafreelook;  // its horizontal axis value is the camera heading

  static constexpr float k_AirborneTurnSpeedProportion = 5.4f;
  static constexpr float k_GroundedRayDistance = 1.0f;
  static constexpr float k_JumpAbortSpeed = 10.0f;
  static constexpr float k_MinEnemyDotCoeff = 0.2f;
  static constexpr float k_InverseOneEighty = 1.0f / 180.0f;
  static constexpr float k_StickingGravityProportion = 0.3f;
  static constexpr float k_GroundAcceleration = 20.0f;
  static constexpr float k_GroundDeceleration = 25.0f;

  // Animator identifiers, taken once at construction.
  const int m_HashAirborneVerticalSpeed = animator_id("AirborneVerticalSpeed");
  const int m_HashForwardSpeed = animator_id("ForwardSpeed");
  const int m_HashAngleDeltaRad = animator_id("AngleDeltaRad");
  const int m_HashTimeoutToIdle = animator_id("TimeoutToIdle");
  const int m_HashGrounded = animator_id("Grounded");
  const int m_HashInputDetected = animator_id("InputDetected");
  const int m_HashMeleeAttack = animator_id("MeleeAttack");
  const int m_HashHurt = animator_id("Hurt");
  const int m_HashDeath = animator_id("Death");
  const int m_HashRespawn = animator_id("Respawn");
  const int m_HashHurtFromX = animator_id("HurtFromX");
  const int m_HashHurtFromY = animator_id("HurtFromY");
  const int m_HashStateTime = animator_id("StateTime");
  const int m_HashFootFall = animator_id("FootFall");
  const int m_HashLocomotion = animator_id("Locomotion");
  const int m_HashAirborne = animator_id("Airborne");
  const int m_HashLanding = animator_id("Landing");
  const int m_HashKeldraCombo1 = animator_id("KeldraCombo1");
  const int m_HashKeldraCombo2 = animator_id("KeldraCombo2");
  const int m_HashKeldraCombo3 = animator_id("KeldraCombo3");
  const int m_HashKeldraCombo4 = animator_id("KeldraCombo4");
  const int m_HashKeldraDeath = animator_id("KeldraDeath");
  const int m_HashBlockInput = animator_id("BlockInput");

  // --- combat and respawn, called by animation and scene events ---
  void SetCanAttack(bool value) { canAttack = value; }
  void MeleeAttackStart(int throwing = 0);
  void MeleeAttackEnd();
  void Respawn();
  bool respawning() const { return m_Respawning; }
  // The default wiring: the weapon from this object or its active children, and the footstep,
  // hurt and landing players from the children of those names.
  void Reset();

  // --- read-only views of the motor's state (traces, tools, tests) ---
  bool grounded() const { return m_IsGrounded; }
  bool previously_grounded() const { return m_PreviouslyGrounded; }
  bool ready_to_jump() const { return m_ReadyToJump; }
  float forward_speed() const { return m_ForwardSpeed; }
  float desired_forward_speed() const { return m_DesiredForwardSpeed; }
  float vertical_speed() const { return m_VerticalSpeed; }
  float angle_diff() const { return m_AngleDiff; }
  const Quat& target_rotation() const { return m_TargetRotation; }
  float idle_timer() const { return m_IdleTimer; }
  bool in_attack() const { return m_InAttack; }
  bool in_combo() const { return m_InCombo; }
  const Material* current_walking_surface() const { return m_CurrentWalkingSurface; }
  const std::vector<Ref<Renderer>>& renderers() const { return m_Renderers; }

  void wake() override;
  void enable() override;
  void disable() override;
  void fixed_step() override;
  bool root_motion(const Vec3& delta_position, const Quat& delta_rotation) override;

 protected:
  bool IsMoveInput() const;

 private:
  void CacheAnimatorState();
  void UpdateInputBlocking();
  bool IsWeaponEquiped() const;
  void EquipMeleeWeapon(bool equip);
  void CalculateForwardMovement();
  void CalculateVerticalMovement();
  void SetTargetRotation();
  bool IsOrientationUpdated() const;
  void UpdateOrientation();
  void PlayAudio();
  void TimeoutToIdle();
  Routine RespawnRoutine();
  void SetCanAttackInt(int value) { SetCanAttack(value != 0); }
};

}  // namespace rl
