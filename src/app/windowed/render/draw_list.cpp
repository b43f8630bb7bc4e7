/*
 * Turns drawing requests into per-shape instance lists and an ordered overlay. The solid helpers
 * build a model matrix and all end in add, which alone decides whether an instance goes to the
 * world or to the ghost, so the ghost state applies to them without their knowing. Overlay calls
 * store their data in one vector and its index in another, which preserves the order across
 * rectangles and texts. clear starts the next frame but leaves the camera and light fields as they
 * were.
 */
#include "app/windowed/render/draw_list.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rl {

glm::mat4 along(const Vec3& centre, const Vec3& dir, const Vec3& size) {
  // The turn from up onto dir about up x dir: I + K + K^2 / (1 + dir.y), K the cross-product
  // matrix of (dir.z, 0, -dir.x). Below the horizon 1 / (1 + y) is taken as (1 - y) / (x^2 + z^2),
  // which keeps its digits as dir nears straight down.
  const float x = dir.x, y = dir.y, z = dir.z;
  const float across = x * x + z * z;
  float h;
  // dir must have unit length, since both forms of h agree only when x^2 + z^2 = 1 - y^2. For
  // (0.6, -0.8, 0) the second gives 1.8 / 0.36 = 5, the same as 1 / 0.2.
  if (y >= 0.0f) {
    h = 1.0f / (1.0f + y);
  } else if (across > 1e-12f) {
    h = (1.0f - y) / across;
  } else {
    // Straight down, the axis of the turn vanishes and h would divide by almost zero, so the
    // general rotation takes over.
    glm::mat4 m =
        glm::translate(glm::mat4(1.0f), centre) * glm::mat4_cast(from_to_rotation(kUp, dir));
    return glm::scale(m, size);
  }
  glm::mat4 m(1.0f);
  m[0] = glm::vec4(Vec3(1.0f - h * x * x, -x, -h * x * z) * size.x, 0.0f);
  m[1] = glm::vec4(dir * size.y, 0.0f);
  m[2] = glm::vec4(Vec3(-h * x * z, -z, 1.0f - h * z * z) * size.z, 0.0f);
  m[3] = glm::vec4(centre, 1.0f);
  return m;
}

void DrawList::clear() {
  for (auto& v : instances_) v.clear();
  for (auto& v : ghost_instances_) v.clear();
  // Ends a ghost section left open, so it can't carry over into the next frame.
  ghost_ = false;
  rects_.clear();
  // Only the count is reset: texts_ keeps its entries, and their strings' storage is used again by
  // text().
  text_count_ = 0;
  overlay_.clear();
}

void DrawList::add(Shape shape, const glm::mat4& model, const Colour& colour,
                   const glm::vec4& params) {
  const auto s = static_cast<std::size_t>(shape);
  if (!ghost_) {
    // Three routes: outside a ghost section the instance is stored as given; inside it, blended
    // shapes stay in the world list with their alpha scaled (0.5 at opacity 0.4 becomes 0.2), and
    // opaque shapes move to the ghost list.
    instances_[s].push_back({model, colour, params});
  } else if (s >= static_cast<std::size_t>(kFirstBlendedShape)) {
    instances_[s].push_back(
        {model, {colour.r, colour.g, colour.b, colour.a * ghost_opacity_}, params});
  } else {
    // The result is 65% tint and 35% own colour. The opacity replaces the colour's alpha, and the
    // caller's params give way to the ghost surface.
    const Colour c = glm::mix(colour, ghost_tint_, 0.65f);
    ghost_instances_[s].push_back(
        {model, {c.r, c.g, c.b, ghost_opacity_}, {static_cast<float>(Surface::ghost), 0, 0, 0}});
  }
}

void DrawList::begin_ghost(const Colour& tint, float opacity) {
  ghost_ = true;
  ghost_tint_ = tint;
  ghost_opacity_ = opacity;
}

void DrawList::ellipsoid(const Vec3& centre, const Quat& rotation, const Vec3& size,
                         const Colour& colour, const glm::vec4& params) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), centre) * glm::mat4_cast(rotation);
  add(Shape::sphere, glm::scale(m, size), colour, params);
}

void DrawList::cone(const Vec3& base, const Vec3& tip, float diameter, const Colour& colour) {
  const Vec3 d = tip - base;
  const float length = glm::length(d);
  // Avoids dividing by a length near zero, which would leave no direction to turn onto.
  if (length < 1e-5f) return;
  add(Shape::cone, along((base + tip) * 0.5f, d / length, Vec3(diameter, length, diameter)),
      colour);
}

void DrawList::shadow(const Vec3& centre, float diameter, float darkness) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), centre);
  add(Shape::disc, glm::scale(m, Vec3(diameter, 1.0f, diameter)), {0.0f, 0.0f, 0.0f, darkness},
      {static_cast<float>(Surface::soft_disc), 0, 0, 0});
}

void DrawList::box(const Vec3& centre, const Quat& rotation, const Vec3& size,
                   const Colour& colour) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), centre) * glm::mat4_cast(rotation);
  add(Shape::box, glm::scale(m, size), colour);
}

void DrawList::sphere(const Vec3& centre, float diameter, const Colour& colour) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), centre);
  add(Shape::sphere, glm::scale(m, Vec3(diameter)), colour);
}

void DrawList::capsule(const Vec3& a, const Vec3& b, float diameter, const Colour& colour) {
  const Vec3 d = b - a;
  const float length = glm::length(d);
  // The end spheres are added before the length check, so a limb of no length still shows as a
  // ball.
  sphere(a, diameter, colour);
  sphere(b, diameter, colour);
  if (length < 1e-5f) return;
  add(Shape::cylinder, along((a + b) * 0.5f, d / length, Vec3(diameter, length, diameter)), colour);
}

std::size_t DrawList::instance_count() const {
  std::size_t n = 0;
  for (const auto& v : instances_) n += v.size();
  for (const auto& v : ghost_instances_) n += v.size();
  return n;
}

int DrawList::draw_calls() const {
  int calls = 1;  // the sky
  for (const auto& v : instances_) calls += v.empty() ? 0 : 1;
  for (const auto& v : ghost_instances_) calls += v.empty() ? 0 : 2;
  bool previous_rect = false;
  for (std::size_t i = 0; i < overlay_.size(); ++i) {
    const bool rect = !overlay_[i].is_text;
    // A rectangle is free only straight after another: rect, rect, text, rect costs three calls.
    if (i == 0 || !rect || !previous_rect) ++calls;
    previous_rect = rect;
  }
  return calls;
}

void DrawList::rect(float x, float y, float w, float h, const Colour& colour, float radius,
                    float angle) {
  overlay_.push_back({false, static_cast<std::uint32_t>(rects_.size())});
  rects_.push_back({x, y, w, h, colour, radius, angle});
}

void DrawList::text(std::string_view text, float x, float y, float size, const Colour& colour,
                    Align align) {
  if (text.empty()) return;
  // Grows only when this frame has more texts than any since the list was made. Growing may move
  // the entries, so references from text_at don't outlast it.
  if (text_count_ == texts_.size()) texts_.emplace_back();
  OverlayText& t = texts_[text_count_];
  t.text.assign(text);
  t.x = x;
  t.y = y;
  t.size = size;
  t.colour = colour;
  t.align = align;
  overlay_.push_back({true, static_cast<std::uint32_t>(text_count_)});
  ++text_count_;
}

}  // namespace rl
