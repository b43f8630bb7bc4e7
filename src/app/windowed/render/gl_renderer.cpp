/*
 * Draws one frame from a DrawList with OpenGL: solid shapes, then the sky behind them, ghost
 * figures, blended shapes and finally the flat overlay. Solid and blended shapes are instanced
 * from one small mesh per shape, while overlay rectangles and texts become textured quads gathered
 * into a single vertex buffer. The passes share depth, blend and program state, so their order
 * matters and each sets what it depends on. GL objects are made by create and released by destroy,
 * which rebuild runs again for a fresh context. A finished frame can be read back and written as a
 * PNG.
 */
#include "app/windowed/render/gl_renderer.hpp"

#include <stb/stb_image_write.h>
#include "app/windowed/render/gl.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include <glm/matrix.hpp>

#include <glm/gtc/type_ptr.hpp>

#include "app/windowed/render/text_cache.hpp"
#include "platform/file_write.hpp"

namespace rl {

namespace {

// Value noise shared by the lit surfaces and the sky.
constexpr const char* kNoise = R"(
float hash(vec2 p) {
  vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x),
             mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}
)";

// Lit primitives: per-instance model matrix, colour and surface; a sun, light from the sky and
// from the ground, distance fog into the horizon's colour.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_model0;
layout(location = 3) in vec4 a_model1;
layout(location = 4) in vec4 a_model2;
layout(location = 5) in vec4 a_model3;
layout(location = 6) in vec4 a_colour;
layout(location = 7) in vec4 a_params;
uniform mat4 u_view_proj;
out vec3 v_normal;
out vec3 v_world;
out vec3 v_local;
out vec4 v_colour;
out vec4 v_params;
void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  vec4 world = model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_local = a_position;
  v_normal = mat3(model) * a_normal;
  v_colour = a_colour;
  v_params = a_params;
  gl_Position = u_view_proj * world;
}
)";

// The first instance parameter picks the surface; half is added before the cut to int so that an
// interpolated 1.9999 still reads as 2. Surface 1 bands the ground and draws lines at x = +z and
// -z of the parameters, plus fainter cross lines every w units between them. With w = 10, a point
// at 9.5 gives mod(14.5, 10) - 5 = -0.5, half a unit from the line at 10. Surface 2 is mottled, 3
// fades out from its middle, 4 ignores the light and 5 glows at its rim. Fog covers at most 85
// percent.
constexpr const char* kLitFragment = R"(
in vec3 v_normal;
in vec3 v_world;
in vec3 v_local;
in vec4 v_colour;
in vec4 v_params;
uniform vec3 u_light;
uniform vec3 u_camera;
uniform vec3 u_fog;
uniform vec2 u_fog_range;
uniform vec3 u_sun;
uniform vec3 u_ambient_top;
uniform vec3 u_ambient_bottom;
out vec4 o_colour;
float line_at(float distance, float half_width) {
  float aa = max(fwidth(distance), 1e-4);
  return 1.0 - smoothstep(half_width - aa, half_width + aa, distance);
}
void main() {
  vec3 base = v_colour.rgb;
  float alpha = v_colour.a;
  int surface = int(v_params.x + 0.5);
  vec3 n = normalize(v_normal);
  vec2 p = v_world.xz;
  if (surface == 1 && n.y > 0.5) {
    float band = mod(floor(p.y / max(v_params.y, 0.1)), 2.0);
    base *= 0.94 + 0.10 * band;
    base *= 0.86 + 0.18 * noise(p * 0.3) + 0.08 * noise(p * 2.7);
    float lines = 0.0;
    if (v_params.z > 0.0) lines = line_at(abs(abs(p.x) - v_params.z), 0.12);
    if (v_params.w > 0.0) {
      float w = v_params.w;
      lines = max(lines, 0.3 * line_at(abs(mod(p.y + 0.5 * w, w) - 0.5 * w), 0.06) *
                             step(abs(p.x), v_params.z));
    }
    base = mix(base, vec3(0.93, 0.94, 0.9), lines * 0.85);
  } else if (surface == 2) {
    float size = max(v_params.y, 0.1);
    base *= 0.78 + 0.3 * noise(p / size) + 0.12 * noise(p * 1.9);
  } else if (surface == 3) {
    alpha *= 1.0 - smoothstep(0.25, 1.0, length(v_local.xz) * 2.0);
  }
  vec3 colour;
  if (surface == 4) {
    colour = base;
  } else {
    float diffuse = max(dot(n, -u_light), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    colour = base * (mix(u_ambient_bottom, u_ambient_top, sky) + 0.75 * u_sun * diffuse);
  }
  if (surface == 5) {
    // Lit softly, its outline glowing: the more the surface turns away from the eye, the
    // brighter and the less see-through.
    float rim = pow(1.0 - abs(dot(n, normalize(u_camera - v_world))), 2.0);
    colour = mix(colour, base, 0.5) + base * rim * 0.9;
    alpha *= 0.45 + 0.55 * rim;
  }
  float fog = clamp((length(v_world - u_camera) - u_fog_range.x) / (u_fog_range.y - u_fog_range.x),
                    0.0, 1.0);
  o_colour = vec4(mix(colour, u_fog, fog * 0.85), alpha);
}
)";

