/*
 * Drives the player character from input, animator state and root motion. fixed_step caches the
 * animator's state, derives input blocking, weapon, speeds, heading and sounds from it, and writes
 * the results back as animator parameters; apart from turning the character it moves nothing.
 * root_motion does the moving: it joins the animation's displacement with m_VerticalSpeed, moves
 * the CharacterController and stores m_IsGrounded for later fixed steps. wake must run before
 * enable, which already uses m_Animator through EquipMeleeWeapon.
 */
#include "player/player_controller.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/type_registry.hpp"

namespace rl {

Ref<PlayerController> PlayerController::Instance(Engine& engine) {
  return engine.instance<PlayerController>();
}

void PlayerController::register_type(TypeRegistry& r) {
  r.add<PlayerController>("PlayerController")
      .field("maxForwardSpeed", &PlayerController::maxForwardSpeed)
      .field("gravity", &PlayerController::gravity)
      .field("jumpSpeed", &PlayerController::jumpSpeed)
      .field("minTurnSpeed", &PlayerController::minTurnSpeed)
      .field("maxTurnSpeed", &PlayerController::maxTurnSpeed)
      .field("idleTimeout", &PlayerController::idleTimeout)
      .field("canAttack", &PlayerController::canAttack)
      .field("meleeWeapon", &PlayerController::meleeWeapon)
      .field("footstepPlayer", &PlayerController::footstepPlayer)
      .field("hurtAudioPlayer", &PlayerController::hurtAudioPlayer)
      .field("landingPlayer", &PlayerController::landingPlayer)
      .field("emoteLandingPlayer", &PlayerController::emoteLandingPlayer)
      .field("emoteDeathPlayer", &PlayerController::emoteDeathPlayer)
      .field("emoteAttackPlayer", &PlayerController::emoteAttackPlayer)
      .field("emoteJumpPlayer", &PlayerController::emoteJumpPlayer)
      .field("camerafreelook", &PlayerController::camerafreelook)
      .method<&PlayerController::SetCanAttackInt>("SetCanAttack")
      .method<&PlayerController::MeleeAttackStart>("MeleeAttackStart")
      .method<&PlayerController::MeleeAttackEnd>("MeleeAttackEnd")
      .method<&PlayerController::Respawn>("Respawn")
      .method<&PlayerController::Reset>("Reset");
}

namespace {

// Components of kind T on `o` and its descendants whose own active flags are all set. Unlike
// get_components_in_children this does not depend on how far activation has spread: during a
// scene load the motor is enabled before its children are marked active in the hierarchy.
template <class T>
void in_active_children(const GameObject& o, std::vector<T*>& out) {
  // A switched-off or dying object hides its whole subtree. Results come depth first, parent
  // before children, so the front() taken in Reset is the first weapon met on that walk.
  if (!o.active_self() || o.destroy_pending()) return;
  for (const auto& c : o.components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroy_pending()) out.push_back(t);
  for (const GameObject* child : o.children()) in_active_children(*child, out);
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void PlayerController::wake() {
  m_Input = object().get_component<PlayerInput>();
  m_Animator = object().get_component<Animator>();
  m_CharCtrl = object().get_component<CharacterController>();
  // CheckDamage compares a struck object with this owner, which keeps the weapon from hitting its
  // own carrier.
  meleeWeapon->m_Owner = &object();
  engine().set_instance(*this);
}

void PlayerController::enable() {
  m_Damageable = object().get_component<Damageable>();
  m_Damageable->onDamageMessageReceivers.push_back(Ref<Component>(this));
  m_Damageable->isInvulnerable = true;
  // Switching the weapon off before the renderers are gathered keeps those on its object out of
  // m_Renderers, because in_active_children skips inactive objects.
  EquipMeleeWeapon(false);
  m_Renderers.clear();
  std::vector<Renderer*> found;
  in_active_children(object(), found);
  for (Renderer* renderer : found) m_Renderers.emplace_back(renderer);
}

// Undoes the registration made in enable, so repeated switching does not pile up receivers. A
// renderer may have been destroyed in the meantime, so each reference is checked first.
void PlayerController::disable() {
  auto& receivers = m_Damageable->onDamageMessageReceivers;
  const Ref<Component> me(this);
  if (auto it = std::find(receivers.begin(), receivers.end(), me); it != receivers.end())
    receivers.erase(it);
  for (const Ref<Renderer>& renderer : m_Renderers)
    if (Renderer* r = renderer.get()) r->set_enabled(true);
}

void PlayerController::Reset() {
  std::vector<MeleeWeapon*> weapons;
  in_active_children(object(), weapons);
  meleeWeapon = weapons.empty() ? nullptr : weapons.front();
  // A missing child leaves the present reference as it is; this holds for all three sources.
  if (GameObject* c = object().child("FootstepSource"))
    footstepPlayer = c->get_component<RandomAudioPlayer>();
  if (GameObject* c = object().child("HurtSource"))
    hurtAudioPlayer = c->get_component<RandomAudioPlayer>();
  if (GameObject* c = object().child("LandingSource"))
    landingPlayer = c->get_component<RandomAudioPlayer>();
}

// ---------------------------------------------------------------- the fixed-step driver

void PlayerController::fixed_step() {
  // Has to come first: the steps below read this cache, and PlayAudio compares it with the copy
  // from the step before.
  CacheAnimatorState();
  UpdateInputBlocking();
  EquipMeleeWeapon(IsWeaponEquiped());
  const float t = m_CurrentStateInfo.normalized_time;
  // Keeps only the fractional part, so a time of 2.25 is passed on as 0.25.
  m_Animator->set_float(m_HashStateTime, t - std::floor(t));
  // Drops a trigger the animator has not consumed, so an attack press counts for one step and is
  // not stored up for later.
  m_Animator->reset_trigger(m_HashMeleeAttack);
  if (m_Input->Attack() && canAttack) m_Animator->set_trigger(m_HashMeleeAttack);
  CalculateForwardMovement();
  CalculateVerticalMovement();
  SetTargetRotation();
  // Relies on the steps above: UpdateOrientation uses the speeds from CalculateForwardMovement and
  // the angle and target from SetTargetRotation. Without move input the character keeps its
  // heading.
  if (IsOrientationUpdated() && IsMoveInput()) UpdateOrientation();
  PlayAudio();
  TimeoutToIdle();
  // Updated after PlayAudio, which finds landings and take-offs by comparing the two flags.
  m_PreviouslyGrounded = m_IsGrounded;
}

bool PlayerController::IsMoveInput() const {
  const Vec2 m = m_Input->MoveInput();
  return !approximately(m.x * m.x + m.y * m.y, 0.0f);
}

void PlayerController::CacheAnimatorState() {
  m_PreviousCurrentStateInfo = m_CurrentStateInfo;
  m_PreviousNextStateInfo = m_NextStateInfo;
  m_PreviousIsAnimatorTransitioning = m_IsAnimatorTransitioning;
  m_CurrentStateInfo = m_Animator->current_state();
  m_NextStateInfo = m_Animator->next_state();
  m_IsAnimatorTransitioning = m_Animator->in_transition();
}

void PlayerController::UpdateInputBlocking() {
  // Blocking starts as soon as the animator begins to blend into a tagged state and ends as soon
  // as it begins to blend out, unless the state it goes to is tagged too.
  const bool inputBlocked =
      (m_CurrentStateInfo.tag_id == m_HashBlockInput && !m_IsAnimatorTransitioning) ||
      m_NextStateInfo.tag_id == m_HashBlockInput;
  m_Input->playerControllerInputBlocked = inputBlocked;
}

bool PlayerController::IsWeaponEquiped() const {
  // Testing the next state shows the weapon from the start of the blend into a combo; testing the
  // current one keeps it until the blend out is over.
  for (int id : {m_HashKeldraCombo1, m_HashKeldraCombo2, m_HashKeldraCombo3, m_HashKeldraCombo4})
    if (m_CurrentStateInfo.short_name_id == id || m_NextStateInfo.short_name_id == id) return true;
  return false;
}

// fixed_step calls this every step, so an m_InAttack set by MeleeAttackStart lasts only until the
// next call. The weapon has its own flag, which is left alone here, so its sweeps go on until
// EndAttack.
void PlayerController::EquipMeleeWeapon(bool equip) {
  meleeWeapon->object().set_active(equip);
  m_InAttack = false;
  m_InCombo = equip;
  if (!equip) m_Animator->reset_trigger(m_HashMeleeAttack);
}

void PlayerController::CalculateForwardMovement() {
  // Only input longer than 1 is shortened: a diagonal (1, 1), of length 1.41, is no faster than
  // (1, 0), while (0.5, 0) still asks for half of maxForwardSpeed.
  Vec2 moveInput = m_Input->MoveInput();
  if (moveInput.x * moveInput.x + moveInput.y * moveInput.y > 1.0f)
    moveInput = normalized(moveInput);
  m_DesiredForwardSpeed = glm::length(moveInput) * maxForwardSpeed;
  // The rate depends on whether there is input, not on whether the speed must rise: easing the
  // stick from full to half slows the character at k_GroundAcceleration.
  const float acceleration = IsMoveInput() ? k_GroundAcceleration : k_GroundDeceleration;
  m_ForwardSpeed =
      move_towards(m_ForwardSpeed, m_DesiredForwardSpeed, acceleration * engine().delta_time());
  m_Animator->set_float(m_HashForwardSpeed, m_ForwardSpeed);
}

void PlayerController::CalculateVerticalMovement() {
  const float dt = engine().delta_time();
  // The button must be seen released on the ground before another jump, so holding it down does
  // not make the character hop again on landing.
  if (!m_Input->JumpInput() && m_IsGrounded) m_ReadyToJump = true;
  if (m_IsGrounded) {
    // A downward speed is kept even on the ground, so root_motion goes on pressing the character
    // against it and contact is not lost on slopes.
    m_VerticalSpeed = -gravity * k_StickingGravityProportion;
    if (m_Input->JumpInput() && m_ReadyToJump && !m_InCombo) {
      m_VerticalSpeed = jumpSpeed;
      // Cleared at once rather than by the next move, so PlayAudio sees the take-off in this same
      // step and root_motion takes its airborne branch.
      m_IsGrounded = false;
      m_ReadyToJump = false;
    }
  } else {
    // Releasing the button while rising takes off speed in addition to gravity, so a tap jumps
    // lower than a long press.
    if (!m_Input->JumpInput() && m_VerticalSpeed > 0.0f) m_VerticalSpeed -= k_JumpAbortSpeed * dt;
    if (approximately(m_VerticalSpeed, 0.0f)) m_VerticalSpeed = 0.0f;
    m_VerticalSpeed -= gravity * dt;
  }
}

void PlayerController::SetTargetRotation() {
  const Vec2 moveInput = m_Input->MoveInput();
  const Vec3 localMovementDirection = normalized(Vec3(moveInput.x, 0.0f, moveInput.y));

  // Movement is relative to the camera: its horizontal axis, applied about kUp, gives the
  // direction that forward input stands for.
  Vec3 forward = angle_axis(camerafreelook->horizontal_axis.value, kUp) * kForward;
  forward.y = 0.0f;
  forward = normalized(forward);

  Quat targetRotation;
  // Straight-back input is opposite to kForward, and between opposite vectors the rotation axis is
  // not unique: a turn about a level axis would tip the character over. Negating forward avoids
  // the choice.
  if (approximately(glm::dot(localMovementDirection, kForward), -1.0f)) {
    targetRotation = look_rotation(-forward);
  } else {
    const Quat cameraToInputOffset = from_to_rotation(kForward, localMovementDirection);
    targetRotation = look_rotation(cameraToInputOffset * forward);
  }
  const Vec3 resultingForward = targetRotation * kForward;

  // The enemy search that would face the character toward a nearby enemy is left out: it is
  // guarded by m_InAttack, which the combo step has always cleared by the time this runs.

  const Vec3 current = object().forward();
  // atan2(x, z) measures the heading about the vertical: a direction along +z gives 0 and one
  // along +x gives 90. UpdateOrientation passes the difference to the animator, while the turn
  // itself uses m_TargetRotation.
  const float angleCurrent = std::atan2(current.x, current.z) * kRadToDeg;
  const float targetAngle = std::atan2(resultingForward.x, resultingForward.z) * kRadToDeg;
  m_AngleDiff = delta_angle(angleCurrent, targetAngle);
  m_TargetRotation = targetRotation;
}

bool PlayerController::IsOrientationUpdated() const {
  // During a blend only the state being entered counts, so turning stops as soon as the animator
  // leaves for a state not accepted here.
  auto in_state = [this](int id) {
    return (!m_IsAnimatorTransitioning && m_CurrentStateInfo.short_name_id == id) ||
           m_NextStateInfo.short_name_id == id;
  };
  return in_state(m_HashLocomotion) || in_state(m_HashAirborne) || in_state(m_HashLanding) ||
         (m_InCombo && !m_InAttack);
}

void PlayerController::UpdateOrientation() {
  m_Animator->set_float(m_HashAngleDeltaRad, m_AngleDiff * kDegToRad);
  const Vec2 moveInput = m_Input->MoveInput();
  const Vec3 localInput(moveInput.x, 0.0f, moveInput.y);
  // A desired speed of 0 with move input (maxForwardSpeed 0) turns as from rest, not by 0/0.
  const float fraction =
      m_DesiredForwardSpeed > 0.0f ? m_ForwardSpeed / m_DesiredForwardSpeed : 0.0f;
  // Turning is quickest from rest and slows as the desired speed is reached: with a maximum of
  // 1200 and a minimum of 400, a fraction of 0.5 gives 800.
  const float groundedTurnSpeed = lerp_clamped(maxTurnSpeed, minTurnSpeed, fraction);
  const float actualTurnSpeed = m_IsGrounded
                                    ? groundedTurnSpeed
                                    : angle(object().forward(), localInput) * k_InverseOneEighty *
                                          k_AirborneTurnSpeedProportion * groundedTurnSpeed;
  m_TargetRotation = rotate_towards(object().rotation(), m_TargetRotation,
                                    actualTurnSpeed * engine().delta_time());
  object().set_rotation(m_TargetRotation);
}

void PlayerController::PlayAudio() {
  const float footfallCurve = m_Animator->get_float(m_HashFootFall);
  const int bank = m_ForwardSpeed < 4.0f ? 0 : 1;
  RandomAudioPlayer& footsteps = *footstepPlayer;
  // Makes one sound per footfall. A curve above 0.01 plays a clip and clears canPlay, the next
  // step clears playing, and only a curve back below 0.01 sets canPlay again, so a curve that
  // stays high for many steps is heard once.
  if (footfallCurve > 0.01f && !footsteps.playing && footsteps.canPlay) {
    footsteps.playing = true;
    footsteps.canPlay = false;
    footsteps.PlayRandomClip(m_CurrentWalkingSurface, bank);
  } else if (footsteps.playing) {
    footsteps.playing = false;
  } else if (footfallCurve < 0.01f && !footsteps.canPlay) {
    footsteps.canPlay = true;
  }

  // The upward speed tells a jump from walking off a ledge, where ground is lost with a downward
  // speed and no jump sound is due.
  if (m_IsGrounded && !m_PreviouslyGrounded) {
    landingPlayer->PlayRandomClip(m_CurrentWalkingSurface, bank);
    emoteLandingPlayer->PlayRandomClip();
  } else if (!m_IsGrounded && m_PreviouslyGrounded && m_VerticalSpeed > 0.0f) {
    emoteJumpPlayer->PlayRandomClip();
  }

  // True only in the first step with this state current, so a state lasting many steps starts its
  // clip once.
  auto entered = [this](int id) {
    return m_CurrentStateInfo.short_name_id == id && m_PreviousCurrentStateInfo.short_name_id != id;
  };
  if (entered(m_HashHurt)) hurtAudioPlayer->PlayRandomClip();
  if (entered(m_HashKeldraDeath)) emoteDeathPlayer->PlayRandomClip();
  for (int id : {m_HashKeldraCombo1, m_HashKeldraCombo2, m_HashKeldraCombo3, m_HashKeldraCombo4}) {
    if (entered(id)) {
      emoteAttackPlayer->PlayRandomClip();
      break;
    }
  }
}

void PlayerController::TimeoutToIdle() {
  const bool inputDetected = IsMoveInput() || m_Input->Attack() || m_Input->JumpInput();
  if (m_IsGrounded && !inputDetected) {
    m_IdleTimer += engine().delta_time();
    if (m_IdleTimer >= idleTimeout) m_IdleTimer = 0.0f;
  } else {
    m_IdleTimer = 0.0f;
  }
  m_Animator->set_bool(m_HashInputDetected, inputDetected);
}

// ---------------------------------------------------------------- root motion

bool PlayerController::root_motion(const Vec3& delta_position, const Quat& delta_rotation) {
  const float dt = engine().delta_time();
  Vec3 movement;
  if (m_IsGrounded) {
    PhysicsWorld& world = physics(engine());
    // Starts half a unit up, so the ray begins above the floor and not in its surface, where it
    // could miss.
    const Vec3 origin = object().position() + kUp * 0.5f;
    const auto hit =
        world.raycast(origin, -kUp, k_GroundedRayDistance, kAllLayers, TriggerQuery::kIgnore);
    if (hit) {
      // Removes the part of the displacement along the surface normal, so walking follows a slope
      // instead of pushing into it or lifting off.
      movement = project_on_plane(delta_position, hit->normal);
      const Material* surface = nullptr;
      if (Collider* c = collider_of(*hit)) {
        if (Renderer* renderer = c->object().get_component_in_children<Renderer>())
          surface = renderer->shared_material();
      }
      m_CurrentWalkingSurface = surface;
    } else {
      movement = delta_position;
      m_CurrentWalkingSurface = nullptr;
    }
  } else {
    // In the air the animation's displacement is ignored, and the speed kept by
    // CalculateForwardMovement carries the character along its facing.
    movement = m_ForwardSpeed * object().forward() * dt;
  }

  GameObject& body = m_CharCtrl->object();
  body.set_rotation(body.rotation() * delta_rotation);
  // Added after the projection, which would otherwise take away the vertical speed on level
  // ground.
  movement += m_VerticalSpeed * kUp * dt;
  m_CharCtrl->move(movement);
  m_IsGrounded = m_CharCtrl->grounded();

  // Skipped on the ground, so after a landing the animator still holds the last airborne speed and
  // not the small sticking speed.
  if (!m_IsGrounded) m_Animator->set_float(m_HashAirborneVerticalSpeed, m_VerticalSpeed);
  m_Animator->set_bool(m_HashGrounded, m_IsGrounded);
  return true;
}

// ---------------------------------------------------------------- combat and respawn

void PlayerController::MeleeAttackStart(int throwing) {
  meleeWeapon->BeginAttack(throwing != 0);
  m_InAttack = true;
}

void PlayerController::MeleeAttackEnd() {
  // This call is what ends the sweeps; m_InAttack is the controller's separate flag, read by
  // IsOrientationUpdated.
  meleeWeapon->EndAttack();
  m_InAttack = false;
}

void PlayerController::Respawn() {
  start_routine(RespawnRoutine());
}

Routine PlayerController::RespawnRoutine() {
  // Tests the state cached by fixed_step once per frame. The routine ends when a transition is
  // under way with the death state still current, and keeps waiting for as long as that has not
  // been seen.
  while (!(m_CurrentStateInfo.short_name_id == m_HashKeldraDeath && m_IsAnimatorTransitioning))
    co_await next_frame();
}

}  // namespace rl
