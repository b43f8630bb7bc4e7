#pragma once
// The camera the level is drawn through, made each frame from the camera rig's pose. The rig's
// own fields, its pose and the camera trace stay as the rules and the rig leave them; only the
// picture changes:
//   - the view tilts up (and, when tilting is not enough, widens a little and steps back) so
//     that the robot's face stays below the display's top band and the character above its
//     bottom band, at every point of every level;
//   - once the character is caught, the camera swings down and in beside it over a second (a
//     low three-quarter view of the fall) and creeps closer while the body lies, keeping it in
//     the lower part of the picture: under the catch caption, and under the game-over panel
//     once that opens.

#include "app/windowed/screens/hud_layout.hpp"
#include "levels/level_glance.hpp"
#include "platform/camera/camera_placement.hpp"

namespace rl {

class PresentationCamera {
 public:
  // The drawn pose for the rig's `rig` pose on a screen of `screen` pixels; `dt` seconds since
  // the last frame (0: jump to the pose).
  CameraPose frame(const CameraPose& rig, const LevelGlance& glance, const HudLayout& layout,
                   const Vec2& screen, float dt);

  // Height of the robot's face above its feet, per unit of the robot object's scale: the
  // forehead of the figure the scene view draws for it.
  static constexpr float kRobotFaceHeight = 9.3f;
  // How far the drawn figure reaches along the ground beyond the point it stands on (a stride's
  // foot, an arm flung past a fallen head), per unit of its scale.
  static constexpr float kFigureReach = 0.8f;
  // Seconds the camera takes to swing in on a caught figure.
  static constexpr float kCatchSwing = 1.0f;
  // Where the caught body sits in the picture: this fraction of the half height below the
  // middle (0.5: three quarters of the way down), under the game-over panel.
  static constexpr float kCaughtLow = 0.5f;

 private:
  float caught_ = 0.0f;       // 0: the rig's pose; 1: the caught pose
  float caught_time_ = 0.0f;  // seconds since the catch
  float pitch_ = 0.0f;        // degrees tilted up from the rig's aim
  float widen_ = 0.0f;        // degrees added to the field of view
  float back_ = 0.0f;         // units stepped back behind the character
  const void* scene_key_ = nullptr;
};

}  // namespace rl