// The sky: a triangle over the whole screen, each pixel coloured by the direction it looks in:
// the horizon's colour into the zenith's, the sun and its glow, drifting clouds, stars at night.
constexpr const char* kSkyVertex = R"(
out vec2 v_ndc;
void main() {
  vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  v_ndc = corner;
  gl_Position = vec4(corner, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec2 v_ndc;
uniform mat4 u_inverse_view_proj;
uniform vec3 u_light;
uniform vec3 u_horizon;
uniform vec3 u_top;
uniform vec4 u_sun_colour;
uniform float u_clouds;
uniform float u_stars;
out vec4 o_colour;
void main() {
  vec4 far = u_inverse_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec4 near = u_inverse_view_proj * vec4(v_ndc, -1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
  float h = dir.y;
  vec3 sky = mix(u_horizon, u_top, pow(clamp(h, 0.0, 1.0), 0.55));
  if (h < 0.0) sky = u_horizon * (1.0 + 0.6 * h);
  float sun = max(dot(dir, -u_light), 0.0);
  sky += u_sun_colour.rgb * (0.35 * pow(sun, 12.0) + 0.25 * pow(sun, 200.0));
  sky = mix(sky, u_sun_colour.rgb * 1.2, u_sun_colour.a * smoothstep(0.9985, 0.9992, sun));
  if (h > 0.0) {
    vec2 uv = dir.xz / (h + 0.1) * 1.3;
    if (u_stars > 0.0) {
      vec2 cell = floor(uv * 40.0);
      float star = step(0.985, hash(cell)) * (1.0 - smoothstep(0.2, 0.45, length(fract(uv * 40.0) - 0.5)));
      sky += vec3(u_stars * star * smoothstep(0.05, 0.3, h));
    }
    float c = 0.55 * noise(uv) + 0.3 * noise(uv * 2.3 + 7.0) + 0.15 * noise(uv * 5.1 + 3.0);
    c = smoothstep(1.0 - u_clouds, 1.25 - u_clouds, c) * smoothstep(0.0, 0.25, h);
    vec3 cloud = mix(u_horizon, vec3(1.0), 0.55) * (0.75 + 0.35 * u_sun_colour.rgb);
    sky = mix(sky, cloud, c * 0.85);
  }
  o_colour = vec4(sky, 1.0);
}
)";

// The overlay: pixel positions, a texture (white for plain rectangles), rounded corners by a
// distance to the rect's rounded outline.
constexpr const char* kOverlayVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in vec2 a_local;
layout(location = 4) in vec3 a_rect;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_colour;
out vec2 v_local;
out vec3 v_rect;
void main() {
  v_uv = a_uv;
  v_colour = a_colour;
  v_local = a_local;
  v_rect = a_rect;
  gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0,
                     0.0, 1.0);
}
)";

constexpr const char* kOverlayFragment = R"(
in vec2 v_uv;
in vec4 v_colour;
in vec2 v_local;
in vec3 v_rect;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() {
  vec4 c = texture(u_texture, v_uv) * v_colour;
  if (v_rect.z > 0.0) {
    vec2 half_size = v_rect.xy * 0.5;
    vec2 q = abs(v_local - half_size) - (half_size - vec2(v_rect.z));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - v_rect.z;
    c.a *= clamp(0.5 - d, 0.0, 1.0);
  }
  o_colour = c;
}
)";

// Returns a shader name the caller must delete, or throws with the driver's message, cut to what
// fits the log buffer.
unsigned compile(GLenum kind, const std::string& source) {
  const unsigned shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    // Deleted before the throw, since the caller never learns this name.
    glDeleteShader(shader);
    throw std::runtime_error(std::string("shader does not compile: ") + log);
  }
  return shader;
}

// Builds a program from two stage bodies. The header must come first because GLSL wants #version
// ahead of other code, and `common` goes before the fragment body so that its functions are
// declared before main calls them.
unsigned link(bool gles, const char* vertex, const char* fragment, const char* common = "") {
  const std::string header = GlRenderer::shader_header(gles);
  const unsigned vs = compile(GL_VERTEX_SHADER, header + vertex);
  const unsigned fs = compile(GL_FRAGMENT_SHADER, header + common + fragment);
  const unsigned program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Shaders still attached are merely marked here; GL frees them together with the program, so the
  // program stays usable.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    // Deleting the program also lets go of both marked shaders before the error leaves.
    glDeleteProgram(program);
    throw std::runtime_error(std::string("shaders do not link: ") + log);
  }
  return program;
}

using Vertices = std::vector<float>;
using Indices = std::vector<std::uint16_t>;

// Six floats a vertex, position then normal: the mesh builders divide by 6 to count vertices, and
// make_mesh describes the same layout to GL.
void push_vertex(Vertices& v, float x, float y, float z, float nx, float ny, float nz) {
  v.insert(v.end(), {x, y, z, nx, ny, nz});
}

