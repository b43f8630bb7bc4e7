/*
 * Turns the live scene into one frame's draw list. build() first fixes what the rest of the frame
 * reads (pose blend, step fraction, screen size, scale, level glance, HUD layout), then runs the
 * camera, the world and the overlay layers from back to front. Animated objects are drawn as
 * jointed figures or as the giant doll, other renderers as plain shapes. What must last between
 * frames, such as a walk's phase or the doll's resting direction, sits in motion_, keyed by
 * object. The layouts depend on the screen size alone, so the same rectangles can be worked out
 * again outside drawing.
 */
#include "app/windowed/scene_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>

#include "app/windowed/finish_arch.hpp"
#include "app/windowed/text_cache.hpp"
#include "app/windowed/touch_layout.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/animation/animator.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/camera/camera_placement.hpp"
#include "platform/engine.hpp"
#include "platform/render/particle_effect.hpp"
#include "platform/render/pose_blend.hpp"
#include "platform/render/renderer.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_button.hpp"

namespace rl {

namespace {

constexpr float kPi = 3.14159265f;
constexpr Colour kGrey{0.6f, 0.6f, 0.6f, 1.0f};

Colour opaque(const Vec3& c) {
  return {c.x, c.y, c.z, 1.0f};
}

// Holds the index in the high half and the generation in the low half, so an object that takes
// over a freed index does not inherit the old one's motion.
std::uint64_t key_of(const GameObject& o) {
  const Handle h = o.handle();
  return (static_cast<std::uint64_t>(h.index) << 32) | h.generation;
}

// The needle must be in lower case, since only the haystack's characters are lowered.
bool contains(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < needle.size() && match; ++k)
      match = std::tolower(static_cast<unsigned char>(haystack[i + k])) == needle[k];
    if (match) return true;
  }
  return false;
}

// False for an animator without a runtime, which lets bool_of() use the runtime without a check of
// its own.
bool has_bool(const Animator& a, std::string_view name) {
  const AnimatorRuntime* r = a.runtime();
  return r && r->has_parameter(animator_id(name));
}
bool bool_of(const Animator& a, std::string_view name) {
  return has_bool(a, name) && a.runtime()->get_bool(animator_id(name));
}

enum class Pose { stand, run, air, dying, victory };

// Tests run from most to least telling, so the Death bool wins over a jump state's name, and the
// Run bool matters only when no earlier test matched.
Pose pose_of(const Animator& a) {
  const std::string_view s = a.current_state_name();
  if (contains(s, "death") || contains(s, "die") || contains(s, "dying") || contains(s, "dead") ||
      bool_of(a, "Death"))
    return Pose::dying;
  if (contains(s, "win") || contains(s, "victory") || contains(s, "dance")) return Pose::victory;
  if (contains(s, "air") || contains(s, "jump") || contains(s, "fall")) return Pose::air;
  if (contains(s, "run") || contains(s, "locomotion") || contains(s, "walk") || bool_of(a, "Run"))
    return Pose::run;
  return Pose::stand;
}

// A point hashed into [-1, 1].
float noise(std::uint32_t n) {
  // The same n gives the same value each time, which the particles rely on to keep their paths
  // from frame to frame. Unsigned overflow wraps, so large n are fine.
  n = (n << 13) ^ n;
  n = n * (n * n * 15731u + 789221u) + 1376312589u;
  return 1.0f - static_cast<float>(n & 0x7fffffffu) / 1073741824.0f;
}

}  // namespace

// Scales a 1280x720 design by the tighter axis, so the buttons keep their proportions on any
// screen shape. At 1920x1080 s is 1.5: Resume spans x 735..1185 and y 507..603, Quit y 642..738.
PauseLayout PauseLayout::for_screen(const Vec2& screen) {
  const float s = std::min(screen.x / 1280.0f, screen.y / 720.0f);
  const Vec2 c = screen * 0.5f;
  const Vec2 half{150.0f * s, 32.0f * s};
  PauseLayout l;
  l.resume_min = c + Vec2{0, 10 * s} - half;
  l.resume_max = c + Vec2{0, 10 * s} + half;
  l.quit_min = c + Vec2{0, 100 * s} - half;
  l.quit_max = c + Vec2{0, 100 * s} + half;
  return l;
}

// Measured from the top right corner, so the button stays there on wide screens: x 1575..1884 and
// y 36..126 at 1920x1080.
AdvertLayout AdvertLayout::for_screen(const Vec2& screen) {
  const float s = std::min(screen.x / 1280.0f, screen.y / 720.0f);
  AdvertLayout l;
  l.close_min = {screen.x - 230.0f * s, 24.0f * s};
  l.close_max = {screen.x - 24.0f * s, 84.0f * s};
  return l;
}

// A new entry starts at the object's drawn position, so its first frame measures no movement
// instead of a leap from the origin. The frame stamp is what keeps the entry from being dropped at
// the end of build().
SceneView::Motion& SceneView::motion_of(const GameObject& o) {
  auto [it, fresh] = motion_.try_emplace(key_of(o));
  if (fresh) it->second.last = drawn(o).position;
  it->second.seen_frame = frame_;
  return it->second;
}

