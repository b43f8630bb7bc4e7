#pragma once
// Shakes a virtual camera by jittering its look-at target around the target's rest position for a
// while; the rig keeps its orbit and the view swings about its aim. Every enabled shaker of an
// engine is in that engine's list, so Shake/Stop reach every camera at once (any component may
// call them). The
// jitter runs in the late update, after all frame updates. Sits on the object of a VirtualCamera.
//
// A shaker with no virtual camera, or whose camera has no look-at target, has nothing to move:
// StartShake leaves it idle (a warning names the object, once per shaker), StopShake only clears
// its amount and time, and a target that disappears mid-shake ends the shake quietly.

#include <vector>

#include "platform/component.hpp"
#include "platform/math.hpp"
#include "platform/ref.hpp"

namespace rl {

class Engine;
class GameObject;
class TypeRegistry;
class VirtualCamera;

class CameraShake : public Component {
 public:
  static constexpr const char* kKindName = "CameraShake";
  static void register_type(TypeRegistry& registry);

  static constexpr float k_PlayerHitShakeAmount = 0.05f;  // units of the target's parent space
  static constexpr float k_PlayerHitShakeTime = 0.4f;     // seconds

  // Starts or restarts a shake on every enabled shaker of the engine, in enable order.
  static void Shake(Engine& engine, float amount, float time);
  // Ends the shake on every enabled shaker of the engine at once.
  static void Stop(Engine& engine);

  // Every enabled shaker of the engine, in the order they were enabled (tests read it).
  static const std::vector<CameraShake*>& cameras(Engine& engine) { return shakers(engine).list; }

  bool is_shaking() const { return m_IsShaking; }
  float shake_amount() const { return m_ShakeAmount; }
  float remaining_shake_time() const { return m_RemainingShakeTime; }
  const Vec3& original_local_position() const { return m_OriginalLocalPosition; }

  void wake() override;
  void enable() override;
  void disable() override;
  void late_update() override;

 private:
  // The engine's enabled shakers, in enable order.
  struct Shakers {
    std::vector<CameraShake*> list;
  };
  static Shakers& shakers(Engine& engine);

  void StartShake(float amount, float time);
  void StopShake();
  // "Stop" for scenes: buttons and events call methods of an instance.
  void StopEveryShake() { Stop(engine()); }
  // The look-at target of the camera, or null when there is none.
  GameObject* target() const;

  float m_ShakeAmount = 0.0f;         // radius of the jitter, units of the target's parent space
  float m_RemainingShakeTime = 0.0f;  // seconds
  Ref<VirtualCamera> m_VCam;
  bool m_IsShaking = false;
  Vec3 m_OriginalLocalPosition{0.0f};  // the target's rest position, relative to its parent
  bool m_WarnedNoTarget = false;
};

}  // namespace rl
