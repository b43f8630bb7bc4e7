/*
 * Separates sampling from reading. Each frame update() stores the raw stick and buttons whatever
 * the block flags say, and the getters apply the flags when asked, so lifting a block exposes the
 * latest sample at once. The camera axes are written in update() itself and do not pass through
 * those flags. wake() has to come first, as it finds the input service and sets the length of the
 * attack pulse.
 */
#include "player/player_input.hpp"

#include <stdexcept>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/input/input_service.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void PlayerInput::register_type(TypeRegistry& r) {
  r.add<PlayerInput>("PlayerInput")
      .field("playerControllerInputBlocked", &PlayerInput::playerControllerInputBlocked)
      .field("keyboardAndMouseCamera1", &PlayerInput::keyboardAndMouseCamera1)
      .method<&PlayerInput::ReleaseControl>("ReleaseControl")
      .method<&PlayerInput::GainControl>("GainControl");
}

Ref<PlayerInput> PlayerInput::Instance(Engine& engine) {
  return engine.instance<PlayerInput>();
}

Vec2 PlayerInput::MoveInput() const {
  return blocked() ? Vec2(0.0f) : m_Movement;
}

// No camera input enters here: the right stick turns the rig directly in update().
Vec2 PlayerInput::CameraInput() const {
  return Vec2(0.0f);
}

bool PlayerInput::JumpInput() const {
  return m_Jump && !blocked();
}

bool PlayerInput::Attack() const {
  return m_Attack && !blocked();
}

void PlayerInput::wake() {
  m_AttackInputWait = seconds(k_AttackInputDuration);
  input_ = engine().system<InputService>();
  // The claiming instance may wake again, but a second one throws before the claim below, so the
  // first stays the instance.
  if (const Component* first = engine().instance(type()); first && first != this) {
    throw std::runtime_error(
        "There cannot be more than one PlayerInput script.  The instances are " +
        first->object().name() + " and " + object().name() + ".");
  }
  engine().claim_instance(*this);
  // The rig reads no input of its own: it turns only as update() drives it.
  keyboardAndMouseCamera1->vertical_axis.input_name.clear();
  keyboardAndMouseCamera1->horizontal_axis.input_name.clear();
}

void PlayerInput::update() {
  // Without an input library every device reads as the null device.
  static const InputDevice kNull{};
  const InputDevice& device = input_ ? input_->active_device() : kNull;
  if (input_ && device.kind != InputDeviceKind::none && device.kind != InputDeviceKind::touch)
    input_->set_on_screen_controls(false);

  m_Movement = device.left_stick;

  const float dt = engine().delta_time();
  // A full stick held for one second changes the vertical value by 1 and the horizontal by 180,
  // which at 60 frames per second is 3 per frame.
  if (device.right_stick.y != 0.0f)
    keyboardAndMouseCamera1->vertical_axis.value -= device.right_stick.y * dt;
  if (device.right_stick.x != 0.0f)
    keyboardAndMouseCamera1->horizontal_axis.value += device.right_stick.x * 180.0f * dt;

  m_Jump = device.action2;

  if (device.action1) {
    // The old routine must stop first, or its pending reset would cut the new pulse short. A held
    // button restarts the wait every frame, so m_Attack drops only after the last pressed frame.
    if (m_AttackWaitRoutine) stop_routine(m_AttackWaitRoutine);
    m_AttackWaitRoutine = start_routine(AttackWait());
  }
}

Routine PlayerInput::AttackWait() {
  m_Attack = true;
  co_await m_AttackInputWait;
  m_Attack = false;
}

}  // namespace rl
