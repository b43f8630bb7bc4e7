#pragma once
// The one place where the player's touch or gamepad input enters the game. Sits on the player
// character beside PlayerController. Each frame (update) it samples the input library's active
// device: left stick as the move input, the second action button as jump, the first as a short
// attack pulse, and it turns the free-look rig with the right stick. The motor reads it every fixed
// step; the level controllers read MoveInput() through Instance(engine).

#include "platform/camera/free_look_rig.hpp"
#include "platform/component.hpp"
#include "platform/math.hpp"
#include "platform/ref.hpp"
#include "platform/routine.hpp"

namespace rl {

class Engine;
class InputService;
class TypeRegistry;

class PlayerInput : public Component {
 public:
  static constexpr const char* kKindName = "PlayerInput";
  static void register_type(TypeRegistry& registry);

  // The singleton, claimed at wake by the first live instance and never released (each engine
  // keeps its own).
  static Ref<PlayerInput> Instance(Engine& engine);

  static constexpr float k_AttackInputDuration =
      0.03f;  // seconds the attack pulse outlasts the button

  // Set by the motor every fixed step from the animator state; blocks all four inputs.
  bool playerControllerInputBlocked = false;

 protected:
  Vec2 m_Movement{0.0f};  // left stick of the last frame, -1..1 per axis
  bool m_Jump = false;    // jump button held in the last frame
  bool m_Attack = false;  // attack pulse, driven by AttackWait
  bool m_ExternalInputBlocked = false;

 public:
  Ref<FreeLookRig> keyboardAndMouseCamera1;  // the rig the right stick turns; set in the scene

 protected:
  WaitSeconds m_AttackInputWait;      // made once at wake
  RoutineHandle m_AttackWaitRoutine;  // the running AttackWait, or none

 public:
  // (0, 0) / false while either block flag is set; evaluated at the moment of reading.
  Vec2 MoveInput() const;
  Vec2 CameraInput() const;
  bool JumpInput() const;
  bool Attack() const;

  bool HaveControl() const { return !m_ExternalInputBlocked; }
  void ReleaseControl() { m_ExternalInputBlocked = true; }
  void GainControl() { m_ExternalInputBlocked = false; }

  void wake() override;
  void update() override;

 private:
  bool blocked() const { return playerControllerInputBlocked || m_ExternalInputBlocked; }
  Routine AttackWait();
  InputService* input_ = nullptr;
};

}  // namespace rl