// A unit cube about the origin with 24 vertices rather than 8: each face needs corners of its own
// because the normals differ, which keeps the edges sharp.
void box_mesh(Vertices& v, Indices& idx) {
  // Each face: normal n, and two axes u, w spanning it.
  const float faces[6][9] = {{1, 0, 0, 0, 0, -1, 0, 1, 0}, {-1, 0, 0, 0, 0, 1, 0, 1, 0},
                             {0, 1, 0, 1, 0, 0, 0, 0, -1}, {0, -1, 0, 1, 0, 0, 0, 0, 1},
                             {0, 0, 1, 1, 0, 0, 0, 1, 0},  {0, 0, -1, -1, 0, 0, 0, 1, 0}};
  for (const auto& f : faces) {
    // The index of the face's first vertex: the second face starts after 24 floats, so at 24 / 6 =
    // 4.
    const auto base = static_cast<std::uint16_t>(v.size() / 6);
    for (int k = 0; k < 4; ++k) {
      // k = 0 to 3 walks round the face as (-,-), (+,-), (+,+), (-,+), so the triangles 0 1 2 and
      // 0 2 3 below share a diagonal and cover it exactly.
      const float su = (k == 1 || k == 2) ? 0.5f : -0.5f;
      const float sw = (k >= 2) ? 0.5f : -0.5f;
      push_vertex(v, f[0] * 0.5f + f[3] * su + f[6] * sw, f[1] * 0.5f + f[4] * su + f[7] * sw,
                  f[2] * 0.5f + f[5] * su + f[8] * sw, f[0], f[1], f[2]);
    }
    idx.insert(idx.end(),
               {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2),
                base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3)});
  }
}

// A sphere of diameter 1 from 9 rings of 13 vertices, 117 in all, well within 16-bit indices. The
// last vertex of a ring repeats the first one's place, so the index arithmetic needs no
// wrap-around at the seam.
void sphere_mesh(Vertices& v, Indices& idx) {
  constexpr int kStacks = 8, kSlices = 12;
  constexpr float pi = std::numbers::pi_v<float>;
  for (int i = 0; i <= kStacks; ++i) {
    const float phi = pi * static_cast<float>(i) / kStacks;
    for (int j = 0; j <= kSlices; ++j) {
      const float theta = 2.0f * pi * static_cast<float>(j) / kSlices;
      const float x = std::sin(phi) * std::cos(theta), y = std::cos(phi),
                  z = std::sin(phi) * std::sin(theta);
      // On a unit sphere the position is also the normal; the position alone is halved.
      push_vertex(v, x * 0.5f, y * 0.5f, z * 0.5f, x, y, z);
    }
  }
  for (int i = 0; i < kStacks; ++i) {
    for (int j = 0; j < kSlices; ++j) {
      // a lies on ring i and b straight below it on the next ring: for i = 1, j = 2 that is 1 * 13
      // + 2 = 15 and 28. The two triangles fill the patch between them and their right-hand
      // neighbours.
      const auto a = static_cast<std::uint16_t>(i * (kSlices + 1) + j);
      const auto b = static_cast<std::uint16_t>(a + kSlices + 1);
      idx.insert(idx.end(),
                 {a, static_cast<std::uint16_t>(a + 1), b, static_cast<std::uint16_t>(a + 1),
                  static_cast<std::uint16_t>(b + 1), b});
    }
  }
}

// An upright cylinder, 1 high and 1 across. The side and the caps have separate vertices, as the
// side's normals point outwards and the caps' up or down; sharing them would round off the rim's
// shading.
void cylinder_mesh(Vertices& v, Indices& idx) {
  constexpr int kSlices = 12;
  constexpr float pi = std::numbers::pi_v<float>;
  for (int j = 0; j <= kSlices; ++j) {
    const float theta = 2.0f * pi * static_cast<float>(j) / kSlices;
    const float x = std::cos(theta), z = std::sin(theta);
    push_vertex(v, x * 0.5f, -0.5f, z * 0.5f, x, 0, z);
    push_vertex(v, x * 0.5f, 0.5f, z * 0.5f, x, 0, z);
  }
  for (int j = 0; j < kSlices; ++j) {
    // Bottom and top vertices alternate, so slice j starts at 2j: a is its bottom, a + 1 its top,
    // and a + 2 and a + 3 the same pair one slice on.
    const auto a = static_cast<std::uint16_t>(2 * j);
    idx.insert(idx.end(), {a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 2),
                           static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 3),
                           static_cast<std::uint16_t>(a + 2)});
  }
  for (float y : {-0.5f, 0.5f}) {
    // Taken before the centre is added, so it is the centre's own index and the rim begins one
    // after it.
    const auto centre = static_cast<std::uint16_t>(v.size() / 6);
    push_vertex(v, 0, y, 0, 0, y * 2, 0);
    for (int j = 0; j <= kSlices; ++j) {
      const float theta = 2.0f * pi * static_cast<float>(j) / kSlices;
      push_vertex(v, std::cos(theta) * 0.5f, y, std::sin(theta) * 0.5f, 0, y * 2, 0);
    }
    for (int j = 0; j < kSlices; ++j) {
      const auto a = static_cast<std::uint16_t>(centre + 1 + j);
      // The caps face opposite ways, so the order of the rim vertices is swapped to keep the
      // winding matched to the normal.
      if (y > 0)
        idx.insert(idx.end(), {centre, static_cast<std::uint16_t>(a + 1), a});
      else
        idx.insert(idx.end(), {centre, a, static_cast<std::uint16_t>(a + 1)});
    }
  }
}

