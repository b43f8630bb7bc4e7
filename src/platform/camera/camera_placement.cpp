/*
 * Works out in each late frame where the camera stands and what it aims at, and keeps the result
 * as the pose that others read. A live free-look rig takes precedence over a plain virtual camera.
 * The placing functions only read the scene; it is the late frame that writes the clamped axis
 * value and the new pose back to the rig. The cameras found are remembered between frames and
 * forgotten when a scene loads.
 */
#include "platform/camera/camera_placement.hpp"

#include <algorithm>
#include <cmath>

#include "platform/camera/virtual_camera.hpp"
#include "platform/due_time.hpp"
#include "platform/game_object.hpp"

namespace rl {

namespace {

Orbit lerp_orbit(const Orbit& a, const Orbit& b, float t) {
  return Orbit{a.height + (b.height - a.height) * t, a.radius + (b.radius - a.radius) * t};
}

// True when `object` is `root` or lies under it.
bool holds(const GameObject& root, const GameObject* object) {
  for (; object; object = object->parent())
    if (object == &root) return true;
  return false;
}

}  // namespace

Orbit CameraPlacement::blend_orbits(const std::array<Orbit, 3>& orbits, float vertical) {
  // NaN clamps to the bottom orbit rather than poisoning the pose.
  const float v = vertical >= 0.0f ? std::min(vertical, 1.0f) : 0.0f;
  // Each half of the range is stretched to 0..1 for its own pair of orbits. With the rig's default
  // orbits, 0.75 lies halfway from middle to top: height 3.5, radius 2.375.
  if (v <= 0.5f)
    return lerp_orbit(orbits[FreeLookRig::kBottom], orbits[FreeLookRig::kMiddle], v * 2.0f);
  return lerp_orbit(orbits[FreeLookRig::kMiddle], orbits[FreeLookRig::kTop], (v - 0.5f) * 2.0f);
}

CameraPose CameraPlacement::place_rig(const FreeLookRig& rig) {
  const GameObject* follow = rig.follow.get();
  const Vec3 centre = follow ? follow->position() : rig.object().position();
  const Orbit orbit = blend_orbits(rig.orbits, rig.vertical_axis.value);
  // The heading stays level, so the radius is a purely horizontal distance and the height is added
  // apart. Heading 0 at height 2.5 and radius 3 puts the camera at (0, 2.5, -3) from the centre.
  const Vec3 heading = angle_axis(rig.horizontal_axis.value, kUp) * kForward;

  CameraPose pose;
  pose.valid = true;
  pose.position = centre + Vec3(0.0f, orbit.height, 0.0f) - heading * orbit.radius;
  const VirtualCamera* camera = rig.object().get_component_in_children<VirtualCamera>();
  const GameObject* aim = camera ? camera->look_at.get() : nullptr;
  if (!aim) aim = rig.look_at.get();
  pose.look_at = aim ? aim->position() : centre;
  pose.follow = follow;
  // When the aim falls back to the centre, the follow target is recorded as the aim too, so the
  // aimed point is known to move with it.
  pose.aim = aim ? aim : follow;
  if (camera) pose.field_of_view = camera->field_of_view;
  return pose;
}

CameraPose CameraPlacement::place_virtual_camera(const VirtualCamera& camera) {
  CameraPose pose;
  pose.valid = true;
  const GameObject* follow = camera.follow.get();
  pose.position = follow ? follow->position() : camera.object().position();
  const GameObject* aim = camera.look_at.get();
  pose.look_at = aim ? aim->position() : pose.position + camera.object().forward();
  pose.follow = follow;
  pose.aim = aim;
  pose.field_of_view = camera.field_of_view;
  return pose;
}

// The remembered rig is kept while it stays active and enabled; the scene is searched only when it
// is gone or switched off.
FreeLookRig* CameraPlacement::find_rig(Engine& engine) {
  if (FreeLookRig* rig = rig_.get(); rig && rig->active_and_enabled()) return rig;
  rig_ = nullptr;
  if (!engine.scene()) return nullptr;
  for (const auto& o : engine.scene()->objects()) {
    if (!o->active_in_hierarchy()) continue;
    FreeLookRig* rig = o->get_component<FreeLookRig>();
    if (rig && rig->active_and_enabled()) {
      rig_ = rig;
      return rig;
    }
  }
  return nullptr;
}

VirtualCamera* CameraPlacement::find_virtual_camera(Engine& engine) {
  if (VirtualCamera* c = camera_.get(); c && c->active_and_enabled()) return c;
  camera_ = nullptr;
  if (!engine.scene()) return nullptr;
  for (const auto& o : engine.scene()->objects()) {
    if (!o->active_in_hierarchy()) continue;
    VirtualCamera* c = o->get_component<VirtualCamera>();
    if (c && c->active_and_enabled()) {
      camera_ = c;
      return c;
    }
  }
  return nullptr;
}

void CameraPlacement::scene_loaded(Engine&) {
  rig_ = nullptr;
  camera_ = nullptr;
}

void CameraPlacement::late_frame(Engine& engine) {
  if (FreeLookRig* rig = find_rig(engine)) {
    // The rig's vertical value lives in [0, 1]: turning back from past an end acts at once.
    const float v = rig->vertical_axis.value;
    rig->vertical_axis.value = v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
    pose_ = place_rig(*rig);
    // A rig object above its own follow target would drag the target along: leave it be then.
    if (!holds(rig->object(), rig->follow.get()))
      rig->object().set_pose(pose_.position, look_rotation(pose_.look_at - pose_.position));
  } else if (VirtualCamera* camera = find_virtual_camera(engine)) {
    pose_ = place_virtual_camera(*camera);
  } else {
    // Only the flag is cleared: position and aim keep their last values, so readers must check
    // valid first.
    pose_.valid = false;
  }
  if (trace_camera_ && engine.trace().on()) trace(engine);
}

void CameraPlacement::trace(Engine& engine) {
  // Marks at whole multiples of 0.1 s (not a running sum), with the loop's due-time tolerance.
  const double now = engine.time();
  if (!is_due(static_cast<double>(next_trace_) * kTraceInterval, now)) return;
  // Moves on to the first mark after now, so a long frame that passes several marks writes one
  // event: at 0.25 s the next mark is 3, or 0.3 s. The tolerance must match is_due's, or a frame a
  // hair before 0.3 s would leave mark 3 due again.
  next_trace_ = static_cast<long long>(std::floor((now + kDueTolerance) / kTraceInterval)) + 1;
  // Tested after the mark has advanced, so a mark that passes without a camera is skipped, not
  // written late.
  if (!pose_.valid) return;
  engine.trace().event("camera").field("position", pose_.position).field("look_at", pose_.look_at);
}

}  // namespace rl
