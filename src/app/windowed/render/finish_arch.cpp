/*
 * Turns the finish line object into coloured boxes: the line's width is measured first, and posts,
 * band and white strip are then placed from it along the line's own right axis. Nothing is stored,
 * so the arch follows the line whenever it is added again.
 */
#include "app/windowed/render/finish_arch.hpp"

#include <algorithm>

#include "platform/game_object.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/render/renderer.hpp"

namespace rl {

// The larger of collider and renderer wins; with neither the width stays 0, and add_finish_arch
// then draws nothing.
float finish_line_width(const GameObject& line) {
  float width = 0.0f;
  if (const auto* box = line.get_component<BoxCollider>()) width = box->size.x;
  if (const auto* r = line.get_component<Renderer>()) width = std::max(width, r->size.x);
  return width * line.lossy_scale().x;
}

void add_finish_arch(const GameObject& line, DrawList& out) {
  const float width = finish_line_width(line);
  if (width <= 0.0f) return;
  const Quat rotation = line.rotation();
  const Vec3 base = line.position();
  const Vec3 right = rotation * kRight;
  const Colour red{0.92f, 0.05f, 0.05f, 1.0f};
  const Colour white{0.97f, 0.97f, 0.97f, 1.0f};
  constexpr float kPost = kFinishPost;
  constexpr int kStripes = 7;
  // Seven stripes fill 14.5 units, about 2.07 each, so the posts end level with the band's top
  // edge.
  constexpr float kStripe = (kFinishBandBottom + 2.0f) / kStripes;
  for (const float side : {-1.0f, 1.0f}) {
    const Vec3 foot = base + right * (side * (width * 0.5f + kPost * 0.5f));
    for (int i = 0; i < kStripes; ++i)
      out.box(foot + Vec3(0, kStripe * (static_cast<float>(i) + 0.5f), 0), rotation,
              Vec3(kPost, kStripe, kPost), i % 2 ? white : red);
  }
  // The band: red with a white strip along its middle.
  const Vec3 band = base + Vec3(0, kFinishBandBottom + 1.0f, 0);
  out.box(band, rotation, Vec3(width + 2 * kPost, 2.0f, 0.5f), red);
  // Shifted 0.3 back, the strip spans 0.25 to 0.35 from the band's middle and so lies on its face.
  out.box(band - rotation * kForward * 0.3f, rotation, Vec3(width, 0.5f, 0.1f), white);
}

}  // namespace rl
