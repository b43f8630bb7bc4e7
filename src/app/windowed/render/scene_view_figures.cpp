// The scene view's figures: people (the player, the contestants, the winner) built from fitted
// segments with joints, hands, shoes and faces; the watcher doll; the blood spray.

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "app/ghost.hpp"
#include "app/windowed/render/fall_pose.hpp"
#include "app/windowed/render/scene_view.hpp"
#include "app/windowed/render/view_helpers.hpp"
#include "levels/countdown.hpp"
#include "platform/engine.hpp"
#include "platform/render/particle_effect.hpp"

namespace rl {

using namespace view_helpers;

namespace {

constexpr Colour kSkins[] = {{0.96f, 0.80f, 0.66f, 1},
                             {0.86f, 0.66f, 0.50f, 1},
                             {0.66f, 0.47f, 0.33f, 1},
                             {0.45f, 0.31f, 0.22f, 1}};
constexpr Colour kHair[] = {{0.10f, 0.08f, 0.07f, 1},
                            {0.32f, 0.20f, 0.11f, 1},
                            {0.62f, 0.45f, 0.22f, 1},
                            {0.18f, 0.16f, 0.15f, 1}};
constexpr Colour kBlood{0.42f, 0.0f, 0.02f, 1.0f};  // blood on the ground, darkening
// The ghost figure's colour and how opaque it is at most (its outline more, its middle less).
constexpr Colour kGhostTint{0.62f, 0.86f, 1.0f, 1.0f};
constexpr float kGhostOpacity = 0.6f;
constexpr glm::vec4 kGlow{static_cast<float>(Surface::glow), 0, 0, 0};
constexpr glm::vec4 kSoft{static_cast<float>(Surface::soft_disc), 0, 0, 0};

// A limb segment from a to b: a cylinder of diameter d (the joints are spheres of their own).
void segment(DrawList& out, const Vec3& a, const Vec3& b, float d, const Colour& c) {
  const Vec3 v = b - a;
  const float length = glm::length(v);
  if (length < 1e-5f) return;
  out.add(Shape::cylinder, along((a + b) * 0.5f, v / length, Vec3(d, length, d)), c);
}

void pool(DrawList& out, const Vec3& centre, float diameter, float alpha) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), Vec3(centre.x, 0.03f, centre.z));
  out.add(Shape::disc, glm::scale(m, Vec3(diameter, 1.0f, diameter)),
          {kBlood.r, kBlood.g, kBlood.b, alpha}, kSoft);
}

}  // namespace