// An upright cone with its tip at y = 0.5 and a closed base. The tip is repeated for each slice
// because it has no single normal; every copy takes that of its own direction.
void cone_mesh(Vertices& v, Indices& idx) {
  constexpr int kSlices = 12;
  constexpr float pi = std::numbers::pi_v<float>;
  const float ny = 0.5f;  // the side's slope: radius 0.5 over height 1
  // Brings the side normal to length 1: with a slope of 0.5 the length is about 1.118, so the
  // normal at angle 0 is (0.894, 0.447, 0).
  const float len = std::sqrt(1.0f + ny * ny);
  for (int j = 0; j <= kSlices; ++j) {
    const float theta = 2.0f * pi * static_cast<float>(j) / kSlices;
    const float x = std::cos(theta), z = std::sin(theta);
    push_vertex(v, x * 0.5f, -0.5f, z * 0.5f, x / len, ny / len, z / len);
    push_vertex(v, 0, 0.5f, 0, x / len, ny / len, z / len);
  }
  // One triangle a slice is enough, since the second one would collapse at the tip: a is on the
  // base, a + 1 the tip, a + 2 the next base vertex.
  for (int j = 0; j < kSlices; ++j) {
    const auto a = static_cast<std::uint16_t>(2 * j);
    idx.insert(idx.end(),
               {a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 2)});
  }
  // The base gets its own centre and rim with normals straight down, fanned out like the
  // cylinder's lower cap.
  const auto centre = static_cast<std::uint16_t>(v.size() / 6);
  push_vertex(v, 0, -0.5f, 0, 0, -1, 0);
  for (int j = 0; j <= kSlices; ++j) {
    const float theta = 2.0f * pi * static_cast<float>(j) / kSlices;
    push_vertex(v, std::cos(theta) * 0.5f, -0.5f, std::sin(theta) * 0.5f, 0, -1, 0);
  }
  for (int j = 0; j < kSlices; ++j) {
    const auto a = static_cast<std::uint16_t>(centre + 1 + j);
    idx.insert(idx.end(), {centre, a, static_cast<std::uint16_t>(a + 1)});
  }
}

// A flat unit square in the ground plane, facing up. The disc shape uses it too, so a round
// outline has to come from the fragment shader: surface 3 reaches zero alpha at distance 0.5 from
// the middle, before the corners at 0.71.
void quad_mesh(Vertices& v, Indices& idx) {
  push_vertex(v, -0.5f, 0, -0.5f, 0, 1, 0);
  push_vertex(v, 0.5f, 0, -0.5f, 0, 1, 0);
  push_vertex(v, 0.5f, 0, 0.5f, 0, 1, 0);
  push_vertex(v, -0.5f, 0, 0.5f, 0, 1, 0);
  idx.insert(idx.end(), {0, 2, 1, 0, 3, 2});
}

}  // namespace

// GLSL ES gives fragment shaders no default precision for floats, so the ES header has to state
// one; desktop GLSL needs only its version line. The closing line break keeps the version
// directive apart from the source that follows.
std::string GlRenderer::shader_header(bool gles) {
  return gles ? "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n"
              : "#version 330 core\n";
}

// Needs a current GL context, as create compiles shaders and makes buffers at once. The reserve
// holds 256 overlay quads of six vertices before the list has to grow.
GlRenderer::GlRenderer(bool gles, TextCache& text) : gles_(gles), text_(text) {
  create();
  overlay_vertices_.reserve(6 * 256);
}

// The context must still be current here, since destroy calls GL.
GlRenderer::~GlRenderer() {
  destroy();
}

// For use once a new context is current. The text cache is told as well, because draw_overlay
// binds the textures it hands out and those belonged to the old context.
void GlRenderer::rebuild() {
  destroy();
  text_.drop_textures();
  create();
}