// Lists buttons by object, then by component, the same walk in which ui() numbers them against
// state.focus; changing one order means changing the other. The pointers are borrowed from the
// scene's components, so they must not outlive them.
void SceneView::clickable_buttons(Engine& engine, std::vector<UiButton*>& out) {
  out.clear();
  if (!engine.scene()) return;
  for (const auto& o : engine.scene()->objects()) {
    if (!o->active_in_hierarchy()) continue;
    for (const auto& c : o->components()) {
      if (auto* b = dynamic_cast<UiButton*>(c.get()); b && b->clickable()) out.push_back(b);
    }
  }
}

// The pose between fixed steps when a blend system exists, otherwise the object's own. It reads
// blend_ and fraction_, which build() refreshes before anything is drawn.
DrawnPose SceneView::drawn(const GameObject& o) const {
  return blend_ ? blend_->drawn(o, fraction_) : DrawnPose{o.position(), o.rotation()};
}

void SceneView::build(Engine& engine, const ViewState& state, int width, int height,
                      DrawList& out) {
  // Must come before world(), since motion_of() stamps entries with this number.
  ++frame_;
  blend_ = engine.system<PoseBlend>();
  fraction_ = engine.fixed_step_fraction();
  out.clear();
  // A window reported as 0 high would otherwise divide by zero in the camera's aspect ratio.
  out.width = std::max(1, width);
  out.height = std::max(1, height);
  screen_ = {static_cast<float>(out.width), static_cast<float>(out.height)};
  scale_ = std::min(screen_.x / kUiCanvas.x, screen_.y / kUiCanvas.y);
  // Read before the camera and the world, because both later take glancer_.last(). The HUD layout
  // is likewise needed by the camera before the HUD itself is built.
  const LevelGlance& glance = glancer_.read(engine);
  hud_layout_ = HudLayout::for_screen(screen_);
  // The world comes first, then the overlay from back to front: scene UI, HUD, touch controls,
  // adverts, pause panel. A video advert thus covers the HUD, and the pause panel covers the
  // advert.
  camera(engine, out);
  world(engine, out);
  ui(engine, state, out);
  hud_.build(glance, hud_layout_, screen_, engine.time(), out);
  // The touch controls go while they can do nothing: caught, under a panel or an advert.
  const AdvertService* ads = engine.system<AdvertService>();
  const bool advert = ads && !ads->video_placement().empty();
  touch_shown_ =
      state.touch_controls && !state.paused && !advert && !glance.caught && !glance.game_over;
  // Never true while the stick and jump button are hidden.
  attack_shown_ = touch_shown_ && glance.can_attack;
  if (touch_shown_) touch_controls(state, attack_shown_, out);
  adverts(engine, out);
  if (state.paused) pause(state, out);
  if (state.muted)
    out.text("muted (M)", screen_.x - 16 * scale_, screen_.y - 40 * scale_, 22 * scale_,
             {1, 1, 1, 0.8f}, Align::right);
  // Forget the motion of objects that are gone (every few seconds; rarely allocates).
  if (frame_ % 300 == 0) {
    // At frame 600 an entry last seen at 539 goes and one seen at 540 stays, so an object hidden
    // for a moment keeps its motion.
    std::erase_if(motion_, [&](const auto& kv) { return frame_ - kv.second.seen_frame > 60; });
  }
}

void SceneView::camera(Engine& engine, DrawList& out) {
  CameraPose pose;
  if (auto* placement = engine.system<CameraPlacement>()) pose = placement->pose();
  // Without a valid placement a fixed view from behind and above the origin is used, and no
  // blending offset is applied.
  if (!pose.valid) {
    pose.position = {0.0f, 9.0f, -16.0f};
    pose.look_at = {0.0f, 0.0f, 12.0f};
  } else if (blend_) {
    // The camera moves with what it follows and aims at, as those are drawn.
    if (const GameObject* f = pose.follow.get())
      pose.position += blend_->drawn_position(*f, fraction_) - f->position();
    if (const GameObject* a = pose.aim.get())
      pose.look_at += blend_->drawn_position(*a, fraction_) - a->position();
  }
  // The presentation has the last word on the pose, and drawn_camera_ keeps what was really used
  // after its changes.
  pose =
      presentation_.frame(pose, glancer_.last(), hud_layout_, screen_, engine.frame_delta_time());
  drawn_camera_ = pose;
  Vec3 forward = pose.look_at - pose.position;
  // A zero vector cannot be normalised, so a camera placed on its own target looks along z.
  if (glm::length(forward) < 1e-4f) forward = kForward;
  // Within about 8 degrees of vertical, kUp is nearly parallel to the view direction and lookAt's
  // cross product would break down, so the up vector switches to z.
  const Vec3 up = std::abs(glm::normalize(forward).y) > 0.99f ? kForward : kUp;
  // The world is left-handed (x right, y up, z forward), and so are the view and projection.
  out.view = glm::lookAtLH(pose.position, pose.position + forward, up);
  // The NO variant gives the -1..1 depth range that OpenGL clips to by default.
  out.projection =
      glm::perspectiveLH_NO(glm::radians(std::clamp(pose.field_of_view, 10.0f, 120.0f)),
                            screen_.x / screen_.y, 0.3f, 800.0f);
  out.camera_position = pose.position;
}