void SceneView::figure(const GameObject& o, const Animator& a, const Colour& colour,
                       const DrawnPose& drawn_pose, Motion& m, double now, float dt,
                       DrawList& out) {
  const Vec3 pos = drawn_pose.position;
  if (dt > 0.0f) {
    const Vec3 d = pos - m.last;
    const float speed = std::sqrt(d.x * d.x + d.z * d.z) / dt;
    m.speed += (std::min(speed, 20.0f) - m.speed) * std::min(1.0f, dt * 10.0f);
  }
  m.last = pos;
  const int state_id = a.current_state().short_name_id;
  if (!m.state_known || m.state_id != state_id) {
    m.state_known = true;
    m.state_id = state_id;
    m.named = named_pose(a.current_state_name());
  }
  const Pose pose = pose_of(m.named, a);
  const Pose timed = pose == Pose::dying || pose == Pose::victory ? pose : Pose::stand;
  if (m.timed != timed) {
    m.timed = timed;
    m.state_since = now;
  }
  const float since = static_cast<float>(now - m.state_since);
  float run = pose == Pose::run ? std::clamp(m.speed / 3.0f, 0.0f, 1.0f) : 0.0f;
  if (pose == Pose::stand && m.speed > 0.5f) run = std::clamp(m.speed / 3.0f, 0.0f, 1.0f);
  m.phase += m.speed * dt * 2.6f;
  const float s = std::sin(m.phase);

  // Joint angles: swing forward (+) about the figure's x axis; knees bend back, elbows forward.
  float hip_l = 0.75f * run * s, hip_r = -0.75f * run * s;
  float knee_l = 1.2f * run * std::max(0.0f, -s) + 0.1f,
        knee_r = 1.2f * run * std::max(0.0f, s) + 0.1f;
  float arm_l = -0.7f * run * s, arm_r = 0.7f * run * s;
  float elbow = 0.25f + 1.2f * run;
  float spread_l = 0.1f, spread_r = 0.1f;  // arms out from the body (radians)
  float lean = 0.22f * run, fall = 0.0f, lift = 0.07f * run * std::abs(s);
  float roll = 0.0f, head_turn = 0.0f;
  float breathe = 0.01f * std::sin(static_cast<float>(now) * 2.0f + m.phase);
  const auto look = static_cast<std::uint32_t>(key_of(o) >> 32) * 2654435761u;
  if (pose == Pose::air) {
    hip_l = 0.9f, hip_r = 0.4f, knee_l = 1.4f, knee_r = 0.9f;
    arm_l = arm_r = 2.4f, elbow = 0.4f, lean = 0.1f;
  } else if (pose == Pose::dying) {
    const FallPose f = fall_pose(since, (look >> 16) & 1u);
    hip_l = f.hip_l, hip_r = f.hip_r, knee_l = f.knee_l, knee_r = f.knee_r;
    arm_l = f.arm_l, arm_r = f.arm_r, elbow = f.elbow, spread_l = f.spread_l, spread_r = f.spread_r;
    lean = f.lean, fall = f.fall, lift = f.lift, roll = f.roll, head_turn = f.head;
    breathe = 0.0f;
  } else if (pose == Pose::victory) {
    // Each level is celebrated its own way: arms up and jumping, fist pumps, a dance, and a
    // leap with both arms high for the end of the game.
    const float t = static_cast<float>(now);
    const float wave = std::sin(t * 7.0f);
    celebrating_ = pos;
    switch (celebration_ % 4) {
      case 1:
        arm_l = 2.8f + 0.2f * wave, arm_r = 2.8f - 0.2f * wave;
        spread_l = spread_r = 0.6f, elbow = 0.2f;
        lift = 0.15f * std::abs(std::sin(t * 4.0f));
        break;
      case 2: {
        // The right fist pumps up and down, the left on the hip.
        const float pump = 0.5f + 0.5f * std::sin(t * 6.0f);
        arm_r = 2.2f + 0.9f * pump, elbow = 1.2f - 0.9f * pump, spread_r = 0.3f;
        arm_l = -0.3f, spread_l = 0.9f;
        knee_l = knee_r = 0.25f + 0.15f * pump;
        lift = -0.04f * pump;
        break;
      }
      case 3: {
        // A dance: hips sway, arms wave in turn, one knee lifting.
        const float sway = std::sin(t * 5.0f);
        arm_l = 2.0f + 0.8f * sway, arm_r = 2.0f - 0.8f * sway;
        spread_l = spread_r = 0.8f, elbow = 0.5f;
        hip_l = 0.35f * std::max(0.0f, sway), knee_l = 0.8f * std::max(0.0f, sway);
        hip_r = 0.35f * std::max(0.0f, -sway), knee_r = 0.8f * std::max(0.0f, -sway);
        roll = 0.12f * sway, lean = 0.05f;
        break;
      }
      default: {
        // The end of the game: leaps with both arms straight up, knees tucked at the top.
        const float hop = std::abs(std::sin(t * 3.2f));
        arm_l = arm_r = 3.0f, spread_l = spread_r = 0.35f, elbow = 0.05f;
        knee_l = knee_r = 0.2f + 0.9f * hop, hip_l = hip_r = 0.5f * hop;
        lift = 0.45f * hop;
        break;
      }
    }
  }

  const float u = o.lossy_scale().y;  // figures are 1.8 units tall at scale 1
  const Quat yaw = drawn_pose.rotation;
  // Falling: the whole figure turns about its feet, and about its own length onto one side.
  const Quat body = yaw * angle_axis(fall * kRadToDeg, kRight) * angle_axis(roll * kRadToDeg, kUp);
  auto at = [&](const Vec3& local) { return pos + Vec3(0, lift * u, 0) + body * (local * u); };
  const Quat tilt = angle_axis(lean * kRadToDeg, kRight);
  const Quat torso = body * tilt;
  const Vec3 hips{0, 0.95f, 0};
  auto up = [&](float x, float y, float z) { return hips + tilt * Vec3(x, y, z); };

  // Each figure keeps its own skin and hair, picked from its object.
  const Colour skin = kSkins[(look >> 8) % 4];
  const Colour hair = kHair[(look >> 12) % 4];
  const Colour top = colour;
  const Colour trousers =
      Colour(colour.r * 0.35f + 0.08f, colour.g * 0.35f + 0.08f, colour.b * 0.35f + 0.1f, 1.0f);
  const Colour shoe{0.93f, 0.93f, 0.9f, 1.0f};
  const Colour sole{0.2f, 0.2f, 0.22f, 1.0f};

  // Trunk: pelvis, waist and chest, fitted one into the next.
  out.ellipsoid(at(up(0, 0.02f, 0)), torso, Vec3(0.36f, 0.26f, 0.24f) * u, trousers);
  out.ellipsoid(at(up(0, 0.2f, 0)), torso, Vec3(0.34f, 0.32f, 0.22f) * u, top);
  out.ellipsoid(at(up(0, 0.41f + breathe, 0)), torso, Vec3(0.46f, 0.36f, 0.27f) * u, top);
  // A white patch on the back, as the contestants wear.
  out.box(at(up(0, 0.42f, -0.136f)), torso, Vec3(0.15f, 0.12f, 0.012f) * u,
          {0.95f, 0.95f, 0.93f, 1});
  segment(out, at(up(0, 0.55f, 0)), at(up(0, 0.66f, 0.01f)), 0.1f * u, skin);
  // Head and face: the face looks along +z, turned aside by `head_turn`.
  const Vec3 head = up(0, 0.78f, 0.01f);
  const Quat turn = angle_axis(head_turn * kRadToDeg, kUp);
  const Quat skull = torso * turn;
  auto face = [&](float x, float y, float z) { return at(head + tilt * (turn * Vec3(x, y, z))); };
  out.ellipsoid(at(head), skull, Vec3(0.22f, 0.26f, 0.24f) * u, skin);
  out.ellipsoid(face(0, 0.045f, -0.025f), skull, Vec3(0.235f, 0.22f, 0.24f) * u, hair);
  out.sphere(face(-0.105f, 0, 0), 0.06f * u, skin);
  out.sphere(face(0.105f, 0, 0), 0.06f * u, skin);
  const Colour eye{0.08f, 0.07f, 0.07f, 1};
  out.sphere(face(-0.05f, 0.01f, 0.108f), 0.035f * u, eye);
  out.sphere(face(0.05f, 0.01f, 0.108f), 0.035f * u, eye);
  out.sphere(face(0, -0.025f, 0.12f), 0.04f * u, skin * 0.95f);
  out.ellipsoid(face(0, -0.07f, 0.105f), skull, Vec3(0.06f, 0.015f, 0.02f) * u,
                {0.55f, 0.2f, 0.2f, 1});

  // Arms and legs: shoulder, upper segment, elbow or knee, lower segment, hand or shoe.
  // The figure's outline points: where the player's drawn figure lies on the screen.
  std::array<Vec3, 16> outline;
  std::size_t points = 0;
  auto mark = [&](const Vec3& local) {
    if (points < outline.size()) outline[points++] = at(local);
  };
  auto limb = [&](const Vec3& joint, float swing, float bend, float out_angle, float l1, float l2,
                  float d, bool leg) {
    const Vec3 side = Vec3(std::sin(out_angle), 0, 0);
    const Vec3 dir1 = glm::normalize(Vec3(0, -std::cos(swing), std::sin(swing)) + side);
    const float swing2 = leg ? swing - bend : swing + bend;
    const Vec3 dir2 = glm::normalize(Vec3(0, -std::cos(swing2), std::sin(swing2)) + side);
    const Vec3 mid = joint + dir1 * l1;
    const Vec3 end = mid + dir2 * l2;
    const Colour& cloth = leg ? trousers : top;
    out.sphere(at(joint), d * 1.1f * u, cloth);
    segment(out, at(joint), at(mid), d * u, cloth);
    out.sphere(at(mid), d * 0.95f * u, cloth);
    segment(out, at(mid), at(end), d * 0.85f * u, cloth);
    mark(mid);
    if (leg) {
      mark(end + Vec3(0, -0.1f, 0.2f));
      mark(end + Vec3(0, -0.1f, -0.08f));
      const Quat foot = body * angle_axis(-(swing2)*0.3f * kRadToDeg, kRight);
      out.ellipsoid(at(end + Vec3(0, -0.03f, 0.06f)), foot, Vec3(0.12f, 0.09f, 0.27f) * u, shoe);
      out.ellipsoid(at(end + Vec3(0, -0.07f, 0.06f)), foot, Vec3(0.125f, 0.03f, 0.28f) * u, sole);
    } else {
      mark(end + dir2 * 0.1f);
      out.ellipsoid(at(end + dir2 * 0.05f), body, Vec3(0.08f, 0.11f, 0.06f) * u, skin);
    }
  };
  mark(head + Vec3(0, 0.14f, 0));
  mark(up(-0.25f, 0.41f, 0));
  mark(up(0.25f, 0.41f, 0));
  mark(up(0, 0.0f, 0));
  const Vec3 shoulder = up(0, 0.52f, 0);
  limb(shoulder + Vec3(-0.23f, 0, 0), arm_l, elbow, -spread_l, 0.29f, 0.26f, 0.1f, false);
  limb(shoulder + Vec3(0.23f, 0, 0), arm_r, elbow, spread_r, 0.29f, 0.26f, 0.1f, false);
  limb(hips + Vec3(-0.1f, -0.04f, 0), hip_l, knee_l, -0.03f, 0.44f, 0.42f, 0.15f, true);
  limb(hips + Vec3(0.1f, -0.04f, 0), hip_r, knee_r, 0.03f, 0.44f, 0.42f, 0.15f, true);

  if (&o == glancer_.last().player) note_player(outline.data(), points, 0.12f * u, out);

  // A soft shadow under the hips, longer as the body goes down, smaller and fainter while it is
  // in the air.
  const Vec3 middle = at(up(0, 0.1f, 0));
  const float down = std::clamp(-fall / (kPi * 0.5f), 0.0f, 1.0f);
  const float air = std::max(0.0f, lift);
  out.shadow({middle.x, 0.02f, middle.z}, (0.9f + 0.7f * down - air) * u,
             0.45f - std::min(air, 0.3f));
  if (pose == Pose::dying) {
    // The pool spreads from under the chest once the body lies: a few overlapping spreads of
    // their own sizes and paces, darker where it is deep.
    const Vec3 chest = at(up(0, 0.4f, 0));
    for (int k = 0; k < 3; ++k) {
      const float start = 0.7f + 0.5f * static_cast<float>(k);
      const float grow = std::clamp((since - start) / (2.5f + static_cast<float>(k)), 0.0f, 1.0f);
      if (grow <= 0.0f) continue;
      const auto n = look + static_cast<std::uint32_t>(k) * 97u;
      const Vec3 off = yaw * Vec3(0.35f * noise(n), 0, 0.35f * noise(n + 1)) * u;
      const float size = (0.5f + 0.25f * std::abs(noise(n + 2))) * (1.0f - 0.25f * k);
      pool(out, chest + off, (0.3f + 1.5f * size * std::sqrt(grow)) * u, 0.9f);
    }
    const float deep = std::clamp((since - 1.0f) / 3.0f, 0.0f, 1.0f);
    if (deep > 0.0f) {
      const float d = 0.9f * std::sqrt(deep) * u;
      const glm::mat4 m = glm::translate(glm::mat4(1.0f), Vec3(chest.x, 0.035f, chest.z));
      out.add(Shape::disc, glm::scale(m, Vec3(d, 1.0f, d)), {0.22f, 0.0f, 0.01f, 0.7f}, kSoft);
    }
    // The wound: a dark stain on the chest that spreads through the cloth.
    const float stain = std::clamp(since / 0.6f, 0.0f, 1.0f);
    out.ellipsoid(at(up(0, 0.43f, 0.075f)), torso,
                  Vec3(0.16f + 0.12f * stain, 0.12f + 0.14f * stain, 0.13f) * u,
                  {0.32f, 0.01f, 0.02f, 1.0f});
  }
}

