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

// The opaque shapes first; `disc` and `droplet` are drawn after them, blended by their colour's
// alpha, without writing depth (soft shadows, blood pools, spray).
enum class Shape : std::uint8_t { box, sphere, cylinder, cone, quad, disc, droplet, count };
inline constexpr int kShapeCount = static_cast<int>(Shape::count);
inline constexpr int kFirstBlendedShape = static_cast<int>(Shape::disc);

// How an instance's surface is shaded (Instance::params.x), with its parameters in y, z, w.
enum class Surface : std::uint8_t {
  plain = 0,
  field = 1,      // mown grass: bands y units wide along z, side lines z units from x = 0
                  // (0: none), a faint cross line every w units (0: none)
  ground = 2,     // rough ground beyond the field: patches of y units
  soft_disc = 3,  // a disc fading to nothing at its rim (shadows, pools); quad and disc shapes
  glow = 4,       // unlit: its own colour whatever the light (eyes, lamps)
  ghost = 5,      // see-through, brighter and more opaque toward its outline (the ghost figure)
};

// A shape's unit model: box and quad span -0.5..0.5 (the quad and the disc lie in x-z facing +y);
// the sphere and the droplet have diameter 1; the cylinder and the cone have diameter 1 and
// height 1 along y, centred (the cone's tip up).
struct Instance {
  glm::mat4 model{1.0f};
  Colour colour{1.0f};
  glm::vec4 params{0.0f};  // Surface and its parameters
};

// The model matrix of a unit shape standing along y (cylinder, cone, droplet), centred at `centre`,
// its y axis turned onto the unit direction `dir` by the shortest turn, then scaled by `size`
// along its own axes. Built straight from the direction, with no angle or quaternion on the way.
glm::mat4 along(const Vec3& centre, const Vec3& dir, const Vec3& size);

enum class Align : std::uint8_t { left, centre, right };

struct OverlayRect {
  float x = 0, y = 0, w = 0, h = 0;  // pixels, from the top left
  Colour colour{1.0f};
  float radius = 0;  // pixels of rounded corners (drawn as a soft border)
  float angle = 0;   // radians turned clockwise about its centre (a square at pi/4: a diamond)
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
  Colour clear_colour{0.52f, 0.70f, 0.88f, 1.0f};   // the sky at the horizon, and the fog
  Colour sky_top{0.25f, 0.45f, 0.80f, 1.0f};        // the sky straight up
  Colour sun_colour{1.0f, 0.96f, 0.88f, 1.0f};      // light from the sun (rgb), its disc (a > 0)
  Colour ambient_top{0.42f, 0.46f, 0.52f, 1.0f};    // light from the sky onto upward faces
  Colour ambient_bottom{0.22f, 0.22f, 0.2f, 1.0f};  // bounced light onto downward faces
  float clouds = 0.4f;                              // 0 clear .. 1 overcast
  Vec3 light_direction{-0.35f, -0.85f, 0.4f};       // the way light travels
  float fog_near = 150.0f, fog_far = 600.0f;        // metres
  int width = 1, height = 1;                        // pixels of the frame

  // --- world ---
  void add(Shape shape, const glm::mat4& model, const Colour& colour,
           const glm::vec4& params = glm::vec4(0.0f));
  void box(const Vec3& centre, const Quat& rotation, const Vec3& size, const Colour& colour);
  void sphere(const Vec3& centre, float diameter, const Colour& colour);
  // A sphere scaled to `size` (diameters along its own axes), turned by `rotation`.
  void ellipsoid(const Vec3& centre, const Quat& rotation, const Vec3& size, const Colour& colour,
                 const glm::vec4& params = glm::vec4(0.0f));
  // A cone from its base centre `base` to its tip.
  void cone(const Vec3& base, const Vec3& tip, float diameter, const Colour& colour);
  // A soft round shadow (or pool) of `diameter` lying on the ground at `centre`.
  void shadow(const Vec3& centre, float diameter, float darkness);
  // A limb from a to b: a cylinder with round ends.
  void capsule(const Vec3& a, const Vec3& b, float diameter, const Colour& colour);
  const std::vector<Instance>& instances(Shape s) const {
    return instances_[static_cast<std::size_t>(s)];
  }
  std::size_t instance_count() const;

  // --- the ghost ---
  // Between begin_ghost() and end_ghost(), the opaque shapes added go to the ghost's own instances
  // instead, in `tint` (mixed into their colours) at `opacity`, shaded as Surface::ghost. The
  // renderer draws them after the opaque world and the sky: their depth first, then their colour
  // blended where they are in front, so only the ghost's front surface shows, with no inner
  // overlaps. Blended shapes (its shadow) stay where they go, fainter by the opacity.
  void begin_ghost(const Colour& tint, float opacity);
  void end_ghost() { ghost_ = false; }
  const std::vector<Instance>& ghost_instances(Shape s) const {
    return ghost_instances_[static_cast<std::size_t>(s)];
  }

  // --- overlay ---
  void rect(float x, float y, float w, float h, const Colour& colour, float radius = 0,
            float angle = 0);
  void text(std::string_view text, float x, float y, float size, const Colour& colour,
            Align align = Align::left);
  const std::vector<OverlayItem>& overlay() const { return overlay_; }
  const OverlayRect& rect_at(std::uint32_t i) const { return rects_[i]; }
  const OverlayText& text_at(std::uint32_t i) const { return texts_[i]; }

  // Draw calls the GL renderer makes for this list: the sky, one per shape in use (two per shape
  // of the ghost), one per run of overlay items sharing a texture (plain rectangles share one;
  // each text has its own).
  int draw_calls() const;

 private:
  std::array<std::vector<Instance>, kShapeCount> instances_;
  std::array<std::vector<Instance>, kShapeCount> ghost_instances_;
  bool ghost_ = false;
  Colour ghost_tint_{1.0f};
  float ghost_opacity_ = 1.0f;
  std::vector<OverlayRect> rects_;
  std::vector<OverlayText> texts_;  // strings kept: reassigned in place each frame
  std::size_t text_count_ = 0;
  std::vector<OverlayItem> overlay_;
};

}  // namespace rl
