/*
 * Fills a DrawList from the engine's scene each frame: camera, 3D world, then the flat layers in
 * painting order, so whatever is added later lies over what came before. build() runs the steps
 * and first sets the members they share, such as the screen size, scale, step fraction and HUD
 * layout, which is why helpers like drawn() and text_width() mean nothing before it. camera() must
 * precede world(), which reads the camera position it stores and projects with the matrices it
 * writes. The tables of renderers, figures and arches outlive the frame and are remade only when
 * the engine's version number for animators or renderers changes, so every use of a row checks
 * again that its object may be drawn.
 */
#include "app/windowed/render/scene_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "app/windowed/render/confetti.hpp"
#include "app/windowed/render/finish_arch.hpp"
#include "app/windowed/render/plate.hpp"
#include "app/windowed/render/scenery.hpp"
#include "app/windowed/render/text_cache.hpp"
#include "app/windowed/render/view_helpers.hpp"
#include "app/windowed/screens/touch_layout.hpp"
#include "levels/level_result.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/animation/animator.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/camera/camera_placement.hpp"
#include "platform/engine.hpp"
#include "platform/render/particle_effect.hpp"
#include "platform/render/pose_blend.hpp"
#include "platform/render/renderer.hpp"
#include "platform/render/scene_look.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_button.hpp"

