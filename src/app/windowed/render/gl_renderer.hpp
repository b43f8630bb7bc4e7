#pragma once
// Draws a DrawList with OpenGL: each primitive shape as one mesh drawn instanced (one draw call a
// shape), the sky behind them (one triangle over the screen), the blended shapes, then the
// overlay as one vertex stream cut into a batch per texture change. Shaders are written once in
// the common subset of GLSL 3.30 core and GLSL ES 3.00; the version line is chosen when they are
// compiled, so the same source runs on desktops and phones.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/windowed/render/draw_list.hpp"

namespace rl {

class TextCache;

struct RenderStats {
  int draw_calls = 0;
  std::size_t instances = 0;
  std::size_t overlay_quads = 0;
};

class GlRenderer {
 public:
  // Needs a current context. Throws std::runtime_error with the compiler's log on a bad shader.
  GlRenderer(bool gles, TextCache& text);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Makes every GL resource again (shaders, meshes, buffers, the overlay's textures and the text
  // cache's glyph textures) after the context lost them: a browser's context restored after
  // `webglcontextlost`, or the new context SDL reports with SDL_RENDER_DEVICE_RESET. Needs the
  // context current. Throws as the constructor does.
  void rebuild();

  void draw(const DrawList& list);
  const RenderStats& stats() const { return stats_; }

  // The frame just drawn (before the swap), RGBA rows top first.
  void read_pixels(int width, int height, std::vector<std::uint8_t>& rgba) const;
  // Writes the frame just drawn to a PNG; false (and nothing written), with `error` saying why
  // ("cannot write FILE: No space left on device"), when it cannot.
  bool save_png(const std::string& file, int width, int height, std::string& error) const;

  // The version line and precision header the shaders get: "#version 330 core" on desktop GL,
  // "#version 300 es" with default precisions on GL ES.
  static std::string shader_header(bool gles);

 private:
  struct Mesh {
    unsigned vao = 0, vertices = 0, indices = 0, instances = 0;
    int index_count = 0;
    std::size_t instance_capacity = 0;
  };
  struct OverlayVertex {
    float x, y, u, v;
    float r, g, b, a;
    float lx, ly;        // pixels from the rect's top left
    float w, h, radius;  // the rect's size and corner radius (0 for text)
  };

  void create();
  void destroy();
  void make_mesh(Mesh& mesh, const std::vector<float>& vertices,
                 const std::vector<std::uint16_t>& indices);
  // The sky where nothing was drawn yet: at the far plane, tested against the depth so far, so
  // the pixels the field and figures cover are never shaded twice.
  void draw_sky(const DrawList& list, const glm::mat4& view_proj, const Vec3& light);
  // One instanced call of `shape`'s mesh for `instances` (uploaded into its instance buffer).
  void draw_instances(Shape shape, const std::vector<Instance>& instances);
  // The ghost figure: its depth, then its colour where it is in front (see DrawList).
  void draw_ghost(const DrawList& list);
  void draw_overlay(const DrawList& list);
  void quad(float x, float y, float w, float h, float u0, float v0, float u1, float v1,
            const Colour& c, float radius, float angle = 0.0f);
  void flush_overlay(unsigned texture);

  bool gles_;
  TextCache& text_;
  unsigned lit_program_ = 0, sky_program_ = 0, overlay_program_ = 0, sky_vao_ = 0;
  int u_view_proj_ = -1, u_light_ = -1, u_camera_ = -1, u_fog_ = -1, u_fog_range_ = -1;
  int u_sun_ = -1, u_ambient_top_ = -1, u_ambient_bottom_ = -1;
  int u_sky_inverse_ = -1, u_sky_light_ = -1, u_sky_horizon_ = -1, u_sky_top_ = -1, u_sky_sun_ = -1,
      u_sky_clouds_ = -1, u_sky_stars_ = -1;
  int u_screen_ = -1, u_texture_ = -1;
  std::array<Mesh, kShapeCount> meshes_{};
  unsigned overlay_vao_ = 0, overlay_vbo_ = 0, white_ = 0;
  std::size_t overlay_capacity_ = 0;
  std::vector<OverlayVertex> overlay_vertices_;
  // The overlay's runs of one texture: where each ends in overlay_vertices_, and its texture.
  struct OverlayBatch {
    std::size_t end;
    unsigned texture;
  };
  std::vector<OverlayBatch> overlay_batches_;
  std::size_t batch_start_ = 0;
  int width_ = 1, height_ = 1;
  RenderStats stats_;
};

}  // namespace rl
