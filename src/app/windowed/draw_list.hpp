#pragma once
// What one rendered frame draws, as plain data: the camera, lit primitives (boxes, spheres,
// cylinders, flat quads) as instances per shape, and the screen-space overlay (rectangles and
// text). The scene view fills it from the engine each frame; the GL renderer draws it in one
// instanced call per shape and a few overlay batches. Its vectors keep their capacity from frame
// to frame, so a steady frame allocates nothing.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "platform/math.hpp"

namespace rl {

using Colour = glm::vec4;  // linear RGBA, 0..1

enum class Shape : std::uint8_t { box, sphere, cylinder, quad, count };
inline constexpr int kShapeCount = static_cast<int>(Shape::count);

// A shape's unit model: box and quad span -0.5..0.5 (the quad lies in x-z facing +y); the sphere
// has diameter 1; the cylinder has diameter 1 and height 1 along y, centred.
struct Instance {
  glm::mat4 model{1.0f};
  Colour colour{1.0f};
};

enum class Align : std::uint8_t { left, centre, right };

struct OverlayRect {
  float x = 0, y = 0, w = 0, h = 0;  // pixels, from the top left
  Colour colour{1.0f};
  float radius = 0;  // pixels of rounded corners (drawn as a soft border)
};

struct OverlayText {
  std::string text;
  float x = 0, y = 0;  // pixels: the anchor point (top of the line; left/centre/right by align)
  float size = 16;     // pixels of line height
  Colour colour{1.0f};
  Align align = Align::left;
};

// Overlay items in drawing order: a rect or a text, by index into their vectors.
struct OverlayItem {
  bool is_text = false;
  std::uint32_t index = 0;
};

class DrawList {
 public:
  void clear();

  // --- camera ---
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  Vec3 camera_position{0.0f};
  Colour clear_colour{0.52f, 0.70f, 0.88f, 1.0f};
  Vec3 light_direction{-0.35f, -0.85f, 0.4f};  // the way light travels
  float fog_near = 150.0f, fog_far = 600.0f;   // metres
  int width = 1, height = 1;                   // pixels of the frame

  // --- world ---
  void add(Shape shape, const glm::mat4& model, const Colour& colour);
  void box(const Vec3& centre, const Quat& rotation, const Vec3& size, const Colour& colour);
  void sphere(const Vec3& centre, float diameter, const Colour& colour);
  // A limb from a to b: a cylinder with round ends.
  void capsule(const Vec3& a, const Vec3& b, float diameter, const Colour& colour);
  const std::vector<Instance>& instances(Shape s) const {
    return instances_[static_cast<std::size_t>(s)];
  }
  std::size_t instance_count() const;

  // --- overlay ---
  void rect(float x, float y, float w, float h, const Colour& colour, float radius = 0);
  void text(std::string_view text, float x, float y, float size, const Colour& colour,
            Align align = Align::left);
  const std::vector<OverlayItem>& overlay() const { return overlay_; }
  const OverlayRect& rect_at(std::uint32_t i) const { return rects_[i]; }
  const OverlayText& text_at(std::uint32_t i) const { return texts_[i]; }

  // Draw calls the GL renderer makes for this list: one per shape in use, one per run of overlay
  // items sharing a texture (plain rectangles share one; each text has its own).
  int draw_calls() const;

 private:
  std::array<std::vector<Instance>, kShapeCount> instances_;
  std::vector<OverlayRect> rects_;
  std::vector<OverlayText> texts_;  // strings kept: reassigned in place each frame
  std::size_t text_count_ = 0;
  std::vector<OverlayItem> overlay_;
};

}  // namespace rl