void SceneView::world(Engine& engine, DrawList& out) {
  if (!engine.scene()) return;
  const double now = engine.time();
  const float dt = engine.frame_delta_time();
  // Holds the capsules that a figure or doll stands in for, so that the component loop below can
  // pass over them.
  bodies_.clear();
  for (const auto& holder : engine.scene()->objects()) {
    GameObject& o = *holder;
    if (!o.active_in_hierarchy() || o.destroy_pending()) continue;
    if (o.compare_tag("LigneRed")) add_finish_arch(o, out);
    const Animator* animator = nullptr;
    const Renderer* body = nullptr;
    // Keeps the first enabled capsule it meets. The object is searched before its children, so its
    // own capsule wins over a child's.
    auto find_body = [&body](const GameObject& holder) {
      for (const auto& c : holder.components()) {
        if (auto* r = dynamic_cast<const Renderer*>(c.get());
            r && r->active_and_enabled() && r->shape == RenderShape::capsule && !body)
          body = r;
      }
    };
    for (const auto& c : o.components()) {
      // With several enabled animators the last one is used.
      if (auto* a = dynamic_cast<const Animator*>(c.get()); a && a->active_and_enabled())
        animator = a;
    }
    if (animator) {
      // The figure's capsule (on the object or a direct child) gives its colour and height, and
      // the figure is drawn in its place.
      find_body(o);
      for (const GameObject* child : o.children())
        if (child->active_in_hierarchy()) find_body(*child);
      if (body) bodies_.push_back(body);
    }
    if (animator && animator->runtime()) {
      const Colour colour = body && body->shared_material()
                                ? opaque(body->shared_material()->colour)
                                : Colour{0.15f, 0.55f, 0.45f, 1.0f};
      Motion& m = motion_of(o);
      // Having a "Rotation" parameter, whatever its value, is what marks the doll; any other
      // animated object is drawn as a person. Both calls need the runtime checked above, as they
      // read parameters through it.
      if (has_bool(*animator, "Rotation"))
        robot(o, *animator, colour, body ? body->size.y : 3.2f, m, dt, out);
      else
        figure(o, *animator, colour, m, now, dt, out);
    }
    for (const auto& c : o.components()) {
      if (!c->active_and_enabled()) continue;
      if (auto* r = dynamic_cast<const Renderer*>(c.get())) {
        if (std::find(bodies_.begin(), bodies_.end(), r) != bodies_.end()) continue;
        const Colour colour = r->shared_material() ? opaque(r->shared_material()->colour) : kGrey;
        const DrawnPose at = drawn(o);
        // Scale is applied first, then rotation, then translation, so the sizes below are in the
        // object's own axes.
        glm::mat4 model =
            glm::translate(glm::mat4(1.0f), at.position) * glm::mat4_cast(at.rotation);
        model = glm::scale(model, o.lossy_scale());
        switch (r->shape) {
          case RenderShape::box: {
            // Markings laid flat on the floor (the finish line) get a little thickness above it,
            // so they never flicker into the floor's top face far away.
            Vec3 size = r->size;
            // The lift keeps the underside where it was: a marking 0.02 thick moves up by 0.02 and
            // becomes 0.06 thick, so it spans -0.01..0.05 instead of -0.01..0.01.
            if (size.y < 0.05f) {
              model = glm::translate(model, Vec3(0.0f, 0.03f - size.y * 0.5f, 0.0f));
              size.y = 0.06f;
            }
            out.add(Shape::box, glm::scale(model, size), colour);
            break;
          }
          case RenderShape::sphere:
            out.add(Shape::sphere, glm::scale(model, Vec3(r->size.x)), colour);
            break;
          case RenderShape::plane:
            out.add(Shape::quad, glm::scale(model, Vec3(r->size.x, 1.0f, r->size.z)), colour);
            break;
          case RenderShape::capsule: {
            // The end points are the centres of the round caps, so the diameter comes off the
            // height: 2 high and 1 wide gives ends at -0.5 and 0.5. Raising h to at least d keeps
            // the length from going negative; a squat capsule becomes a ball.
            const float d = r->size.x, h = std::max(r->size.y, d);
            const Vec3 a = Vec3(model * glm::vec4(0, -(h - d) * 0.5f, 0, 1));
            const Vec3 b = Vec3(model * glm::vec4(0, (h - d) * 0.5f, 0, 1));
            // The end points already carry the object's scale through the model matrix, but the
            // thickness does not, so it is scaled here, by x alone.
            out.capsule(a, b, d * o.lossy_scale().x, colour);
            break;
          }
        }
      } else if (auto* p = dynamic_cast<const ParticleEffect*>(c.get())) {
        // Skips an effect that has not begun. One that was stopped part way has a time above zero
        // and is still drawn until its duration is over.
        if (!p->is_playing() && p->time() <= 0.0f) continue;
        if (p->time() > p->duration) continue;
        const float t = p->time();
        const float life = 1.0f - t / std::max(0.01f, p->duration);
        const Vec3 origin = drawn(o).position;
        // Particles are not stored: each one's place is worked out again from this seed and the
        // effect's time. The seed must therefore stay the same for the whole effect, and taking it
        // from the object's key makes two bursts differ.
        const auto seed = static_cast<std::uint32_t>(key_of(o) * 2654435761u);
        const Colour colour = opaque(p->colour);
        for (int i = 0; i < std::min(p->count, 256); ++i) {
          const auto n = seed + static_cast<std::uint32_t>(i) * 3u;
          // The upward part is at least 0.6, so the vector is never zero when normalised and the
          // burst always goes up.
          Vec3 dir{noise(n), 0.6f + 0.4f * std::abs(noise(n + 1)), noise(n + 2)};
          dir = glm::normalize(dir) * (0.5f + 0.5f * std::abs(noise(n + 7)));
          // Straight flight plus a fall of half of 9.8 times t squared: after 0.5 s a particle is
          // 1.225 lower than without gravity.
          Vec3 at = origin + dir * p->speed * t + Vec3(0.0f, -4.9f * t * t, 0.0f);
          at.y = std::max(at.y, 0.02f);
          // Shrinks from full size at the start to half size at the end.
          out.box(at, identity_rotation(), Vec3(p->size * (0.5f + 0.5f * life)), colour);
        }
      }
    }
  }
}

