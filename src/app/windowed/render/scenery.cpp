/*
 * Turns a SceneLook and the extent of a field into draw-list entries, keeping no state between
 * frames. apply_look fills the frame-wide values, and draw_scenery adds the shapes: ground, hills,
 * fence, then props in rows down both sides. Variation in size, shade and place comes from hashed,
 * a fixed function of an index and a salt, so the same look and field give the same scene in the
 * next frame; time moves just the flags. Heights count from the field's top at y = 0.
 */
#include "app/windowed/render/scenery.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "app/windowed/render/view_helpers.hpp"
#include "platform/render/scene_look.hpp"

namespace rl {

using namespace view_helpers;

namespace {

constexpr Colour kTrunk{0.40f, 0.27f, 0.16f, 1.0f};
constexpr Colour kPole{0.25f, 0.26f, 0.28f, 1.0f};
constexpr Colour kWhite{0.92f, 0.92f, 0.9f, 1.0f};

Colour mix(const Colour& a, const Colour& b, float t) {
  return a + (b - a) * t;
}

// Different salts let one prop's size, shade and place vary separately. 7919 and 104729 are
// distinct primes, so with these small salts two different pairs cannot collide while i stays
// below 104729. The sum must also fit an int: the largest i used here is 24786, a spectator, which
// gives about 197 million.
float hashed(int i, int salt) {
  return noise(static_cast<std::uint32_t>(i * 7919 + salt * 104729));  // -1..1
}

void tree(DrawList& out, const Vec3& at, const Colour& leaves, int i) {
  // Runs from 0.75 to 1.25. It multiplies heights as well as widths, so the trunk, centred at half
  // its height, keeps its foot on the ground.
  const float s = 1.0f + 0.25f * hashed(i, 1);
  out.add(Shape::cylinder,
          glm::scale(glm::translate(glm::mat4(1.0f), at + Vec3(0, 1.3f * s, 0)),
                     Vec3(0.35f * s, 2.6f * s, 0.35f * s)),
          kTrunk);
  const Colour shade = leaves * (0.85f + 0.15f * hashed(i, 2));
  out.sphere(at + Vec3(0, 3.4f * s, 0), 3.0f * s, {shade.r, shade.g, shade.b, 1});
  out.sphere(at + Vec3(0.5f * s, 4.5f * s, 0.3f * s), 2.0f * s,
             {shade.r * 1.1f, shade.g * 1.1f, shade.b * 1.1f, 1});
  out.shadow(at + Vec3(0.4f, 0.02f, 0.3f), 3.6f * s, 0.35f);
}

void pine(DrawList& out, const Vec3& at, const Colour& leaves, int i) {
  const float s = 1.0f + 0.3f * hashed(i, 3);
  out.add(Shape::cylinder,
          glm::scale(glm::translate(glm::mat4(1.0f), at + Vec3(0, 0.8f * s, 0)),
                     Vec3(0.3f * s, 1.6f * s, 0.3f * s)),
          kTrunk);
  const Colour dark = leaves * 0.8f;
  out.cone(at + Vec3(0, 1.2f * s, 0), at + Vec3(0, 4.6f * s, 0), 2.8f * s,
           {dark.r, dark.g, dark.b, 1});
  // Starts at 3.2 s, below the lower cone's tip at 4.6 s, so the two overlap. It takes the alpha
  // of `leaves` as it is, so the caller must pass an opaque colour.
  out.cone(at + Vec3(0, 3.2f * s, 0), at + Vec3(0, 6.4f * s, 0), 2.0f * s, leaves);
  out.shadow(at + Vec3(0, 0.02f, 0), 3.0f * s, 0.35f);
}

void lamp(DrawList& out, const Vec3& at, float side, const Colour& light) {
  out.add(
      Shape::cylinder,
      glm::scale(glm::translate(glm::mat4(1.0f), at + Vec3(0, 3.0f, 0)), Vec3(0.16f, 6.0f, 0.16f)),
      kPole);
  // side is -1 or +1, so -side points back at the field. The pool of light ends up 0.7 + 1.5 = 2.2
  // from the pole.
  const Vec3 arm = at + Vec3(-side * 0.7f, 6.0f, 0);
  out.box(at + Vec3(-side * 0.35f, 6.0f, 0), identity_rotation(), Vec3(0.8f, 0.1f, 0.1f), kPole);
  out.box(arm + Vec3(0, 0.05f, 0), identity_rotation(), Vec3(0.6f, 0.15f, 0.4f), kPole);
  out.ellipsoid(arm - Vec3(0, 0.08f, 0), identity_rotation(), Vec3(0.5f, 0.14f, 0.34f), light,
                {static_cast<float>(Surface::glow), 0, 0, 0});
  // The pool of light it throws on the grass.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), Vec3(arm.x - side * 1.5f, 0.025f, arm.z));
  out.add(Shape::disc, glm::scale(m, Vec3(7.0f, 1.0f, 7.0f)), {light.r, light.g, light.b, 0.22f},
          {static_cast<float>(Surface::soft_disc), 0, 0, 0});
}

void flag(DrawList& out, const Vec3& at, const Colour& colour, int i, double now) {
  out.add(
      Shape::cylinder,
      glm::scale(glm::translate(glm::mat4(1.0f), at + Vec3(0, 2.6f, 0)), Vec3(0.1f, 5.2f, 0.1f)),
      kWhite);
  out.sphere(at + Vec3(0, 5.25f, 0), 0.18f, {0.9f, 0.75f, 0.2f, 1});
  // In degrees: 12 either way, with a full swing about every 2.9 s. Adding i shifts the phase, so
  // neighbouring flags do not move in step.
  const float sway = 12.0f * std::sin(static_cast<float>(now) * 2.2f + static_cast<float>(i));
  const Quat turn = angle_axis(sway, kUp);
  // draw_scenery passes even numbers for side -1 and odd ones for +1, so one side flies the colour
  // and the other white.
  const Colour cloth = (i % 2 == 0) ? colour : kWhite;
  // The offset is half the cloth's length of 1.6 and turns with it, which keeps the inner edge at
  // the pole.
  out.box(at + Vec3(0, 4.6f, 0) + turn * Vec3(0, 0, 0.8f), turn, Vec3(0.04f, 1.0f, 1.6f), cloth);
  out.shadow(at + Vec3(0, 0.02f, 0), 0.8f, 0.3f);
}

void stand(DrawList& out, const Vec3& at, float side, float length, const Colour& colour, int i) {
  // Three steps rising away from the field, with spectators on them.
  for (int row = 0; row < 3; ++row) {
    const float h = 0.7f * static_cast<float>(row + 1);
    // The steps are 0.7, 1.4 and 2.1 high and centred at half of that, so they stand on the
    // ground. Their centres lie 1.0, 2.4 and 3.8 outwards, one step width of 1.4 apart, so they
    // meet without a gap.
    const Vec3 c = at + Vec3(side * (1.0f + 1.4f * static_cast<float>(row)), h * 0.5f, 0);
    const Colour step = mix(colour, kWhite, 0.25f * static_cast<float>(row));
    out.box(c, identity_rotation(), Vec3(1.4f, h, length * 0.96f), step);
    constexpr Colour kShirts[] = {{0.85f, 0.2f, 0.2f, 1},  {0.95f, 0.8f, 0.2f, 1},
                                  {0.2f, 0.45f, 0.85f, 1}, {0.95f, 0.95f, 0.95f, 1},
                                  {0.25f, 0.7f, 0.35f, 1}, {0.6f, 0.3f, 0.7f, 1}};
    constexpr int kSeats = 4;
    for (int k = 0; k < kSeats; ++k) {
      // No two seats share a number: k stays below 7, and row * 7 + k reaches at most 17, below
      // 31.
      const int n = i * 31 + row * 7 + k;
      if (hashed(n, 5) < -0.3f) continue;  // an empty seat
      // Gives -0.375, -0.125, 0.125 and 0.375. With a length of 8 the seats sit at 2.7 and 0.9
      // either side of the middle, before the jitter.
      const float z = (static_cast<float>(k) + 0.5f) / kSeats - 0.5f;
      const Vec3 seat = c + Vec3(0, h * 0.5f, z * length * 0.9f + 0.3f * hashed(n, 6));
      out.box(seat + Vec3(0, 0.3f, 0), identity_rotation(), Vec3(0.45f, 0.6f, 0.35f),
              kShirts[static_cast<std::size_t>(std::abs(n)) % 6]);
      out.sphere(seat + Vec3(0, 0.8f, 0), 0.32f, {0.9f, 0.72f, 0.58f, 1});
    }
  }
}

}  // namespace

void apply_look(const SceneLook* look, DrawList& out) {
  const SceneLook defaults;
  const SceneLook& l = look ? *look : defaults;
  out.clear_colour = opaque(l.sky_horizon);
  out.sky_top = opaque(l.sky_top);
  // The fourth component carries the sun_disc flag, not an opacity.
  out.sun_colour = {l.sun_colour.x, l.sun_colour.y, l.sun_colour.z, l.sun_disc ? 1.0f : 0.0f};
  out.ambient_top = opaque(l.ambient_top);
  out.ambient_bottom = opaque(l.ambient_bottom);
  out.clouds = std::clamp(l.clouds, 0.0f, 1.0f);
  out.light_direction = l.sun_direction;
  out.fog_near = l.fog_near;
  // Keeps the fog range at least 1 long, even when a look puts its far end at or before the near
  // one.
  out.fog_far = std::max(l.fog_far, l.fog_near + 1.0f);
}

glm::vec4 field_surface(const SceneLook& look, const FieldExtent& field) {
  return {static_cast<float>(Surface::field), std::max(look.field_bands, 0.5f),
          std::max(field.half_width - 0.6f, 0.0f), std::max(look.field_cross_lines, 0.0f)};
}

void draw_scenery(const SceneLook& look, const FieldExtent& field, double now, DrawList& out) {
  const float cx = field.centre_x, mid = (field.z_min + field.z_max) * 0.5f;
  // The ground to the horizon, a little under the field's top.
  glm::mat4 ground = glm::translate(glm::mat4(1.0f), Vec3(cx, -0.04f, mid));
  out.add(Shape::quad, glm::scale(ground, Vec3(6000.0f, 1.0f, 6000.0f)), opaque(look.ground_colour),
          {static_cast<float>(Surface::ground), 7.0f, 0, 0});
  // A scene with no floor of its own (the menu) gets a field to look at.
  if (!field.known) {
    // A centre at -0.5 and a height of 1 put the top at y = 0, clear of the ground at -0.04, so
    // the two do not flicker through each other.
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), Vec3(cx, -0.5f, mid));
    out.add(Shape::box,
            glm::scale(m, Vec3(2.0f * field.half_width, 1.0f, field.z_max - field.z_min)),
            opaque(look.field_colour), field_surface(look, field));
  }
  // Hills far off, hazed by the distance.
  const Colour hill = opaque(look.ground_colour) * 0.85f;
  for (int i = 0; i < 14; ++i) {
    const float a = static_cast<float>(i) / 14.0f * 2.0f * kPi + 0.4f * hashed(i, 9);
    const float r = 520.0f + 80.0f * hashed(i, 10);
    const Vec3 at{cx + std::sin(a) * r, -6.0f, mid + std::cos(a) * r};
    // Turning by the hill's own bearing points its 160 axis at the middle of the field, so the
    // broad side faces the play.
    out.ellipsoid(at, angle_axis(a * kRadToDeg, kUp),
                  Vec3(260.0f + 90.0f * hashed(i, 11), 70.0f + 30.0f * hashed(i, 12), 160.0f),
                  {hill.r, hill.g * (0.95f + 0.1f * hashed(i, 13)), hill.b, 1});
  }

  const Colour colour = opaque(look.prop_colour);
  const float length = field.z_max - field.z_min;
  // A low white fence along both sides of the field: two rails on posts.
  const int posts = std::min(static_cast<int>(length / 2.5f) + 1, 800);
  for (const float side : {-1.0f, 1.0f}) {
    const float x = cx + side * (field.half_width + 0.6f);
    for (const float y : {0.22f, 0.48f})
      out.box({x, y, mid}, identity_rotation(), {0.06f, 0.07f, length}, kWhite);
    // A field 280 long gets 113 posts, the last right at z_max. Past the cap of 800 the posts stop
    // 1997.5 along, while the rails still run the full length.
    for (int i = 0; i < posts; ++i)
      out.box({x, 0.3f, field.z_min + 2.5f * static_cast<float>(i)}, identity_rotation(),
              {0.1f, 0.6f, 0.1f}, mix(colour, kWhite, 0.5f));
  }
  if (look.props == SceneProps::none) return;
  // The minimum of 2 keeps a zero or negative spacing out of the division below.
  const float spacing = std::max(look.prop_spacing, 2.0f);
  const int rows = std::min(static_cast<int>(length / spacing) + 1, 400);
  for (int i = 0; i < rows; ++i) {
    for (const float side : {-1.0f, 1.0f}) {
      const int n = i * 2 + (side > 0 ? 1 : 0);
      const float z = field.z_min + (static_cast<float>(i) + 0.5f) * spacing;
      const float x = cx + side * (field.half_width + 4.0f);
      // Adding 1 makes the sideways shift 0 to 3, so a prop moves away from the field and not onto
      // the fence. Along z, neighbours stay at least 0.4 of the spacing apart.
      const Vec3 at{x + side * 1.5f * (hashed(n, 7) + 1.0f), 0.0f,
                    z + 0.3f * spacing * hashed(n, 8)};
      switch (look.props) {
        case SceneProps::trees:
          tree(out, at, colour, n);
          break;
        case SceneProps::pines:
          pine(out, at, colour, n);
          break;
        case SceneProps::lamps:
          lamp(out, {x, 0.0f, z}, side, {1.0f, 0.86f, 0.55f, 1.0f});
          if (i % 2 == 0) tree(out, {x + side * 5.0f, 0.0f, z + spacing * 0.5f}, colour * 0.6f, n);
          break;
        case SceneProps::flags:
          flag(out, {x - side * 2.0f, 0.0f, z}, colour, n, now);
          if (i % 3 == 0) tree(out, {x + side * 5.0f, 0.0f, z}, {0.25f, 0.5f, 0.22f, 1.0f}, n);
          break;
        case SceneProps::stands:
          // Moved 2.5 inwards, the first step begins 1.8 outside the field's edge, beyond the
          // fence at 0.6.
          stand(out, {x - side * 2.5f, 0.0f, z}, side, spacing, colour, n);
          break;
        case SceneProps::none:
          break;
      }
    }
  }
}

}  // namespace rl