void SceneView::robot(GameObject& o, const Animator& a, const Colour& colour, float height,
                      Motion& m, float dt, DrawList& out) {
  // The watcher's animator turns the object itself (root motion); the head leads the body a
  // little while it turns, and the eyes glow red while it watches.
  const std::string_view state = a.current_state_name();
  bool watching = bool_of(a, kRotationId) && !bool_of(a, kIdleId);
  if (contains(state, "watch") || contains(state, "turned") ||
      a.current_state().tag_id == animator_id("Turned"))
    watching = true;
  else if (contains(state, "idle") || contains(state, "back"))
    watching = false;
  const DrawnPose drawn_pose = drawn(o);
  const float heading = heading_degrees(drawn_pose.rotation * kForward);
  // The level says when moving kills: from that very frame the head has whipped round to face
  // the field, before the body's turn has played, so the player sees it look.
  const LevelGlance& glance = glancer_.last();
  const bool level_watch = glance.robot == &o && glance.watching();
  if (!level_watch && !watching && a.current_state_name() == "Idle") {
    m.rest_yaw = heading;
    m.rest_known = true;
  }
  if (level_watch && m.rest_known) {
    watching = true;
    m.head_yaw = delta_angle(heading, m.rest_yaw + 180.0f);
  } else if (dt > 0.0f) {
    const float rate = delta_angle(m.robot_yaw, heading) / dt;  // degrees per second
    m.head_yaw +=
        (std::clamp(rate * 0.08f, -45.0f, 45.0f) - m.head_yaw) * std::min(1.0f, dt * 12.0f);
  }
  m.robot_yaw = heading;
  // A giant doll, well over twice its capsule, so that its face is seen from far down the field.
  const float u = o.lossy_scale().y * height / 3.2f * 2.6f;
  const Vec3 pos = drawn_pose.position;
  const Quat body = drawn_pose.rotation;
  const Quat head = body * angle_axis(m.head_yaw, kUp);
  const Colour dress = colour;
  const Colour shirt{0.98f, 0.86f, 0.25f, 1.0f};
  const Colour skin{0.97f, 0.84f, 0.70f, 1.0f};
  const Colour hair{0.08f, 0.06f, 0.05f, 1.0f};
  const Colour socks{0.96f, 0.96f, 0.92f, 1.0f};
  const Colour shoes{0.12f, 0.1f, 0.1f, 1.0f};
  auto b = [&](const Vec3& local) { return pos + body * (local * u); };
  auto hd = [&](const Vec3& local) { return pos + head * (local * u); };
  // Legs in white socks, dark shoes.
  for (const float x : {-0.24f, 0.24f}) {
    out.sphere(b({x, 0.1f, 0.05f}), 0.3f * u, shoes);
    segment(out, b({x, 0.12f, 0}), b({x, 1.25f, 0}), 0.25f * u, socks);
    out.sphere(b({x, 0.62f, 0}), 0.25f * u, socks);
  }
  // A wide skirt under a fitted bodice, a shirt collar and short sleeves.
  out.cone(b({0, 1.05f, 0}), b({0, 3.1f, 0}), 1.75f * u, dress);
  out.ellipsoid(b({0, 2.3f, 0}), body, Vec3(0.86f, 0.95f, 0.58f) * u, dress);
  out.ellipsoid(b({0, 2.78f, 0}), body, Vec3(0.8f, 0.26f, 0.52f) * u, shirt);
  for (const float side : {-1.0f, 1.0f}) {
    out.sphere(b({side * 0.45f, 2.62f, 0}), 0.36f * u, shirt);
    segment(out, b({side * 0.52f, 2.55f, 0}), b({side * 0.62f, 1.75f, 0.08f}), 0.18f * u, skin);
    out.sphere(b({side * 0.62f, 1.68f, 0.08f}), 0.22f * u, skin);
  }
  segment(out, b({0, 2.8f, 0}), b({0, 3.05f, 0}), 0.26f * u, skin);
  // The head: face toward +z; hair over the back and top, a fringe, two bunches with ties.
  out.sphere(hd({0, 3.45f, 0}), 1.0f * u, skin);
  out.ellipsoid(hd({0, 3.55f, -0.1f}), head, Vec3(1.05f, 1.0f, 0.92f) * u, hair);
  out.ellipsoid(hd({0, 3.86f, 0.22f}), head, Vec3(0.9f, 0.32f, 0.5f) * u, hair);
  for (const float side : {-1.0f, 1.0f}) {
    out.ellipsoid(hd({side * 0.6f, 3.3f, -0.12f}), head * angle_axis(side * 20.0f, kForward),
                  Vec3(0.36f, 0.55f, 0.36f) * u, hair);
    out.sphere(hd({side * 0.5f, 3.55f, -0.1f}), 0.16f * u, dress);
  }
  // The face: big eyes with pupils that glow red while it watches, brows, cheeks and a mouth.
  const Colour white{0.98f, 0.98f, 0.96f, 1.0f};
  const Colour pupil =
      watching ? Colour{1.0f, 0.08f, 0.04f, 1.0f} : Colour{0.12f, 0.1f, 0.1f, 1.0f};
  for (const float side : {-1.0f, 1.0f}) {
    out.ellipsoid(hd({side * 0.19f, 3.5f, 0.42f}), head, Vec3(0.22f, 0.26f, 0.1f) * u, white);
    out.ellipsoid(hd({side * 0.19f, 3.49f, 0.47f}), head, Vec3(0.13f, 0.16f, 0.05f) * u, pupil,
                  watching ? kGlow : glm::vec4(0.0f));
    out.box(hd({side * 0.2f, 3.7f, 0.44f}), head * angle_axis(side * -8.0f, kForward),
            Vec3(0.22f, 0.04f, 0.04f) * u, hair);
    out.ellipsoid(hd({side * 0.3f, 3.28f, 0.38f}), head, Vec3(0.16f, 0.08f, 0.05f) * u,
                  {0.96f, 0.6f, 0.58f, 1.0f});
  }
  out.ellipsoid(hd({0, 3.17f, 0.45f}), head, Vec3(0.16f, 0.05f, 0.05f) * u,
                {0.8f, 0.22f, 0.25f, 1});
  out.shadow({pos.x, 0.02f, pos.z}, 2.6f * u, 0.5f);
}