namespace rl {

using namespace view_helpers;

namespace {

// Stands in for the colour of a renderer that has no material.
constexpr Colour kGrey{0.6f, 0.6f, 0.6f, 1.0f};

}  // namespace

// The box hangs from the screen's top right corner, so whatever size target_size() returns, it
// extends left and down and keeps its margin of 24 scaled pixels. On a 1280 by 720 screen, with
// the sizes left as asked, it runs from (1050, 24) to (1256, 84).
AdvertLayout AdvertLayout::for_screen(const Vec2& screen, float pixel_scale) {
  const float s = std::min(screen.x / 1280.0f, screen.y / 720.0f);
  const ThumbSizes thumb(pixel_scale);
  AdvertLayout l;
  l.close_min = {screen.x - 24.0f * s - thumb.target_size(206.0f * s), 24.0f * s};
  l.close_max = {screen.x - 24.0f * s, 24.0f * s + thumb.target_size(60.0f * s)};
  return l;
}

// A new entry starts at the place where the object is drawn now, so its first step measures no
// movement instead of a leap from the origin. The frame stamp is what keeps the entry through the
// sweep at the end of build().
SceneView::Motion& SceneView::motion_of(const GameObject& o) {
  auto [it, fresh] = motion_.try_emplace(key_of(o));
  if (fresh) it->second.last = drawn(o).position;
  it->second.seen_frame = frame_;
  return it->second;
}

// The list is emptied before the scene is checked, so without a scene the caller gets no buttons
// rather than those of an earlier call. Order is that of the engine's button table, the same one
// ui() walks when it counts clickable buttons against the focus.
void SceneView::clickable_buttons(Engine& engine, std::vector<UiButton*>& out) {
  out.clear();
  const Scene* scene = engine.scene();
  if (!scene) return;
  for (Component* c : engine.components_of(engine.registry().info_of<UiButton>())) {
    auto* b = static_cast<UiButton*>(c);
    if (b->object().scene() == scene && b->object().active_in_hierarchy() && b->clickable())
      out.push_back(b);
  }
}

// The look found last is kept as long as it is active and enabled, and only when it is not are the
// scene's objects searched again. A second look switched on meanwhile is therefore not noticed.
// There must be a scene: world() checks that before calling.
const SceneLook* SceneView::scene_look(Engine& engine) {
  if (const SceneLook* l = look_.get(); l && l->active_and_enabled()) return l;
  look_ = nullptr;
  for (const auto& o : engine.scene()->objects()) {
    if (!o->active_in_hierarchy()) continue;
    if (SceneLook* l = o->get_component<SceneLook>(); l && l->active_and_enabled()) {
      look_ = l;
      return l;
    }
  }
  return nullptr;
}

// Takes the floor as lying square to the axes: its rotation is not read. A floor 10 wide, scaled
// by 2 and standing at x = 3, gives a half width of 10, so it spans -7 to 13. Without a floor or
// its renderer the extent is returned as default-made.
FieldExtent SceneView::field_extent(const GameObject* floor) const {
  FieldExtent f;
  if (!floor) return f;
  const Renderer* r = floor->get_component<Renderer>();
  if (!r) return f;
  const Vec3 size = r->size * floor->lossy_scale();
  const Vec3 at = floor->position();
  f.centre_x = at.x;
  f.half_width = size.x * 0.5f;
  f.z_min = at.z - size.z * 0.5f;
  f.z_max = at.z + size.z * 0.5f;
  f.known = true;
  return f;
}

// Everything placed in the picture should take its pose from here, not from the object: between
// fixed steps the two differ, and mixing them would make things drift apart. Without the blend
// system the object's own pose is used.
DrawnPose SceneView::drawn(const GameObject& o) const {
  return blend_ ? blend_->drawn(o, fraction_) : DrawnPose{o.position(), o.rotation()};
}

// Grows the character's box on the screen, in pixels, to hold each point with its radius. The view
// and projection in `out` must already be this frame's.
void SceneView::note_player(const Vec3* points, std::size_t count, float radius,
                            const DrawList& out) {
  const glm::mat4 to_clip = out.projection * out.view;
  for (std::size_t i = 0; i < count; ++i) {
    const glm::vec4 c = to_clip * glm::vec4(points[i], 1.0f);
    // A point at or behind the eye has no place on the screen: dividing by such a w would blow it
    // up or mirror it.
    if (c.w <= 0.01f) continue;
    // The point's reach on the screen: its radius seen at its distance.
    const float r = radius * out.projection[1][1] / c.w * 0.5f * screen_.y;
    // Clip space runs from -1 to 1 with y up, pixels from the top left with y down, hence the
    // flipped sign for y.
    const Vec2 p{(c.x / c.w + 1.0f) * 0.5f * screen_.x, (1.0f - c.y / c.w) * 0.5f * screen_.y};
    // The first point replaces the box, which still holds the previous frame's, and later ones
    // widen it. If every point is skipped, player_drawn_ stays false and the old box must not be
    // read.
    if (!player_drawn_) {
      player_box_ = {p - Vec2(r), p + Vec2(r)};
      player_drawn_ = true;
    } else {
      player_box_.min = glm::min(player_box_.min, p - Vec2(r));
      player_box_.max = glm::max(player_box_.max, p + Vec2(r));
    }
  }
}

void SceneView::build(Engine& engine, const ViewState& state, int width, int height,
                      DrawList& out) {
  // Moving the number on makes every body_frame stamp of the last frame stale at once, so world()
  // need not clear them.
  ++frame_;
  player_drawn_ = false;
  blend_ = engine.system<PoseBlend>();
  fraction_ = engine.fixed_step_fraction();
  out.clear();
  // A minimised window can be 0 by 0. At least one pixel each way keeps the aspect ratio and the
  // divisions by the screen size finite.
  out.width = std::max(1, width);
  out.height = std::max(1, height);
  screen_ = {static_cast<float>(out.width), static_cast<float>(out.height)};
  scale_ = std::min(screen_.x / kUiCanvas.x, screen_.y / kUiCanvas.y);
  // camera(), world() and ui() ask the glancer for its last glance, so this read has to come
  // before them.
  const LevelGlance& glance = glancer_.read(engine);
  thumb_ = ThumbSizes(state.pixel_scale);
  pixel_scale_ = state.pixel_scale;
  // Needed before camera(), which frames the character and the robot between this layout's bands.
  hud_layout_ = HudLayout::for_screen(screen_, safe_insets(screen_), state.pixel_scale);
  camera(engine, out);
  world(engine, out);
  if (state.ghost)
    ghost(*state.ghost, engine.scene_time(), engine.time(), engine.frame_delta_time(), out);
  ui(engine, state, out);
  hud_.build(glance, hud_layout_, screen_, engine.time(), out);
  // The touch controls go while they can do nothing: caught, across the line, under a panel or
  // an advert.
  const AdvertService* ads = engine.system<AdvertService>();
  const bool advert = ads && !ads->video_placement().empty();
  touch_shown_ =
      state.touch_controls && !advert && !glance.caught && !glance.finished && !glance.game_over;
  attack_shown_ = touch_shown_ && glance.can_attack;
  if (touch_shown_) touch_controls(state, attack_shown_, out);
  // Comes after the HUD and touch controls so that a video advert covers them. The muted label
  // below is added later still and stays visible over it.
  adverts(engine, out);
  if (state.muted) {
    const float px = thumb_.text_size(22 * scale_);
    const std::string_view muted = state.touch_input ? "Muted" : "Muted (M)";
    const Colour white{1, 1, 1, 1};
    // The extra 0.45 of the text size is the plate's own padding, so it is the plate, not the
    // words, that ends 16 scaled pixels from the edge. At scale 1 on a screen 1280 wide, words of
    // 22 pixels end at 1254.1 and their plate at 1264.
    const float x = screen_.x - 16 * scale_ - 0.45f * px, y = screen_.y - 18 * scale_ - px;
    plate_under(out, x, y, text_width(muted, px), px, Align::right, white);
    out.text(muted, x, y, px, white, Align::right);
  }
  // Forget the motion of objects that are gone (every few seconds; rarely allocates).
  if (frame_ % 300 == 0) {
    // At frame 300 an entry last seen at frame 230 is 70 frames old and goes, while one seen at
    // 250 stays until a later sweep. An object that comes back after that starts afresh in
    // motion_of().
    std::erase_if(motion_, [&](const auto& kv) { return frame_ - kv.second.seen_frame > 60; });
  }
}

void SceneView::trace_drawn_camera(Engine& engine) const {
  const auto* placement = engine.system<CameraPlacement>();
  if (placement && placement->trace_camera() && engine.trace().on() && drawn_camera_.valid)
    engine.trace()
        .event("view")
        .field("position", drawn_camera_.position)
        .field("look_at", drawn_camera_.look_at);
}

void SceneView::camera(Engine& engine, DrawList& out) {
  CameraPose pose;
  if (auto* placement = engine.system<CameraPlacement>()) pose = placement->pose();
  if (!pose.valid) {
    // A fixed view from behind and above the origin. The pose is left invalid on purpose of the
    // checks further on: PresentationCamera::frame() hands it back unchanged.
    pose.position = {0.0f, 9.0f, -16.0f};
    pose.look_at = {0.0f, 0.0f, 12.0f};
  } else if (blend_) {
    // The camera moves with what it follows and aims at, as those are drawn.
    if (const GameObject* f = pose.follow.get())
      pose.position += blend_->drawn_position(*f, fraction_) - f->position();
    // Position and aim are shifted separately, each by its own object's gap between drawn and
    // stepped place. An aim stepped to z = 10 but drawn at 9.6 pulls look_at back by 0.4.
    if (const GameObject* a = pose.aim.get())
      pose.look_at += blend_->drawn_position(*a, fraction_) - a->position();
  }
  // Called once a frame and no more: it eases its own state by the frame time, so a second call
  // would move the camera twice.
  pose =
      presentation_.frame(pose, glancer_.last(), hud_layout_, screen_, engine.frame_delta_time());
  drawn_camera_ = pose;
  Vec3 forward = pose.look_at - pose.position;
  // A camera that looks at its own position has no direction, and normalising a zero vector would
  // fill the view matrix with NaN.
  if (glm::length(forward) < 1e-4f) forward = kForward;
  // Looking nearly straight up or down (within about 8 degrees), the usual up vector is almost
  // parallel to the view and their cross product vanishes, so the world's forward takes its place.
  const Vec3 up = std::abs(glm::normalize(forward).y) > 0.99f ? kForward : kUp;
  // The world is left-handed (x right, y up, z forward), and so are the view and projection.
  out.view = glm::lookAtLH(pose.position, pose.position + forward, up);
  // The NO variant maps depth to -1 to 1, the clip range OpenGL expects by default. The clamp
  // keeps the tangent inside from degenerating at angles near 0 or 180 degrees.
  out.projection =
      glm::perspectiveLH_NO(glm::radians(std::clamp(pose.field_of_view, 10.0f, 120.0f)),
                            screen_.x / screen_.y, 0.3f, 800.0f);
  out.camera_position = pose.position;
}

// Needs a scene, which world() has checked. Rows hold objects whatever their state, since
// switching one off need not change a version: the loops in world() test that each frame.
void SceneView::refresh_tables(Engine& engine) {
  TypeRegistry& kinds = engine.registry();
  const TypeInfo& animator_kind = kinds.info_of<Animator>();
  const TypeInfo& renderer_kind = kinds.info_of<Renderer>();
  const std::uint64_t animators = engine.kind_version(animator_kind);
  const std::uint64_t renderers = engine.kind_version(renderer_kind);
  if (animators == animators_seen_ && renderers == renderers_seen_) return;
  animators_seen_ = animators;
  renderers_seen_ = renderers;
  renderers_.clear();
  figures_.clear();
  body_rows_.clear();
  arches_.clear();
  // Finds a renderer's row while the tables are built. Bodies are kept as row numbers because
  // renderers_ may move as it grows, and the numbers hold because both tables are always remade
  // together.
  std::unordered_map<const Component*, std::uint32_t> row_of;
  for (Component* c : engine.components_of(renderer_kind)) {
    row_of.emplace(c, static_cast<std::uint32_t>(renderers_.size()));
    renderers_.push_back({static_cast<const Renderer*>(c)});
  }
  // Adds the rows of the renderers on one object. It is called for the animated object first and
  // then its direct children, so a capsule on the object itself wins, and deeper descendants are
  // not searched.
  auto add_bodies = [&](const GameObject& holder) {
    for (const auto& c : holder.components())
      if (auto it = row_of.find(c.get()); it != row_of.end()) body_rows_.push_back(it->second);
  };
  for (Component* c : engine.components_of(animator_kind)) {
    // Each figure owns a half-open range of the shared body_rows_. If the first has two renderers
    // its range is 0 to 2 and the next begins at 2, and a figure without one gets an empty range.
    FigureRow f{&c->object(), static_cast<const Animator*>(c)};
    f.bodies_begin = static_cast<std::uint32_t>(body_rows_.size());
    add_bodies(*f.object);
    for (const GameObject* child : f.object->children()) add_bodies(*child);
    f.bodies_end = static_cast<std::uint32_t>(body_rows_.size());
    figures_.push_back(f);
  }
  for (const auto& o : engine.scene()->objects())
    if (o->compare_tag("LigneRed")) arches_.emplace_back(*o);
}

void SceneView::world(Engine& engine, DrawList& out) {
  const Scene* scene = engine.scene();
  if (!scene) return;
  const double now = engine.time();
  const float dt = engine.frame_delta_time();
  // Cleared each frame, so the confetti and fireworks at the end appear only if a winner was noted
  // while this frame's figures were drawn.
  celebrating_.reset();
  celebration_ = last_win(engine).level;
  const SceneLook* look = scene_look(engine);
  apply_look(look, out);
  if (look) {
    field_ = field_extent(look->field.get());
    draw_scenery(*look, field_, now, out);
  }
  const LevelGlance& glance = glancer_.last();
  if (glance.finished && glance.finish_line) {
    // Time and place are taken once, on the first frame the finish is seen for this player. A
    // finish first seen at 12.0 s gives the confetti an age of 0.5 s at 12.5, bursting from that
    // same spot even if the player runs on.
    if (finish_player_ != glance.player) {
      finish_player_ = glance.player;
      finished_at_ = now;
      contact_ = glance.player->position();
    }
    add_finish_confetti(*glance.finish_line, contact_, static_cast<float>(now - finished_at_),
                        static_cast<std::uint32_t>(key_of(*glance.finish_line)), out);
  } else if (!glance.finished) {
    // Forgetting the player lets the same one finish again with a new burst.
    finish_player_ = nullptr;
  }
  refresh_tables(engine);
  // The tables may hold objects that are inactive, of another scene or about to be destroyed, so
  // each loop below applies this test.
  auto drawable = [scene](const GameObject& o) {
    return o.scene() == scene && o.active_in_hierarchy() && !o.destroy_pending();
  };
  for (const Ref<GameObject>& arch : arches_)
    if (GameObject* line = arch.get(); line && drawable(*line)) add_finish_arch(*line, out);

  // Figures, each in place of its body (the first enabled capsule on its object or a child),
  // which gives its colour and height.
  for (const FigureRow& f : figures_) {
    const GameObject& o = *f.object;
    const Animator& animator = *f.animator;
    if (!drawable(o) || !animator.active_and_enabled()) continue;
    const Renderer* body = nullptr;
    // The loop stops at the first match. Its stamp tells the renderer loop further down to leave
    // that capsule out, or it would be drawn through the figure.
    for (std::uint32_t i = f.bodies_begin; i < f.bodies_end && !body; ++i) {
      RendererRow& row = renderers_[body_rows_[i]];
      if (row.renderer->active_and_enabled() && row.renderer->shape == RenderShape::capsule) {
        body = row.renderer;
        row.body_frame = frame_;
      }
    }
    // The capsule is already stamped here, so a figure whose animator has no runtime shows neither
    // limbs nor capsule.
    if (!animator.runtime()) continue;
    const Colour colour = body && body->shared_material() ? opaque(body->shared_material()->colour)
                                                          : Colour{0.15f, 0.55f, 0.45f, 1.0f};
    Motion& m = motion_of(o);
    // Having this bool parameter is what marks an animator as the robot's. Any other animator is
    // drawn as a figure.
    if (has_bool(animator, kRotationId))
      robot(*f.object, animator, colour, body ? body->size.y : 3.2f, m, dt, out);
    else
      figure(o, animator, colour, drawn(o), m, now, dt, out);
  }

  for (const RendererRow& row : renderers_) {
    const Renderer* r = row.renderer;
    const GameObject& o = r->object();
    // Figures must have been drawn first, for their stamps to be set. One whose animator is
    // disabled was skipped before stamping, so its capsule is drawn here as a plain shape.
    if (row.body_frame == frame_ || !r->active_and_enabled() || !drawable(o)) continue;
    const Colour colour = r->shared_material() ? opaque(r->shared_material()->colour) : kGrey;
    const DrawnPose at = drawn(o);
    const bool field = look && look->field.get() == &o;
    const Colour colour_drawn = field ? opaque(look->field_colour) : colour;
    const glm::vec4 surface = field ? field_surface(*look, field_) : glm::vec4(0.0f);
    // Translation, rotation and scale are applied in that order from the left, so the renderer's
    // size, multiplied in below, acts in the object's own space.
    glm::mat4 model = glm::translate(glm::mat4(1.0f), at.position) * glm::mat4_cast(at.rotation);
    model = glm::scale(model, o.lossy_scale());
    switch (r->shape) {
      case RenderShape::box: {
        // Markings laid flat on the floor (the finish line) get a little thickness above it, so
        // they never flicker into the floor's top face far away.
        Vec3 size = r->size;
        // The shift leaves the underside where it was and lets only the top rise. With a height of
        // 0.01 the centre moves up by 0.025, and a box 0.06 thick then spans -0.005 to 0.055
        // instead of -0.005 to 0.005.
        if (size.y < 0.05f) {
          model = glm::translate(model, Vec3(0.0f, 0.03f - size.y * 0.5f, 0.0f));
          size.y = 0.06f;
        }
        out.add(Shape::box, glm::scale(model, size), colour_drawn, surface);
        break;
      }
      case RenderShape::sphere:
        out.add(Shape::sphere, glm::scale(model, Vec3(r->size.x)), colour);
        break;
      case RenderShape::plane:
        out.add(Shape::quad, glm::scale(model, Vec3(r->size.x, 1.0f, r->size.z)), colour_drawn,
                surface);
        break;
      case RenderShape::capsule: {
        // The ends are the centres of the round caps. A capsule 1 thick and 3 high has them at -1
        // and 1, and the caps reach on to -1.5 and 1.5. A height below the thickness is raised to
        // it, which brings both ends together as a ball.
        const float d = r->size.x, h = std::max(r->size.y, d);
        const Vec3 a = Vec3(model * glm::vec4(0, -(h - d) * 0.5f, 0, 1));
        const Vec3 b = Vec3(model * glm::vec4(0, (h - d) * 0.5f, 0, 1));
        out.capsule(a, b, d * o.lossy_scale().x, colour);
        break;
      }
    }
  }

  for (Component* c : engine.components_of(engine.registry().info_of<ParticleEffect>())) {
    const auto& p = static_cast<const ParticleEffect&>(*c);
    if (!p.active_and_enabled() || !drawable(p.object())) continue;
    // Skips effects that have not begun, and the next line those that are over. One halted part
    // way, at 0.4 s of 1 s, passes both tests and is still drawn.
    if (!p.is_playing() && p.time() <= 0.0f) continue;
    if (p.time() > p.duration) continue;
    spray(p.object(), p, out);
  }
  if (celebrating_) {
    // A win: confetti rains round the winner, and a night sky lights up with fireworks.
    add_confetti_rain(*celebrating_, 6.0f, now, 977u, out);
    // The three channels of the sky's top colour are summed to tell night from day: (0.02, 0.03,
    // 0.1) makes 0.15 and gets fireworks, (0.4, 0.6, 0.9) makes 1.9 and does not.
    if (look && look->sky_top.x + look->sky_top.y + look->sky_top.z < 0.3f)
      add_fireworks(*celebrating_, drawn_camera_.position, now, 4513u, out);
  }
}

void SceneView::button(const Vec2& min, const Vec2& max, std::string_view label, float font,
                       const Colour& colour, bool focused, DrawList& out) {
  const Vec2 size = max - min;
  const float r = std::min(size.y * 0.3f, 18.0f * scale_);
  // The ring is a larger rectangle laid under the button, of which only the rim shows. Adding the
  // rim's width to the corner radius keeps it equally wide round the corners.
  if (focused) {
    const float g = 5.0f * scale_;
    out.rect(min.x - g, min.y - g, size.x + 2 * g, size.y + 2 * g, {1.0f, 0.85f, 0.2f, 1.0f},
             r + g);
  }
  out.rect(min.x, min.y + 4 * scale_, size.x, size.y, {0, 0, 0, 0.35f * colour.a}, r);
  out.rect(min.x, min.y, size.x, size.y, colour, r);
  // Weighs the channels by how bright they look to choose readable ink: a light grey of 0.9 gets
  // dark words, while pure green reaches 0.59 and still gets white.
  const float lum = 0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b;
  const Colour ink = lum > 0.6f ? Colour{0.1f, 0.1f, 0.12f, colour.a} : Colour{1, 1, 1, colour.a};
  const float px = thumb_.text_size(font);
  out.text(label, (min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f - px * 0.58f, px, ink,
           Align::centre);
}

// Returns the centre nearest to the wanted one that keeps the text on the screen. At scale 1,
// without insets, 200 pixels of text asked for at x = 50 are centred at 108, so they start at the
// margin of 8.
float SceneView::inside_safe_area(std::string_view text, float px, float centre) {
  const float width = text_width(text, px);
  const UiInsets safe = safe_insets(screen_);
  const float left = safe.left + 8.0f * scale_, right = screen_.x - safe.right - 8.0f * scale_;
  // Text wider than the room is centred and overruns both sides evenly. It must return here, as
  // std::clamp is undefined when the lower bound exceeds the upper.
  if (width >= right - left) return (left + right) * 0.5f;
  return std::clamp(centre, left + width * 0.5f, right - width * 0.5f);
}

float SceneView::text_width(std::string_view text, float px) {
  return line_width(text_, text, px);
}

namespace {

// A text inside a panel (an object with a visible image above it in the scene's tree) is read on
// that panel; any other stands over the field.
bool on_a_panel(const GameObject& o) {
  // Starts at the parent, so an image on the text's own object does not count as a panel.
  for (const GameObject* up = o.parent(); up; up = up->parent())
    if (const Image* image = up->get_component<Image>(); image && image->visible()) return true;
  return false;
}

// The words a scene text shows: its own, but for the game-over panel's title, which names what
// happened ("Caught!" in the scene; a clock that ran out caught no one moving).
std::string_view shown_words(const Text& t, const LevelGlance& glance) {
  const GameObject& o = t.object();
  if (glance.reason == CaughtReason::time_ran_out && glance.panel_over &&
      o.parent() == glance.panel_over && o.name() == "Title")
    return kOverTimeUp;
  return t.text();
}

}  // namespace

void SceneView::ui(Engine& engine, const ViewState& state, DrawList& out) {
  const Scene* scene = engine.scene();
  if (!scene) return;
  // Images, texts and buttons in scene order: the three kinds' tables merged by creation.
  TypeRegistry& kinds = engine.registry();
  // The order matters: the index of a table is the `kind` tested below, 0 for images, 1 for texts
  // and 2 for buttons.
  const std::vector<Component*>* tables[] = {&engine.components_of(kinds.info_of<Image>()),
                                             &engine.components_of(kinds.info_of<Text>()),
                                             &engine.components_of(kinds.info_of<UiButton>())};
  std::size_t next[3] = {0, 0, 0};
  int clickable = 0;
  for (;;) {
    int kind = -1;
    for (int k = 0; k < 3; ++k) {
      if (next[k] == tables[k]->size()) continue;
      // Picks the lowest serial among the three heads, which gives creation order provided each
      // table is itself sorted by serial. Images 3 and 9, text 5 and button 7 come out as 3, 5, 7,
      // 9.
      if (kind < 0 || (*tables[k])[next[k]]->serial() < (*tables[kind])[next[kind]]->serial())
        kind = k;
    }
    if (kind < 0) break;
    // The index advances here, before any `continue`, or a hidden element would be met again
    // forever.
    const auto& e = static_cast<const UiElement&>(*(*tables[kind])[next[kind]++]);
    const GameObject& o = e.object();
    if (o.scene() != scene || !o.active_in_hierarchy() || !e.visible()) continue;
    // A button is drawn as large as a thumb needs, as the input takes its presses.
    const UiRect r = e.layout.rect(screen_, kind == 2 ? thumb_.target : 0.0f);
    const Colour colour{e.colour.x, e.colour.y, e.colour.z, e.alpha};
    if (kind == 0) {
      // An image the size of the whole canvas is a backdrop: it fills any screen shape.
      if (e.layout.size.x >= kUiCanvas.x && e.layout.size.y >= kUiCanvas.y)
        out.rect(0, 0, screen_.x, screen_.y, colour);
      else
        out.rect(r.min.x, r.min.y, r.max.x - r.min.x, r.max.y - r.min.y, colour);
    } else if (kind == 1) {
      const auto& t = static_cast<const Text&>(e);
      if (&t == glancer_.last().clock) continue;  // the level display draws the clock
      const std::string_view words = shown_words(t, glancer_.last());
      const float px = thumb_.text_size(t.font_size * scale_);
      // A text raised to the least size an eye reads may outgrow its box: kept on the screen,
      // inside the safe area.
      const float cx = inside_safe_area(words, px, (r.min.x + r.max.x) * 0.5f);
      const float cy = (r.min.y + r.max.y) * 0.5f - px * 0.58f;
      if (!on_a_panel(o))
        plate_under(out, cx, cy, text_width(words, px), px, Align::centre, colour, colour.a);
      // A dark outline keeps text readable over the field and over the red tint.
      out.text(words, cx + 2 * scale_, cy + 2 * scale_, px, {0, 0, 0, 0.55f * colour.a},
               Align::centre);
      out.text(words, cx, cy, px, colour, Align::centre);
    } else {
      const auto& b = static_cast<const UiButton&>(e);
      // The focus counts only clickable buttons that are drawn, from 0, so 1 rings the second of
      // them and a negative focus rings none.
      const bool focused = b.clickable() && clickable == state.focus;
      if (b.clickable()) ++clickable;
      Colour c = colour;
      // Mixes two fifths of mid grey into a disabled button: a channel of 1 becomes 0.8 and one of
      // 0 becomes 0.2. The last term restores the alpha that the factor 0.6 took away.
      if (!b.interactable) c = c * 0.6f + Colour(0.2f, 0.2f, 0.2f, 0.4f * c.a);
      button(r.min, r.max, b.label, b.font_size * scale_, c, focused, out);
    }
  }
}

void SceneView::adverts(Engine& engine, DrawList& out) {
  const AdvertService* ads = engine.system<AdvertService>();
  if (!ads) return;
  const float s = scale_;
  if (ads->banner_visible()) {
    const float w = 468.0f * s, h = 60.0f * s;
    // Starts at the bottom centre, and each case changes only the axis that differs, which is why
    // bottom_center has nothing to do.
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
    const float px = thumb_.text_size(22 * s);
    out.text("AD", x + 35 * s, y + (h - px) * 0.5f, px, {0.1f, 0.1f, 0.1f, 1}, Align::centre);
    // The placement's name where the banner has room for it.
    label_.assign("Test banner");
    // The words begin 80 scaled pixels in, which leaves 10 at the right. The width is estimated at
    // 0.58 of the text size per byte: at scale 1 and 22 pixels, 29 characters fit in 378, so a
    // name of up to 13 is shown.
    const float room = w - 90 * s;
    if ((label_.size() + 5 + ads->banner_placement().size()) * 0.58f * px < room)
      label_.append("  -  ").append(ads->banner_placement());
    out.text(label_, x + 80 * s, y + (h - px) * 0.5f, px, {1, 1, 1, 1});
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
      // The extra pixel overlaps the next bar and hides seams where a seventh of the width is not
      // whole.
      out.rect(w * static_cast<float>(i), screen_.y * 0.25f, w + 1, screen_.y * 0.4f, bars[i]);
    }
    out.rect(0, screen_.y * 0.65f, screen_.x * t, 10 * s, {1.0f, 0.8f, 0.1f, 1.0f});
    out.text("Test video advert", screen_.x * 0.5f, screen_.y * 0.08f, thumb_.text_size(48 * s),
             {1, 1, 1, 1}, Align::centre);
    label_.assign(video);
    // Rounded up below, so a viewer never reads 0 while time remains: 15 s at 0.9 of the way
    // leaves 1.5 and shows 2. The maximum guards against progress past 1.
    const float seconds = ads->settings().video_seconds * (1.0f - t);
    char countdown[64];
    std::snprintf(countdown, sizeof countdown, "  -  ends in %d s",
                  static_cast<int>(std::ceil(std::max(0.0f, seconds))));
    label_ += countdown;
    out.text(label_, screen_.x * 0.5f, screen_.y * 0.72f, thumb_.text_size(30 * s),
             {0.9f, 0.9f, 0.9f, 1}, Align::centre);
    const AdvertLayout l = AdvertLayout::for_screen(screen_, pixel_scale_);
    button(l.close_min, l.close_max, "Skip  X", 28 * s, {0.9f, 0.9f, 0.9f, 0.95f}, false, out);
  }
}

void SceneView::touch_controls(const ViewState& state, bool attack, DrawList& out) {
  const TouchLayout l = TouchLayout::for_screen(screen_, pixel_scale_);
  // While held, the stick is drawn where the state puts it. Otherwise base and knob both rest at
  // the layout's home place, the knob centred.
  const Vec2 base = state.stick_held ? state.stick_base : l.stick_home;
  const Vec2 knob = state.stick_held ? state.stick_knob : l.stick_home;
  const float r = l.stick_radius, k = r * 0.45f;
  // A corner radius of half the side turns the square into a circle, as it does for the knob and
  // the buttons below.
  out.rect(base.x - r, base.y - r, 2 * r, 2 * r, {1, 1, 1, state.stick_held ? 0.25f : 0.14f}, r);
  out.rect(knob.x - k, knob.y - k, 2 * k, 2 * k, {1, 1, 1, state.stick_held ? 0.7f : 0.4f}, k);
  auto round_button = [&](const Vec2& c, float radius, bool held, std::string_view label) {
    out.rect(c.x - radius, c.y - radius, 2 * radius, 2 * radius, {1, 1, 1, held ? 0.6f : 0.25f},
             radius);
    const float px = thumb_.text_size(radius * 0.55f);
    const Colour white{1, 1, 1, 1};
    plate_under(out, c.x, c.y - px * 0.58f, text_width(label, px), px, Align::centre, white);
    out.text(label, c.x, c.y - px * 0.58f, px, white, Align::centre);
  };
  round_button(l.jump, l.jump_radius, state.jump_held, "Jump");
  if (attack) round_button(l.attack, l.attack_radius, state.attack_held, "Hit");
}

}  // namespace rl
