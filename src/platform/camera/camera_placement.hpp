#pragma once
// Places the real camera once per frame, in the systems' late work (after every late update, so
// a shaken look-at target is seen where the shake put it). The live free-look rig circles its
// follow target: the vertical axis value (clamped to [0, 1]) blends the bottom (0), middle (0.5)
// and top (1) orbits' height and radius piecewise linearly, and the horizontal axis value is the
// heading in degrees the camera looks along (0 along +z, 90 along +x), so it sits behind the
// target on that heading. It aims at the look-at target of the rig's virtual camera (on the rig
// object or under it), else the rig's own look-at target, else the follow target. The rig's object
// is moved onto the camera's pose.
//
// The live rig is the first active, enabled FreeLookRig in scene order; with none, the first
// active, enabled VirtualCamera is used as it stands (its follow target's position or its own, its
// look-at target or straight ahead). The windowed front end renders from pose(); with the camera
// trace on, {"event":"camera","position":[x,y,z],"look_at":[x,y,z]} is written every 0.1 s of
// game time while there is a camera.

#include <array>

#include "platform/camera/free_look_rig.hpp"
#include "platform/engine.hpp"
#include "platform/math.hpp"
#include "platform/ref.hpp"

namespace rl {

class VirtualCamera;

struct CameraPose {
  Vec3 position{0.0f};             // world
  Vec3 look_at{0.0f, 0.0f, 1.0f};  // world point aimed at
  float field_of_view = 60.0f;     // vertical, degrees
  bool valid = false;              // false: the scene has no camera this frame
  // The objects the pose was placed from: its position moves with `follow`'s (none: it stands
  // still), its aim is `aim`'s position (none: a fixed point). A front end that draws objects
  // blended between fixed steps moves the camera with them.
  Ref<const GameObject> follow;
  Ref<const GameObject> aim;
};

class CameraPlacement : public System {
 public:
  static constexpr double kTraceInterval = 0.1;  // seconds of game time between camera events

  // The pose placed in the latest late frame.
  const CameraPose& pose() const { return pose_; }
  // Turns the camera events on or off (they are written only while the trace is open).
  void set_trace_camera(bool on) { trace_camera_ = on; }
  bool trace_camera() const { return trace_camera_; }

  void late_frame(Engine& engine) override;
  void scene_loaded(Engine& engine) override;

  // Height and radius at a vertical axis value (clamped to [0, 1]) between the rig's orbits.
  static Orbit blend_orbits(const std::array<Orbit, 3>& orbits, float vertical);
  // Where the rig puts the camera and what it aims at, without moving anything.
  static CameraPose place_rig(const FreeLookRig& rig);
  static CameraPose place_virtual_camera(const VirtualCamera& camera);

 private:
  FreeLookRig* find_rig(Engine& engine);
  VirtualCamera* find_virtual_camera(Engine& engine);
  void trace(Engine& engine);

  CameraPose pose_;
  Ref<FreeLookRig> rig_;
  Ref<VirtualCamera> camera_;
  bool trace_camera_ = false;
  long long next_trace_ = 0;  // index of the next 0.1 s mark of game time to trace
};

}  // namespace rl