void SceneView::spray(const GameObject& o, const ParticleEffect& p, DrawList& out) {
  // Drops leave upward and outward, fall under gravity, stretch along their flight, and fade; the
  // ones that reach the ground stay there as splashes that fade with the effect.
  const float t = p.time();
  const float fade = 1.0f - std::clamp((t / std::max(0.01f, p.duration) - 0.6f) / 0.4f, 0.0f, 1.0f);
  const Vec3 origin = drawn(o).position;
  const auto seed = static_cast<std::uint32_t>(key_of(o) * 2654435761u);
  const Colour colour = opaque(p.colour);
  const int count = std::min(p.count * 2, 160);
  for (int i = 0; i < count; ++i) {
    const auto n = seed + static_cast<std::uint32_t>(i) * 5u;
    Vec3 dir{noise(n), 0.9f + 0.6f * std::abs(noise(n + 1)), noise(n + 2)};
    dir = glm::normalize(dir);
    const float speed = p.speed * (0.35f + 0.65f * std::abs(noise(n + 3)));
    const float size = p.size * (0.3f + 0.5f * std::abs(noise(n + 4)));
    const Vec3 v0 = dir * speed;
    // Where it lands: the later root of y(t) = y0 + vy t - g t^2 / 2 = 0.
    constexpr float g = 9.8f;
    const float y0 = std::max(origin.y, 0.0f);
    const float land = (v0.y + std::sqrt(v0.y * v0.y + 2.0f * g * y0)) / g;
    const Colour c{colour.r, colour.g, colour.b, fade};
    if (t < land) {
      const Vec3 v = v0 + Vec3(0, -g * t, 0);
      const Vec3 at = origin + v0 * t + Vec3(0, -0.5f * g * t * t, 0);
      const float vl = glm::length(v);
      const Vec3 stretch(size, size * (1.0f + 0.08f * vl), size);
      out.add(Shape::droplet,
              vl > 1e-3f ? along(at, v / vl, stretch)
                         : glm::scale(glm::translate(glm::mat4(1.0f), at), stretch),
              c);
    } else {
      const Vec3 at = origin + Vec3(v0.x, 0, v0.z) * land;
      glm::mat4 m = glm::translate(glm::mat4(1.0f), Vec3(at.x, 0.03f, at.z));
      out.add(Shape::disc, glm::scale(m, Vec3(size * 3.0f, 1.0f, size * 3.0f)),
              {colour.r * 0.8f, colour.g, colour.b, 0.9f * fade}, kSoft);
    }
  }
}