// Draws a person from capsules and spheres in three stages: measured movement gives a smoothed
// speed and a step phase, the pose turns those into joint angles, and the angles place the limbs.
// The animator only selects the pose and may supply the fall curve.
void SceneView::figure(GameObject& o, const Animator& a, const Colour& colour, Motion& m,
                       double now, float dt, DrawList& out) {
  const DrawnPose drawn_pose = drawn(o);
  const Vec3 pos = drawn_pose.position;
  if (dt > 0.0f) {
    // Only movement across the floor counts, so jumping or falling does not speed up the legs.
    const Vec3 d = pos - m.last;
    const float speed = std::sqrt(d.x * d.x + d.z * d.z) / dt;
    // Closes part of the gap each frame, 16% at a dt of 0.016. The factor stops at 1 so that a
    // long frame cannot overshoot, and speeds are capped at 20 so that a teleport does not set the
    // legs spinning.
    m.speed += (std::min(speed, 20.0f) - m.speed) * std::min(1.0f, dt * 10.0f);
  }
  m.last = pos;
  const Pose pose = pose_of(a);
  // Only dying and victory are told apart here; the others share the empty name, so going from run
  // to air does not restart the timer.
  const char* pose_name = pose == Pose::dying ? "dying" : pose == Pose::victory ? "victory" : "";
  if (m.state != pose_name) {
    m.state = pose_name;
    m.state_since = now;
  }
  const float since = static_cast<float>(now - m.state_since);
  float run = pose == Pose::run ? std::clamp(m.speed / 3.0f, 0.0f, 1.0f) : 0.0f;
  // A figure that is moved while its animator says stand still takes steps instead of sliding.
  if (pose == Pose::stand && m.speed > 0.5f) run = std::clamp(m.speed / 3.0f, 0.0f, 1.0f);
  // The phase grows with distance, not time, so steps keep pace with the ground: a full cycle
  // takes about 2.4 units (2 pi / 2.6) at any speed.
  m.phase += m.speed * dt * 2.6f;
  const float s = std::sin(m.phase);

  // Joint angles: swing forward (+) about the figure's x axis; knees bend back, elbows forward.
  float hip_l = 0.7f * run * s, hip_r = -0.7f * run * s;
  // Each knee bends only in the half of the cycle when its own leg is swung back, and stays
  // straight while the leg is forward.
  float knee_l = 1.1f * run * std::max(0.0f, -s), knee_r = 1.1f * run * std::max(0.0f, s);
  // Each arm swings against the leg on its own side.
  float arm_l = -0.6f * run * s, arm_r = 0.6f * run * s;
  float elbow = 0.3f + 1.1f * run;
  float spread = 0.12f;  // arms out from the body (radians)
  float lean = 0.25f * run, fall = 0.0f, lift = 0.06f * run * std::abs(s);
  if (pose == Pose::air) {
    hip_l = 0.9f, hip_r = 0.5f, knee_l = 1.4f, knee_r = 1.0f;
    arm_l = arm_r = 2.4f, elbow = 0.4f, lean = 0.1f;
  } else if (pose == Pose::dying) {
    // A "Fall" curve (0 standing .. 1 lying) drives the fall when the animator has one.
    const bool curve = a.runtime()->has_parameter(animator_id("Fall"));
    // A curve drives the fall directly; without one it takes 0.9 s from the moment the pose began.
    const float k = curve ? std::clamp(a.runtime()->get_float(animator_id("Fall")), 0.0f, 1.0f)
                          : std::clamp(since / 0.9f, 0.0f, 1.0f);
    // Squaring makes the timed fall start slowly and speed up: after 0.45 s k is 0.5 and the body
    // has tipped 22.5 of its 90 degrees.
    fall = -kPi * 0.5f * (curve ? k : k * k);  // backwards onto the floor
    arm_l = arm_r = 1.6f * k;
    spread = 0.12f + 0.9f * k;
    hip_l = 0.15f * k, hip_r = -0.1f * k, knee_l = knee_r = 0.2f * k, elbow = 0.2f;
    lean = 0.0f, lift = 0.0f;
  } else if (pose == Pose::victory) {
    // Driven by the scene's clock and not by the figure's own timer, so all winners wave and hop
    // in step.
    const float wave = std::sin(static_cast<float>(now) * 7.0f);
    arm_l = 2.8f + 0.2f * wave, arm_r = 2.8f - 0.2f * wave;
    spread = 0.35f, elbow = 0.2f;
    lift = 0.15f * std::abs(std::sin(static_cast<float>(now) * 4.0f));
  }

  const float h = 1.8f * o.lossy_scale().y;
  // The joint positions below are written for a figure 1.8 tall, and u scales them to the object.
  const float u = h / 1.8f;
  const Quat yaw = drawn_pose.rotation;
  // Lying down: turn the whole figure about its feet.
  const Quat body = yaw * angle_axis(fall * kRadToDeg, kRight);
  // From figure space, with its origin at the feet, to the world. The lift is added outside the
  // rotation, so it always points straight up.
  auto at = [&](const Vec3& local) { return pos + Vec3(0, lift, 0) + body * (local * u); };
  // Leaning turns only what is above the hips, so the legs stay under the body.
  const Quat torso_tilt = angle_axis(lean * kRadToDeg, kRight);
  const Vec3 hips{0, 0.95f, 0};
  const Vec3 neck = hips + torso_tilt * Vec3(0, 0.52f, 0);
  const Colour skin{0.93f, 0.76f, 0.62f, 1.0f};
  // Darkening by 0.6 would also cut the alpha, so 0.4 is added back to keep it at 1.
  const Colour trousers = colour * 0.6f + Colour(0, 0, 0, 0.4f);
  out.capsule(at(hips + Vec3(0, 0.05f, 0)), at(neck - Vec3(0, 0.04f, 0)), 0.36f * u, colour);
  out.sphere(at(neck + torso_tilt * Vec3(0, 0.2f, 0)), 0.3f * u, skin);
  // Draws a two-part limb hanging from a joint: a swing of 0 points straight down and a positive
  // one towards +z. out_angle pushes both parts sideways, negative to the left.
  auto limb = [&](const Vec3& joint, float swing, float bend, float out_angle, float l1, float l2,
                  float d, const Colour& c, bool leg) {
    const Vec3 side = Vec3(std::sin(out_angle), 0, 0);
    const Vec3 dir1 = glm::normalize(Vec3(0, -std::cos(swing), std::sin(swing)) + side);
    // The bend is taken off for a leg and added for an arm. A leg swung back to -0.7 with its knee
    // at 1.1 has its shin at -1.8, folded up behind.
    const float swing2 = leg ? swing - bend : swing + bend;
    const Vec3 dir2 = glm::normalize(Vec3(0, -std::cos(swing2), std::sin(swing2)) + side);
    const Vec3 mid = joint + dir1 * l1;
    const Vec3 end = mid + dir2 * l2;
    out.capsule(at(joint), at(mid), d * u, c);
    out.capsule(at(mid), at(end), d * 0.9f * u, leg ? trousers : skin);
    if (leg) out.sphere(at(end + Vec3(0, 0.0f, 0.05f)), 0.14f * u, {0.15f, 0.15f, 0.15f, 1.0f});
  };
  const Vec3 shoulder = neck - torso_tilt * Vec3(0, 0.06f, 0);
  limb(shoulder + Vec3(-0.22f, 0, 0), arm_l, elbow, -spread, 0.3f, 0.28f, 0.12f, colour, false);
  limb(shoulder + Vec3(0.22f, 0, 0), arm_r, elbow, spread, 0.3f, 0.28f, 0.12f, colour, false);
  limb(hips + Vec3(-0.11f, 0, 0), hip_l, knee_l, -0.04f, 0.46f, 0.44f, 0.17f, trousers, true);
  limb(hips + Vec3(0.11f, 0, 0), hip_r, knee_r, 0.04f, 0.46f, 0.44f, 0.17f, trousers, true);
  // A soft shadow under standing figures.
  if (pose != Pose::dying) {
    // The disc lies at a fixed height just above y = 0 and ignores the figure's own height, so it
    // stays on the floor during a jump.
    glm::mat4 shadow = glm::translate(glm::mat4(1.0f), Vec3(pos.x, 0.01f, pos.z));
    out.add(Shape::cylinder, glm::scale(shadow, Vec3(0.7f * u, 0.01f, 0.7f * u)),
            {0.2f, 0.25f, 0.2f, 1.0f});
  }
}