// Makes everything the frame needs from nothing and overwrites the stored names without releasing
// them, so rebuild has to call destroy first. A shader that fails to compile or link leaves here
// as an exception.
void GlRenderer::create() {
  const bool gles = gles_;
  lit_program_ = link(gles, kLitVertex, kLitFragment, kNoise);
  sky_program_ = link(gles, kSkyVertex, kSkyFragment, kNoise);
  overlay_program_ = link(gles, kOverlayVertex, kOverlayFragment);
  // Locations belong to one linked program, so they are asked for again after each relink. A
  // uniform the driver has dropped gives -1, which the glUniform calls ignore.
  u_sun_ = glGetUniformLocation(lit_program_, "u_sun");
  u_ambient_top_ = glGetUniformLocation(lit_program_, "u_ambient_top");
  u_ambient_bottom_ = glGetUniformLocation(lit_program_, "u_ambient_bottom");
  u_sky_inverse_ = glGetUniformLocation(sky_program_, "u_inverse_view_proj");
  u_sky_light_ = glGetUniformLocation(sky_program_, "u_light");
  u_sky_horizon_ = glGetUniformLocation(sky_program_, "u_horizon");
  u_sky_top_ = glGetUniformLocation(sky_program_, "u_top");
  u_sky_sun_ = glGetUniformLocation(sky_program_, "u_sun_colour");
  u_sky_clouds_ = glGetUniformLocation(sky_program_, "u_clouds");
  u_sky_stars_ = glGetUniformLocation(sky_program_, "u_stars");
  // Holds no attributes, as the sky's vertex shader works from gl_VertexID alone, but a core
  // profile refuses to draw without a bound vertex array.
  glGenVertexArrays(1, &sky_vao_);
  u_view_proj_ = glGetUniformLocation(lit_program_, "u_view_proj");
  u_light_ = glGetUniformLocation(lit_program_, "u_light");
  u_camera_ = glGetUniformLocation(lit_program_, "u_camera");
  u_fog_ = glGetUniformLocation(lit_program_, "u_fog");
  u_fog_range_ = glGetUniformLocation(lit_program_, "u_fog_range");
  u_screen_ = glGetUniformLocation(overlay_program_, "u_screen");
  u_texture_ = glGetUniformLocation(overlay_program_, "u_texture");

  // One mesh per shape, indexed by the enum's value. Droplets repeat the sphere's geometry and
  // discs the quad's, yet each has its own instance buffer and is drawn by its own call.
  for (int s = 0; s < kShapeCount; ++s) {
    Vertices v;
    Indices idx;
    switch (static_cast<Shape>(s)) {
      case Shape::box:
        box_mesh(v, idx);
        break;
      case Shape::sphere:
      case Shape::droplet:
        sphere_mesh(v, idx);
        break;
      case Shape::cylinder:
        cylinder_mesh(v, idx);
        break;
      case Shape::cone:
        cone_mesh(v, idx);
        break;
      case Shape::quad:
      case Shape::disc:
        quad_mesh(v, idx);
        break;
      case Shape::count:
        break;
    }
    make_mesh(meshes_[static_cast<std::size_t>(s)], v, idx);
  }

  glGenVertexArrays(1, &overlay_vao_);
  glGenBuffers(1, &overlay_vbo_);
  glBindVertexArray(overlay_vao_);
  // Must be bound before the pointers below are set: each glVertexAttribPointer records the buffer
  // bound at that moment.
  glBindBuffer(GL_ARRAY_BUFFER, overlay_vbo_);
  const auto stride = static_cast<GLsizei>(sizeof(OverlayVertex));
  // Position, texture coordinate, colour, place within the rect, then the rect's size and radius:
  // 13 floats at byte offsets 0, 8, 16, 32 and 40. This has to match both the fields of
  // OverlayVertex and the locations in kOverlayVertex.
  const int sizes[] = {2, 2, 4, 2, 3};
  std::size_t offset = 0;
  for (unsigned i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
    offset += static_cast<std::size_t>(sizes[i]) * sizeof(float);
  }
  glBindVertexArray(0);

  // A single white texel leaves the vertex colour unchanged when multiplied, so plain rects and
  // texts can share one shader.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default minifying filter expects mipmaps; without them the texture would count as
  // incomplete and not sample as white.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Deleting names of a context that is gone is harmless: a fresh context knows none of them and
// ignores them, a restored browser context only notes an error. Every name is then forgotten,
// so the buffers are sized anew when the next frame uploads.
void GlRenderer::destroy() {
  for (Mesh& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    const unsigned buffers[] = {m.vertices, m.indices, m.instances};
    glDeleteBuffers(3, buffers);
    m = Mesh{};
  }
  glDeleteVertexArrays(1, &overlay_vao_);
  glDeleteVertexArrays(1, &sky_vao_);
  glDeleteBuffers(1, &overlay_vbo_);
  glDeleteTextures(1, &white_);
  glDeleteProgram(sky_program_);
  glDeleteProgram(lit_program_);
  glDeleteProgram(overlay_program_);
  // GL ignores the name 0 when deleting, so a second destroy without a create between does no
  // harm.
  overlay_vao_ = sky_vao_ = overlay_vbo_ = white_ = 0;
  sky_program_ = lit_program_ = overlay_program_ = 0;
  overlay_capacity_ = 0;
}

// Uploads the fixed geometry and records the layout of both the vertices and the instances in the
// mesh's vertex array. The instance buffer gets no storage yet; draw_instances sizes it at first
// use.
void GlRenderer::make_mesh(Mesh& mesh, const std::vector<float>& vertices,
                           const std::vector<std::uint16_t>& indices) {
  glGenVertexArrays(1, &mesh.vao);
  glGenBuffers(1, &mesh.vertices);
  glGenBuffers(1, &mesh.indices);
  glGenBuffers(1, &mesh.instances);
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
               vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  // The index buffer's binding is kept in the vertex array itself, so it must be made while that
  // array is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)), indices.data(),
               GL_STATIC_DRAW);
  mesh.index_count = static_cast<int>(indices.size());
  glBindBuffer(GL_ARRAY_BUFFER, mesh.instances);
  const auto stride = static_cast<GLsizei>(sizeof(Instance));
  // Six vec4s at locations 2 to 7: the model matrix's four columns, the colour and the surface
  // parameters, 96 bytes in. Instance must keep this order, since the offsets are counted here
  // rather than taken from its fields.
  for (unsigned i = 0; i < 6; ++i) {
    glEnableVertexAttribArray(2 + i);
    glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(i * 4 * sizeof(float)));
    // Steps on once per instance instead of once per vertex, so a whole mesh shares one matrix and
    // colour.
    glVertexAttribDivisor(2 + i, 1);
  }
  // Unbound so that a later index buffer binding cannot change this mesh's.
  glBindVertexArray(0);
}

