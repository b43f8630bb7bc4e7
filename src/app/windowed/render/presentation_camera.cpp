#include "app/windowed/render/presentation_camera.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "levels/player_level.hpp"
#include "platform/ui/image.hpp"

namespace rl {

namespace {

constexpr float kDeg = 57.2957795f;

float smoothstep(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Elevation of `p` seen from `eye`, in radians, against the horizontal plane.
float elevation(const Vec3& eye, const Vec3& p) {
  const Vec3 d = p - eye;
  return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
}

}  // namespace

CameraPose PresentationCamera::frame(const CameraPose& rig, const LevelGlance& glance,
                                     const HudLayout& layout, const Vec2& screen, float dt) {
  if (!rig.valid || !glance.in_level || !glance.player) {
    scene_key_ = nullptr;
    return rig;
  }
  if (scene_key_ != glance.player) {
    scene_key_ = glance.player;
    caught_ = 0.0f;
    caught_time_ = 0.0f;
    pitch_ = 0.0f;
    widen_ = 0.0f;
    back_ = 0.0f;
    dt = 0.0f;
  }
  CameraPose pose = rig;
  Vec3 ahead = rig.look_at - rig.position;
  ahead.y = 0.0f;
  if (glm::length(ahead) < 1e-4f) return rig;
  ahead = glm::normalize(ahead);
  Vec3 feet = glance.player->position();
  Vec3 far_end = feet;  // the end of the figure further from the camera

  // Caught: over a second the camera swings down and in to the side of the falling figure, a
  // low three-quarter view that reads the fall, then creeps closer while the body lies. The
  // figure falls on its back, so its middle comes to lie about a metre behind its feet.
  caught_ = glance.caught ? std::min(1.0f, caught_ + dt / kCatchSwing) : 0.0f;
  caught_time_ = glance.caught ? caught_time_ + dt : 0.0f;
  Vec3 body{0.0f};
  if (caught_ > 0.0f) {
    const float k = smoothstep(caught_);
    Vec3 facing = glance.player->forward();
    facing.y = 0.0f;
    facing = glm::length(facing) > 1e-4f ? glm::normalize(facing) : ahead;
    const float scale = glance.player->lossy_scale().y;
    const Vec3 head = feet - facing * (1.75f * scale * smoothstep(caught_time_ / 0.8f));
    body = (feet + head) * 0.5f + Vec3(0.0f, 0.25f * scale, 0.0f);
    const Vec3 side{ahead.z, 0.0f, -ahead.x};  // right of the rig's view
    const Vec3 away = glm::normalize(-ahead * 0.64f + side * 0.77f);
    const float closer = smoothstep((caught_time_ - 1.2f) / 3.0f);
    // High enough to look over anyone standing near.
    const Vec3 eye = body + away * (4.2f - 0.8f * closer) + Vec3(0.0f, 3.6f - 0.5f * closer, 0.0f);
    pose.position = glm::mix(rig.position, eye, k);
    pose.look_at = glm::mix(rig.look_at, body, k);
    // Framed from where the camera now stands; whichever end of the body lies lower in the
    // picture is the one kept above the bottom band.
    Vec3 view = pose.look_at - pose.position;
    view.y = 0.0f;
    if (glm::length(view) > 1e-4f) ahead = glm::normalize(view);
    far_end = head;
    if (glm::dot(head - feet, ahead) < 0.0f) std::swap(feet, far_end);
  }
  // The lowest the drawn figure reaches in the picture: its outline on the ground nearest the
  // camera (a stride's foot, or the arm flung past a fallen head), not the point it stands on.
  const Vec3 lowest = feet - ahead * (kFigureReach * glance.player->lossy_scale().y);

  // Framing: the aim's pitch (radians, up positive) may move between what keeps the robot's face
  // below the top band and what keeps the character above the bottom band. When no pitch does
  // both, the view widens, then the camera steps back and up behind the character.
  const float top_room = 1.0f - 2.0f * (layout.top_band + 12.0f * layout.scale) / screen.y;
  // Caught, the highest the figure reaches (its far end, a knee drawn up) stays under the catch
  // caption, and from a second before the game-over panel opens (over the upper middle of the
  // screen) under the panel.
  const float scale = glance.player->lossy_scale().y;
  const Vec3 highest = far_end + ahead * (kFigureReach * scale) + Vec3(0.0f, 0.7f * scale, 0.0f);
  float ceiling = layout.caption.max.y;
  if (const GameObject* panel = glance.panel_over)
    if (const Image* image = panel->get_component<Image>())
      ceiling = glm::mix(ceiling, std::max(ceiling, image->layout.rect(screen).max.y),
                         smoothstep(caught_time_ - (kOverDelay - 1.0f)));
  const float ceiling_room = 1.0f - 2.0f * (ceiling + 12.0f * layout.scale) / screen.y;
  const float bottom_room =
      1.0f - 2.0f * (screen.y - layout.bottom_band + 24.0f * layout.scale) / screen.y;
  const float aspect = screen.x / std::max(1.0f, screen.y);
  const Vec3 rig_eye = pose.position;
  float base_pitch = elevation(rig_eye, pose.look_at);
  if (caught_ > 0.0f) {
    // The body low in the picture, under where the game-over panel opens.
    const float half = std::tan(rig.field_of_view * 0.5f / kDeg);
    base_pitch = glm::mix(base_pitch, elevation(rig_eye, body) + std::atan(kCaughtLow * half),
                          smoothstep(caught_));
  }
  float low = 0.0f, high = 0.0f, widen = 0.0f, back = 0.0f;
  Vec3 eye = rig_eye;
  for (back = 0.0f; back <= 10.0f; back += 1.0f) {
    eye = rig_eye - ahead * back + Vec3(0.0f, back * 0.35f, 0.0f);
    for (widen = 0.0f; widen <= 16.0f; widen += 4.0f) {
      const float half = std::tan((rig.field_of_view + widen) * 0.5f / kDeg);
      low = -1.5f;
      // Caught, the robot's face no longer matters: the body's top under the panel does.
      if (caught_ > 0.0f) {
        low = elevation(eye, highest) - std::atan(ceiling_room * half);
      } else if (glance.robot) {
        const Vec3 robot = glance.robot->position();
        Vec3 to = robot - eye;
        to.y = 0.0f;
        const float along = glm::dot(to, ahead);
        const float across = std::abs(glm::dot(to, Vec3(ahead.z, 0.0f, -ahead.x)));
        // Only a robot in the picture's width matters.
        if (along > 0.5f && across / along < half * aspect * 1.1f) {
          const Vec3 face =
              robot + Vec3(0.0f, kRobotFaceHeight * glance.robot->lossy_scale().y, 0.0f);
          low = elevation(eye, face) - std::atan(top_room * half);
        }
      }
      high = elevation(eye, lowest) + std::atan(bottom_room * half);
      if (low <= high) break;
    }
    if (low <= high) break;
  }
  widen = std::min(widen, 16.0f);
  back = std::min(back, 10.0f);
  const float target = std::clamp(base_pitch, low, std::max(low, high)) - base_pitch;
  // Ease toward the framing, quickly: the face is never long under the display.
  const float follow = dt > 0.0f ? 1.0f - std::exp(-dt * 10.0f) : 1.0f;
  pitch_ += (target * kDeg - pitch_) * follow;
  // Never lagging below what keeps the face clear.
  pitch_ = std::max(pitch_, (low - base_pitch) * kDeg);
  widen_ += (widen - widen_) * follow;
  back_ += (back - back_) * follow;
  pose.position = rig_eye - ahead * back_ + Vec3(0.0f, back_ * 0.35f, 0.0f);
  const float distance = std::max(1e-3f, glm::length(pose.look_at - rig_eye));
  const float pitch = base_pitch + pitch_ / kDeg;
  const Vec3 dir = ahead * std::cos(pitch) + Vec3(0.0f, std::sin(pitch), 0.0f);
  pose.look_at = pose.position + dir * distance;
  pose.field_of_view = rig.field_of_view + widen_;
  return pose;
}

}  // namespace rl