// Draws the doll in body space and head space, both about the object's origin. Most of the work is
// finding whether it watches and how far the head is turned from the body, which needs yaw values
// kept in m from earlier frames.
void SceneView::robot(GameObject& o, const Animator& a, const Colour& colour, float height,
                      Motion& m, float dt, DrawList& out) {
  // The watcher's animator turns the object itself (root motion); the head leads the body a
  // little while it turns, and the eyes glow red while it watches.
  const std::string_view state = a.current_state_name();
  // The bools give a first guess; a telling state name or tag then overrides it either way.
  bool watching = bool_of(a, "Rotation") && !bool_of(a, "Idle");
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
  // The resting direction is learnt only in the plain Idle state, when neither the level nor the
  // animator has it watching, so a half-finished turn is never taken for rest.
  if (!level_watch && !watching && a.current_state_name() == "Idle") {
    m.rest_yaw = heading;
    m.rest_known = true;
  }
  if (level_watch && m.rest_known) {
    watching = true;
    // The head aims at a fixed direction, opposite to rest, so its angle shrinks as the body
    // catches up: with rest at 0 and the body at 120 it is 60, and at 180 it is 0. It is set at
    // once, without smoothing.
    m.head_yaw = delta_angle(heading, m.rest_yaw + 180.0f);
  } else if (dt > 0.0f) {
    // The lead follows the turning speed: 180 degrees a second aims the head 14.4 degrees ahead,
    // and 45 is the most.
    const float rate = delta_angle(m.robot_yaw, heading) / dt;  // degrees per second
    m.head_yaw +=
        (std::clamp(rate * 0.08f, -45.0f, 45.0f) - m.head_yaw) * std::min(1.0f, dt * 12.0f);
  }
  // Stored in both cases, so that the next rate covers one frame even after a spell of watching.
  m.robot_yaw = heading;
  // A giant doll: two and a half times its capsule, so it is seen from the far end of the field.
  const float u = o.lossy_scale().y * height / 3.2f * 2.5f;
  const Vec3 pos = drawn_pose.position;
  const Quat body = drawn_pose.rotation;
  // head_yaw is relative to the body, so the body's turn is already included.
  const Quat head = body * angle_axis(m.head_yaw, kUp);
  const Colour dress = colour;
  const Colour skin{0.95f, 0.82f, 0.66f, 1.0f};
  const Colour hair{0.1f, 0.08f, 0.06f, 1.0f};
  const Colour socks{0.95f, 0.95f, 0.9f, 1.0f};
  auto b = [&](const Vec3& local) { return pos + body * (local * u); };
  auto hd = [&](const Vec3& local) { return pos + head * (local * u); };
  out.capsule(b({-0.25f, 0.1f, 0}), b({-0.25f, 1.2f, 0}), 0.26f * u, socks);
  out.capsule(b({0.25f, 0.1f, 0}), b({0.25f, 1.2f, 0}), 0.26f * u, socks);
  out.box(b({0, 1.9f, 0}), body, Vec3(1.1f, 1.5f, 0.7f) * u, dress);
  out.box(b({0, 2.75f, 0}), body, Vec3(0.9f, 0.3f, 0.55f) * u, {0.98f, 0.9f, 0.2f, 1.0f});
  out.capsule(b({-0.62f, 2.6f, 0}), b({-0.7f, 1.6f, 0.05f}), 0.22f * u, skin);
  out.capsule(b({0.62f, 2.6f, 0}), b({0.7f, 1.6f, 0.05f}), 0.22f * u, skin);
  out.sphere(hd({0, 3.35f, 0}), 0.95f * u, skin);
  out.sphere(hd({0, 3.5f, -0.08f}), 0.98f * u, hair);  // hair at the back and on top
  out.sphere(hd({-0.35f, 3.2f, -0.05f}), 0.42f * u, hair);
  out.sphere(hd({0.35f, 3.2f, -0.05f}), 0.42f * u, hair);
  // The face: eyes that glow red while it watches.
  const Colour eye = watching ? Colour{1.0f, 0.1f, 0.05f, 1.0f} : Colour{0.1f, 0.1f, 0.1f, 1.0f};
  out.sphere(hd({-0.17f, 3.42f, 0.42f}), 0.14f * u, eye);
  out.sphere(hd({0.17f, 3.42f, 0.42f}), 0.14f * u, eye);
  out.sphere(hd({0, 3.12f, 0.44f}), 0.1f * u, {0.8f, 0.3f, 0.3f, 1.0f});
}