// Runs the whole frame in the viewport's size taken from the list. The order of Shape matters
// here: values below kFirstBlendedShape are drawn solid, and the sky and ghosts come in between
// them and the blended rest.
void GlRenderer::draw(const DrawList& list) {
  stats_ = {};
  // A minimised window may report 0; at least 1 keeps the overlay shader's division by the screen
  // size valid.
  width_ = std::max(1, list.width);
  height_ = std::max(1, list.height);
  glViewport(0, 0, width_, height_);
  // The same colour serves as the fog and as the sky's horizon, so far things melt into the
  // background without an edge.
  glClearColor(list.clear_colour.r, list.clear_colour.g, list.clear_colour.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const glm::mat4 view_proj = list.projection * list.view;
  const Vec3 light = normalized(list.light_direction);

  glEnable(GL_DEPTH_TEST);
  // Equal depths must pass: the sky lies at exactly the cleared depth of 1, and the ghosts' second
  // pass draws at the depth its first pass stored. With GL_LESS both would vanish.
  glDepthFunc(GL_LEQUAL);
  // No face culling: the meshes are closed and cheap, and the left-handed world flips their
  // winding on screen, which culling would have to be told about.
  glDisable(GL_CULL_FACE);
  glUseProgram(lit_program_);
  glUniformMatrix4fv(u_view_proj_, 1, GL_FALSE, glm::value_ptr(view_proj));
  glUniform3f(u_light_, light.x, light.y, light.z);
  glUniform3f(u_camera_, list.camera_position.x, list.camera_position.y, list.camera_position.z);
  glUniform3f(u_fog_, list.clear_colour.r, list.clear_colour.g, list.clear_colour.b);
  glUniform2f(u_fog_range_, list.fog_near, list.fog_far);
  glUniform3f(u_sun_, list.sun_colour.r, list.sun_colour.g, list.sun_colour.b);
  glUniform3f(u_ambient_top_, list.ambient_top.r, list.ambient_top.g, list.ambient_top.b);
  glUniform3f(u_ambient_bottom_, list.ambient_bottom.r, list.ambient_bottom.g,
              list.ambient_bottom.b);
  for (int s = 0; s < kShapeCount; ++s) {
    // Reached whether or not that shape has instances, so the sky appears in an otherwise empty
    // scene too.
    if (s == kFirstBlendedShape) {
      draw_sky(list, view_proj, light);
      // draw_sky leaves its own program in use. The lit uniforms set above are stored with their
      // program, so switching back is enough.
      glUseProgram(lit_program_);
      draw_ghost(list);
      // Shadows, pools and spray over what is drawn, seen through each other.
      glEnable(GL_BLEND);
      // Colour is mixed by the source's alpha, while alpha itself adds up as coverage: 0.5 over
      // 0.5 gives 0.75 instead of the 0.5 that the colour factors would give.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      // Still tested against the solid shapes, but not written, so one blended shape does not cut
      // a hole into another behind it.
      glDepthMask(GL_FALSE);
    }
    draw_instances(static_cast<Shape>(s), list.instances(static_cast<Shape>(s)));
  }
  // glClear obeys the depth mask, so if it stayed off the next frame would keep this one's depths.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  draw_overlay(list);
  glBindVertexArray(0);
}

// Uploads the instances and draws them in one call with whatever program and blend state the
// caller has set. A shape's solid and ghost instances pass through the same buffer one after the
// other; GL runs commands in order, so each draw sees its own data.
void GlRenderer::draw_instances(Shape shape, const std::vector<Instance>& instances) {
  if (instances.empty()) return;
  Mesh& mesh = meshes_[static_cast<std::size_t>(shape)];
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.instances);
  const std::size_t bytes = instances.size() * sizeof(Instance);
  // Grows to twice the need, so 100 instances make room for 200 and a slowly growing scene does
  // not reallocate each frame. The capacity counts instances, not bytes.
  if (instances.size() > mesh.instance_capacity) {
    mesh.instance_capacity = instances.size() * 2;
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.instance_capacity * sizeof(Instance)), nullptr,
                 GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
  // With an index buffer in the vertex array the null pointer means offset 0 in it; the index type
  // must stay in step with the 16-bit Indices.
  glDrawElementsInstanced(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_SHORT, nullptr,
                          static_cast<GLsizei>(instances.size()));
  ++stats_.draw_calls;
  stats_.instances += instances.size();
}

