#include "camera/camera_shake.hpp"

#include "platform/camera/virtual_camera.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void CameraShake::register_type(TypeRegistry& r) {
  r.add<CameraShake>("CameraShake").method<&CameraShake::StopEveryShake>("Stop");
}

CameraShake::Shakers& CameraShake::shakers(Engine& engine) {
  return engine.shared_state<Shakers>();
}

void CameraShake::Shake(Engine& engine, float amount, float time) {
  for (CameraShake* c : shakers(engine).list) c->StartShake(amount, time);
}

void CameraShake::Stop(Engine& engine) {
  for (CameraShake* c : shakers(engine).list) c->StopShake();
}

void CameraShake::wake() {
  m_VCam = object().get_component<VirtualCamera>();
}

void CameraShake::enable() {
  shakers(engine()).list.push_back(this);
}

void CameraShake::disable() {
  std::erase(shakers(engine()).list, this);
}

GameObject* CameraShake::target() const {
  const VirtualCamera* vcam = m_VCam.get();
  return vcam ? vcam->look_at.get() : nullptr;
}

void CameraShake::StartShake(float amount, float time) {
  GameObject* t = target();
  if (!t) {
    // Shake walks every camera: one without a target must not stop the others being shaken.
    if (!m_WarnedNoTarget) {
      m_WarnedNoTarget = true;
      engine().log().warning("CameraShake on \"" + object().name() +
                             "\" has no virtual camera with a look-at target: it does not shake");
    }
    return;
  }
  // A shake already under way keeps its rest position, so repeated shakes cannot drift the aim.
  if (!m_IsShaking) m_OriginalLocalPosition = t->local_position();
  m_IsShaking = true;
  m_ShakeAmount = amount;
  m_RemainingShakeTime = time;
}

void CameraShake::StopShake() {
  if (m_IsShaking) {
    if (GameObject* t = target()) t->set_local_position(m_OriginalLocalPosition);
  }
  m_IsShaking = false;
  m_ShakeAmount = 0.0f;
  m_RemainingShakeTime = 0.0f;
}

void CameraShake::late_update() {
  if (!m_IsShaking) return;
  GameObject* t = target();
  if (!t) {
    // The target went away mid-shake: nothing left to jitter or put back.
    StopShake();
    return;
  }
  const Vec3 p = engine().random().inside_unit_sphere();
  t->set_local_position(m_OriginalLocalPosition + p * m_ShakeAmount);
  m_RemainingShakeTime -= engine().delta_time();
  if (m_RemainingShakeTime <= 0.0f) {
    m_IsShaking = false;
    t->set_local_position(m_OriginalLocalPosition);
  }
}

}  // namespace rl