void SceneView::button(const Vec2& min, const Vec2& max, std::string_view label, float font,
                       const Colour& colour, bool focused, DrawList& out) {
  const Vec2 size = max - min;
  const float r = std::min(size.y * 0.3f, 18.0f * scale_);
  if (focused) {
    const float g = 5.0f * scale_;
    // The focus ring is a larger rectangle laid beneath the button. Its corner radius grows by the
    // same margin, so the ring is equally wide round the corners.
    out.rect(min.x - g, min.y - g, size.x + 2 * g, size.y + 2 * g, {1.0f, 0.85f, 0.2f, 1.0f},
             r + g);
  }
  out.rect(min.x, min.y + 4 * scale_, size.x, size.y, {0, 0, 0, 0.35f * colour.a}, r);
  out.rect(min.x, min.y, size.x, size.y, colour, r);
  // Weighs the channels by how bright they look and picks dark ink on light buttons: the grey Skip
  // button comes to 0.9 and gets dark text, the green Resume to about 0.51 and gets white.
  const float lum = 0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b;
  const Colour ink = lum > 0.6f ? Colour{0.1f, 0.1f, 0.12f, colour.a} : Colour{1, 1, 1, colour.a};
  const float px = font;
  out.text(label, (min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f - px * 0.58f, px, ink,
           Align::centre);
}

void SceneView::ui(Engine& engine, const ViewState& state, DrawList& out) {
  if (!engine.scene()) return;
  // Counts clickable buttons in scene order; this number is what state.focus refers to.
  int clickable = 0;
  for (const auto& holder : engine.scene()->objects()) {
    GameObject& o = *holder;
    if (!o.active_in_hierarchy()) continue;
    for (const auto& c : o.components()) {
      auto* e = dynamic_cast<const UiElement*>(c.get());
      if (!e || !e->visible()) continue;
      const UiRect r = e->layout.rect(screen_);
      const Colour colour{e->colour.x, e->colour.y, e->colour.z, e->alpha};
      if (dynamic_cast<const Image*>(e)) {
        // An image the size of the whole canvas is a backdrop: it fills any screen shape.
        if (e->layout.size.x >= kUiCanvas.x && e->layout.size.y >= kUiCanvas.y)
          out.rect(0, 0, screen_.x, screen_.y, colour);
        else
          out.rect(r.min.x, r.min.y, r.max.x - r.min.x, r.max.y - r.min.y, colour);
      } else if (auto* t = dynamic_cast<const Text*>(e)) {
        const float px = t->font_size * scale_;
        // A dark outline keeps text readable over the field and over the red tint.
        const float cx = (r.min.x + r.max.x) * 0.5f, cy = (r.min.y + r.max.y) * 0.5f - px * 0.58f;
        out.text(t->text(), cx + 2 * scale_, cy + 2 * scale_, px, {0, 0, 0, 0.55f * colour.a},
                 Align::centre);
        out.text(t->text(), cx, cy, px, colour, Align::centre);
      } else if (auto* b = dynamic_cast<const UiButton*>(e)) {
        // Compared before counting, so the first clickable button is number 0. A button that
        // cannot be clicked takes no number and never shows the ring.
        const bool focused = b->clickable() && clickable == state.focus;
        if (b->clickable()) ++clickable;
        Colour c = colour;
        // Fades a disabled button towards grey while its alpha stays as it was, since 0.6 and 0.4
        // of it add up to the whole.
        if (!b->interactable) c = c * 0.6f + Colour(0.2f, 0.2f, 0.2f, 0.4f * c.a);
        button(r.min, r.max, b->label, b->font_size * scale_, c, focused, out);
      }
    }
  }
}

void SceneView::adverts(Engine& engine, DrawList& out) {
  const AdvertService* ads = engine.system<AdvertService>();
  if (!ads) return;
  const float s = scale_;
  if (ads->banner_visible()) {
    const float w = 468.0f * s, h = 60.0f * s;
    // Starts at bottom centre; each case changes only the coordinate that differs.
    float x = (screen_.x - w) * 0.5f, y = screen_.y - h;
    switch (ads->banner_position()) {
      case BannerPosition::top_left:
        x = 0, y = 0;
        break;
      case BannerPosition::top_center:
        y = 0;
        break;
      case BannerPosition::top_right:
        x = screen_.x - w, y = 0;
        break;
      case BannerPosition::bottom_left:
        x = 0;
        break;
      case BannerPosition::bottom_right:
        x = screen_.x - w;
        break;
      case BannerPosition::center:
        y = (screen_.y - h) * 0.5f;
        break;
      case BannerPosition::bottom_center:
        break;
    }
    out.rect(x, y, w, h, {0.12f, 0.12f, 0.16f, 0.92f});
    out.rect(x + 3 * s, y + 3 * s, 64 * s, h - 6 * s, {0.95f, 0.75f, 0.1f, 1.0f}, 6 * s);
    out.text("AD", x + 35 * s, y + h * 0.5f - 13 * s, 22 * s, {0.1f, 0.1f, 0.1f, 1}, Align::centre);
    // label_ is a member so that its storage can be reused from frame to frame.
    label_.assign("Test banner  -  ");
    label_ += ads->banner_placement();
    out.text(label_, x + 80 * s, y + h * 0.5f - 12 * s, 22 * s, {1, 1, 1, 1});
  }
  const std::string& video = ads->video_placement();
  if (!video.empty()) {
    out.rect(0, 0, screen_.x, screen_.y, {0.05f, 0.05f, 0.08f, 1.0f});
    const float t = ads->video_progress();
    // A moving test card so the "video" visibly plays.
    for (int i = 0; i < 7; ++i) {
      const Colour bars[7] = {{0.8f, 0.8f, 0.8f, 1}, {0.8f, 0.8f, 0.1f, 1}, {0.1f, 0.8f, 0.8f, 1},
                              {0.1f, 0.8f, 0.1f, 1}, {0.8f, 0.1f, 0.8f, 1}, {0.8f, 0.1f, 0.1f, 1},
                              {0.1f, 0.1f, 0.8f, 1}};
      const float w = screen_.x / 7.0f;
      // One pixel wider than its share, so that rounding leaves no gap between bars.
      out.rect(w * static_cast<float>(i), screen_.y * 0.25f, w + 1, screen_.y * 0.4f, bars[i]);
    }
    out.rect(0, screen_.y * 0.65f, screen_.x * t, 10 * s, {1.0f, 0.8f, 0.1f, 1.0f});
    out.text("Test video advert", screen_.x * 0.5f, screen_.y * 0.08f, 48 * s, {1, 1, 1, 1},
             Align::centre);
    label_.assign(video);
    // The time left is rounded up: 30 s at a progress of 0.25 leaves 22.5 and shows 23, and 0
    // appears only at the end.
    const float seconds = ads->settings().video_seconds * (1.0f - t);
    char countdown[64];
    std::snprintf(countdown, sizeof countdown, "  -  ends in %d s",
                  static_cast<int>(std::ceil(std::max(0.0f, seconds))));
    label_ += countdown;
    out.text(label_, screen_.x * 0.5f, screen_.y * 0.72f, 30 * s, {0.9f, 0.9f, 0.9f, 1},
             Align::centre);
    // Takes the rectangle from AdvertLayout instead of placing it here, so the drawn button
    // matches any hit test that uses the same layout.
    const AdvertLayout l = AdvertLayout::for_screen(screen_);
    button(l.close_min, l.close_max, "Skip  X", 28 * s, {0.9f, 0.9f, 0.9f, 0.95f}, false, out);
  }
}

void SceneView::touch_controls(const ViewState& state, bool attack, DrawList& out) {
  const TouchLayout l = TouchLayout::for_screen(screen_);
  // While held, the stick is drawn where the state puts it; otherwise base and knob both rest at
  // the home position.
  const Vec2 base = state.stick_held ? state.stick_base : l.stick_home;
  const Vec2 knob = state.stick_held ? state.stick_knob : l.stick_home;
  const float r = l.stick_radius, k = r * 0.45f;
  // A square whose corner radius is half its side comes out as a circle; the knob and the round
  // buttons use the same trick.
  out.rect(base.x - r, base.y - r, 2 * r, 2 * r, {1, 1, 1, state.stick_held ? 0.25f : 0.14f}, r);
  out.rect(knob.x - k, knob.y - k, 2 * k, 2 * k, {1, 1, 1, state.stick_held ? 0.7f : 0.4f}, k);
  auto round_button = [&](const Vec2& c, float radius, bool held, std::string_view label) {
    out.rect(c.x - radius, c.y - radius, 2 * radius, 2 * radius, {1, 1, 1, held ? 0.6f : 0.25f},
             radius);
    out.text(label, c.x, c.y - radius * 0.32f, radius * 0.55f, {1, 1, 1, 0.9f}, Align::centre);
  };
  round_button(l.jump, l.jump_radius, state.jump_held, "Jump");
  if (attack) round_button(l.attack, l.attack_radius, state.attack_held, "Hit");
}

void SceneView::pause(const ViewState& state, DrawList& out) {
  const float s = scale_;
  out.rect(0, 0, screen_.x, screen_.y, {0.0f, 0.0f, 0.0f, 0.6f});
  out.text("Paused", screen_.x * 0.5f, screen_.y * 0.5f - 140 * s, 64 * s, {1, 1, 1, 1},
           Align::centre);
  const PauseLayout l = PauseLayout::for_screen(screen_);
  // Focus 0 is Resume and 1 is Quit; with any other value neither has the ring.
  button(l.resume_min, l.resume_max, "Resume", 32 * s, {0.2f, 0.7f, 0.35f, 1.0f},
         state.pause_focus == 0, out);
  button(l.quit_min, l.quit_max, "Quit", 32 * s, {0.75f, 0.2f, 0.2f, 1.0f}, state.pause_focus == 1,
         out);
}

}  // namespace rl