// Draws see-through figures made of several overlapping parts without the parts showing through
// one another. Expects the lit program in use, and leaves blending on and depth writing off, as
// the blended shapes after it need.
void GlRenderer::draw_ghost(const DrawList& list) {
  bool any = false;
  for (int s = 0; s < kFirstBlendedShape; ++s)
    any = any || !list.ghost_instances(static_cast<Shape>(s)).empty();
  if (!any) return;
  // Its nearest surface into the depth buffer, no colour...
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  // The sky pass has just turned depth writing off; without this the first pass would store
  // nothing.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  for (int s = 0; s < kFirstBlendedShape; ++s)
    draw_instances(static_cast<Shape>(s), list.ghost_instances(static_cast<Shape>(s)));
  // ...then its colour over the world, only where that surface is: each pixel blended once.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The depths are already in place. Drawing the same instances again gives equal depths for the
  // nearest surface, which pass, while parts behind it fail.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (int s = 0; s < kFirstBlendedShape; ++s)
    draw_instances(static_cast<Shape>(s), list.ghost_instances(static_cast<Shape>(s)));
}

// Must follow the solid shapes, whose depths mask it, and precede whatever blends over it. Takes
// the light already normalised, as the shader compares it directly with the view direction.
void GlRenderer::draw_sky(const DrawList& list, const glm::mat4& view_proj, const Vec3& light) {
  // The sky where nothing was drawn: at the far plane, tested against the depth drawn so far,
  // so the pixels the field and figures cover are never shaded twice.
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glUseProgram(sky_program_);
  // Leads from screen coordinates back to the world, so the shader can find each pixel's
  // direction.
  const glm::mat4 inverse = glm::inverse(view_proj);
  glUniformMatrix4fv(u_sky_inverse_, 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform3f(u_sky_light_, light.x, light.y, light.z);
  glUniform3f(u_sky_horizon_, list.clear_colour.r, list.clear_colour.g, list.clear_colour.b);
  glUniform3f(u_sky_top_, list.sky_top.r, list.sky_top.g, list.sky_top.b);
  glUniform4f(u_sky_sun_, list.sun_colour.r, list.sun_colour.g, list.sun_colour.b,
              list.sun_colour.a);
  glUniform1f(u_sky_clouds_, list.clouds);
  // The brightness of the zenith decides on the stars: full at 0.02 and below, half at 0.07, none
  // from 0.12 upwards.
  const float top_light = 0.3f * list.sky_top.r + 0.59f * list.sky_top.g + 0.11f * list.sky_top.b;
  glUniform1f(u_sky_stars_, std::clamp((0.12f - top_light) * 10.0f, 0.0f, 1.0f));
  glBindVertexArray(sky_vao_);
  // Three vertices at (-1, -1), (3, -1) and (-1, 3) cover the screen with one triangle, so there
  // is no diagonal seam.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.draw_calls;
}

// Adds one rectangle in pixels, y running down, to the frame's overlay vertices; nothing is drawn
// yet. Each corner also carries its place in the rect, the size and the radius, from which the
// shader works out the rounded outline.
void GlRenderer::quad(float x, float y, float w, float h, float u0, float v0, float u1, float v1,
                      const Colour& c, float radius, float angle) {
  OverlayVertex corners[4] = {{x, y, u0, v0, c.r, c.g, c.b, c.a, 0, 0, w, h, radius},
                              {x + w, y, u1, v0, c.r, c.g, c.b, c.a, w, 0, w, h, radius},
                              {x + w, y + h, u1, v1, c.r, c.g, c.b, c.a, w, h, w, h, radius},
                              {x, y + h, u0, v1, c.r, c.g, c.b, c.a, 0, h, w, h, radius}};
  if (angle != 0.0f) {
    // Turned about the centre; the rounded outline is measured in the rect's own frame (lx, ly),
    // which turns with it.
    const float cx = x + w * 0.5f, cy = y + h * 0.5f;
    const float cs = std::cos(angle), sn = std::sin(angle);
    // With y running down a positive angle turns clockwise: a 4 by 2 rect at (0, 0) has its centre
    // at (2, 1), and a quarter turn takes its top left corner to (3, -1).
    for (OverlayVertex& v : corners) {
      const float dx = v.x - cx, dy = v.y - cy;
      v.x = cx + dx * cs - dy * sn;
      v.y = cy + dx * sn + dy * cs;
    }
  }
  // Two triangles written out as six vertices, without indices, so that a batch is simply a run of
  // consecutive vertices.
  for (int k : {0, 1, 2, 0, 2, 3}) overlay_vertices_.push_back(corners[k]);
  ++stats_.overlay_quads;
}

void GlRenderer::flush_overlay(unsigned texture) {
  const std::size_t count = overlay_vertices_.size() - batch_start_;
  if (count == 0) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch_start_), static_cast<GLsizei>(count));
  ++stats_.draw_calls;
  batch_start_ = overlay_vertices_.size();
}