// The ghost: the best run's player from its own engine, see-through in a pale blue with a
// glowing outline, the time that run had left floating over its head.
void SceneView::ghost(const Ghost& g, double scene_time, double now, float dt, DrawList& out) {
  const GameObject* o = g.figure();
  const Animator* a = g.animator();
  const float opacity = g.opacity(scene_time);
  if (!o || !a || !a->runtime() || opacity <= 0.0f) return;
  const DrawnPose pose = g.drawn(scene_time);
  out.begin_ghost(kGhostTint, kGhostOpacity * opacity);
  figure(*o, *a, kGhostTint, pose, ghost_motion_, now, dt, out);
  out.end_ghost();
  const glm::vec4 clip = out.projection * out.view *
                         glm::vec4(pose.position + Vec3(0, 2.25f * o->lossy_scale().y, 0), 1);
  if (clip.w < 0.5f) return;  // behind the camera, or too close to label
  const float x = (clip.x / clip.w * 0.5f + 0.5f) * screen_.x;
  const float y = (0.5f - clip.y / clip.w * 0.5f) * screen_.y;
  label_.assign("best ").append(CountdownText(g.time_left()).view()).append(" left");
  const float size = std::clamp(260.0f / clip.w, 14.0f, 30.0f) * scale_;
  out.text(label_, x, y - size, size, {kGhostTint.r, kGhostTint.g, kGhostTint.b, 0.9f * opacity},
           Align::centre);
}

}  // namespace rl