// Keeps the list's order, so later items cover earlier ones; neighbours with the same texture
// share a draw call. It relies on width_ and height_ set by draw, and runs last because it ignores
// depth.
void GlRenderer::draw_overlay(const DrawList& list) {
  if (list.overlay().empty()) return;
  // First build the vertices and note where the texture changes; then upload once and draw.
  overlay_vertices_.clear();
  // A member kept between frames, so its storage is reused.
  std::vector<OverlayBatch>& batches = overlay_batches_;
  batches.clear();
  unsigned current = white_;
  // Closes the running batch when another texture is needed. Two rects, a text and a rect end up
  // as batches ending at 12, 18 and 24 vertices. If the very first item is a text there is nothing
  // to close yet, so no empty batch is stored.
  auto change = [&](unsigned texture) {
    if (texture == current) return;
    if (!overlay_vertices_.empty()) batches.push_back({overlay_vertices_.size(), current});
    current = texture;
  };
  for (const OverlayItem& item : list.overlay()) {
    if (!item.is_text) {
      const OverlayRect& r = list.rect_at(item.index);
      change(white_);
      quad(r.x, r.y, r.w, r.h, 0, 0, 1, 1, r.colour, r.radius, r.angle);
      continue;
    }
    const OverlayText& t = list.text_at(item.index);
    // The size is rounded to whole pixels before the cache is asked, so 17.8 and 18.2 ask for the
    // same size.
    const TextTexture* tex = text_.get(t.text, static_cast<int>(std::lround(t.size)));
    // A text without a texture is left out before the batch changes, so its neighbours can still
    // share one.
    if (!tex) continue;
    float x = t.x;
    const auto w = static_cast<float>(tex->width), h = static_cast<float>(tex->height);
    // t.x is the anchor: at 200, a text 60 wide starts at 170 when centred and at 140 when aligned
    // right.
    if (t.align == Align::centre) x -= w * 0.5f;
    if (t.align == Align::right) x -= w;
    change(tex->texture);
    // Drawn at the texture's own size on whole pixels, so texels meet pixels one to one and the
    // letters stay sharp.
    quad(std::round(x), std::round(t.y), w, h, 0, 0, 1, 1, t.colour, 0);
  }
  // The last batch has no texture change after it to close it. If each item was skipped it ends at
  // 0, and the loop below passes over it.
  batches.push_back({overlay_vertices_.size(), current});

  // Overlay items lie on top by order alone; draw turns the test on again at the start of the next
  // frame.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(overlay_program_);
  glUniform2f(u_screen_, static_cast<float>(width_), static_cast<float>(height_));
  glUniform1i(u_texture_, 0);
  // The sampler was set to unit 0, so the batches' textures must be bound to that unit.
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(overlay_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, overlay_vbo_);
  // Same growth as for the instances: double the need, counted in vertices, and kept until destroy
  // resets it.
  if (overlay_vertices_.size() > overlay_capacity_) {
    overlay_capacity_ = overlay_vertices_.size() * 2;
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(overlay_capacity_ * sizeof(OverlayVertex)), nullptr,
                 GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0,
                  static_cast<GLsizeiptr>(overlay_vertices_.size() * sizeof(OverlayVertex)),
                  overlay_vertices_.data());
  batch_start_ = 0;
  // A batch stores just its end; its start is where the one before it stopped, so they must be
  // drawn in the order they were stored.
  for (const OverlayBatch& b : batches) {
    const std::size_t count = b.end - batch_start_;
    if (count == 0) continue;
    glBindTexture(GL_TEXTURE_2D, b.texture);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch_start_), static_cast<GLsizei>(count));
    ++stats_.draw_calls;
    batch_start_ = b.end;
  }
  glDisable(GL_BLEND);
}

// Reads the lower left width by height pixels of the framebuffer bound for reading, so call it
// after draw and before the buffers are swapped, when the back buffer's content is still defined.
// The result is tightly packed RGBA with the top row first.
void GlRenderer::read_pixels(int width, int height, std::vector<std::uint8_t>& rgba) const {
  rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> line(row);
  // Swaps rows from the outside in. With height 5 rows 0 and 4 and rows 1 and 3 change places, and
  // the middle row stays where it is.
  for (int y = 0; y < height / 2; ++y) {  // GL's rows run bottom up
    std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* b = rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
    std::memcpy(line.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, line.data(), row);
  }
  // The overlay and blended shapes leave their own alpha in the framebuffer; made opaque, the
  // picture does not turn see-through in a viewer.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

// Returns false with `error` filled in if encoding fails; otherwise the result and any message
// come from the file writing step.
bool GlRenderer::save_png(const std::string& file, int width, int height,
                          std::string& error) const {
  std::vector<std::uint8_t> rgba;
  read_pixels(width, height, rgba);
  // Encoded in memory, then written and renamed with every step checked: stb's own file writer
  // does not check its writes, so a full disk would leave a broken PNG reported as saved.
  std::string png;
  // stb takes a plain function pointer, so the lambda captures nothing and gets the string through
  // the context argument. Appending works whether the data arrives in one piece or several.
  auto append = [](void* out, void* data, int size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data),
                                           static_cast<std::size_t>(size));
  };
  // Four channels a pixel and width * 4 bytes a row, the packing read_pixels produces; 0 means the
  // encoder failed.
  if (stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4) == 0) {
    error = "cannot encode " + file + " as a PNG";
    return false;
  }
  return write_file_replacing(file, png, error);
}

}  // namespace rl
