#pragma once
// Turns the running scene into a DrawList, with no window or GL involved (so it is measured and
// tested headless). What it draws:
//   - every enabled Renderer on an active object (box, sphere, capsule, plane in its material's
//     colour), seen from the camera placement's pose;
//   - objects with an Animator as articulated figures built from primitives (body, head, arms,
//     legs), posed from the animator's current state and parameters: standing, running (a cycle
//     whose pace follows how fast the figure moves), airborne, dying (a fall that ends lying),
//     the victory pose; a figure's capsule renderer gives its colour instead of being drawn;
//   - the watcher robot (an Animator with the bool "Rotation"): its head and body turn about to
//     face the field while "Rotation" is set and back while "Idle" is;
//   - playing particle effects (blood as drops that spray, fall, splash and fade);
//   - the UI in scene order (images, texts, buttons with the keyboard focus ring), the adverts
//     (a test banner at the bottom centre, a full-screen test video with its countdown and close
//     button) and the on-screen touch controls (the pause menu is MenuScreens').

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/windowed/render/draw_list.hpp"
#include "app/windowed/render/presentation_camera.hpp"
#include "app/windowed/render/scenery.hpp"
#include "app/windowed/render/view_helpers.hpp"
#include "app/windowed/screens/hud_layout.hpp"
#include "app/windowed/screens/hud_view.hpp"
#include "levels/level_glance.hpp"
#include "platform/camera/camera_placement.hpp"
#include "platform/math.hpp"
#include "platform/render/pose_blend.hpp"

namespace rl {

class Animator;
class Ghost;
class ParticleEffect;
class Renderer;
class SceneLook;
class Engine;
class GameObject;
class TextCache;
class UiButton;

// What the front end adds on top of the scene.
struct ViewState {
  int focus = -1;  // index of the focused clickable button (keyboard/gamepad); -1: none
  bool muted = false;
  bool touch_controls = true;  // draw the on-screen stick and buttons
  bool stick_held = false;
  Vec2 stick_base{0.0f}, stick_knob{0.0f};
  bool attack_held = false, jump_held = false;
  float pixel_scale = 1.0f;  // drawable pixels per window unit: the least sizes for a thumb
  bool touch_input = false;  // the player plays by touch: no keys named on screen
  // The ghost of the level's best run, drawn as a see-through figure (presentation only).
  const Ghost* ghost = nullptr;
};

// The advert video's close button on a screen of `screen` pixels (`pixel_scale` drawable pixels
// per window unit: at least a thumb's size).
struct AdvertLayout {
  Vec2 close_min, close_max;
  static AdvertLayout for_screen(const Vec2& screen, float pixel_scale = 1.0f);
};

class SceneView {
 public:
  // `text` (may be null) measures strings for layout; without it sizes are estimated.
  explicit SceneView(TextCache* text = nullptr) : text_(text), hud_(text) {}

  // Fills `out` for a frame of `width` x `height` pixels.
  void build(Engine& engine, const ViewState& state, int width, int height, DrawList& out);

  // What the level shows this frame (read in the latest build()).
  const LevelGlance& glance() const { return glancer_.last(); }
  // Whether the on-screen touch controls are drawn in the latest build(), and the attack button.
  bool touch_shown() const { return touch_shown_; }
  bool attack_shown() const { return attack_shown_; }
  // Where the player's figure was drawn on the screen in the latest build (pixels, from the
  // top left), and whether it was drawn at all: what no panel, banner or control may cover.
  const UiRect& player_on_screen() const { return player_box_; }
  bool player_drawn() const { return player_drawn_; }
  // With --trace-camera, writes the camera as the latest build drew it (blended with what it
  // follows) to the trace as a "view" event: the pacing of what the player sees, read off it.
  void trace_drawn_camera(Engine& engine) const;

  // The clickable buttons of the running scene in drawing order (for keyboard focus).
  static void clickable_buttons(Engine& engine, std::vector<UiButton*>& out);

 private:
  struct Motion {
    Vec3 last{0.0f};
    float speed = 0.0f;      // smoothed horizontal units per second
    float phase = 0.0f;      // run cycle, radians
    float robot_yaw = 0.0f;  // degrees turned from rest (robots)
    float head_yaw = 0.0f;
    float rest_yaw = 0.0f;  // the robot's heading at rest (degrees)
    bool rest_known = false;
    std::uint64_t seen_frame = 0;
    // The animator's state as last seen (its name's id) and what its name says of the pose,
    // read from the name only when the state changes.
    int state_id = 0;
    bool state_known = false;
    view_helpers::NamedPose named = view_helpers::NamedPose::none;
    // The pose being timed (dying, victory or neither) and when it began.
    view_helpers::Pose timed = view_helpers::Pose::stand;
    double state_since = 0.0;
  };

  // What the view draws from the scene, by kind: rebuilt only when the engine's tables of
  // animators or renderers change (a scene loads, a figure is spawned or goes), never per object
  // per frame. A figure is an animator; its body is the first enabled capsule renderer on its
  // object or a direct child, which the figure is drawn in place of.
  struct FigureRow {
    GameObject* object = nullptr;
    const Animator* animator = nullptr;
    std::uint32_t bodies_begin = 0, bodies_end = 0;  // its capsules' rows in renderers_
  };
  struct RendererRow {
    const Renderer* renderer = nullptr;
    std::uint64_t body_frame = 0;  // drawn as a figure's body in this frame
  };
  void refresh_tables(Engine& engine);

  void camera(Engine& engine, DrawList& out);
  void world(Engine& engine, DrawList& out);
  void figure(const GameObject& o, const Animator& a, const Colour& colour,
              const DrawnPose& drawn_pose, Motion& m, double now, float dt, DrawList& out);
  void ghost(const Ghost& g, double scene_time, double now, float dt, DrawList& out);
  void robot(GameObject& o, const Animator& a, const Colour& colour, float height, Motion& m,
             float dt, DrawList& out);
  void spray(const GameObject& o, const ParticleEffect& p, DrawList& out);
  const SceneLook* scene_look(Engine& engine);
  FieldExtent field_extent(const GameObject* floor) const;
  void ui(Engine& engine, const ViewState& state, DrawList& out);
  // The centre of a text of `px` pixels that keeps it inside the screen's safe area, as near
  // `centre` as it can.
  float inside_safe_area(std::string_view text, float px, float centre);
  float text_width(std::string_view text, float px);
  void adverts(Engine& engine, DrawList& out);
  void touch_controls(const ViewState& state, bool attack, DrawList& out);
  void button(const Vec2& min, const Vec2& max, std::string_view label, float font,
              const Colour& colour, bool focused, DrawList& out);
  Motion& motion_of(const GameObject& o);
  // Widens the player's box on the screen by the outline points (world) of its figure, each
  // `radius` units round.
  void note_player(const Vec3* points, std::size_t count, float radius, const DrawList& out);
  // Where `o` is drawn this frame: blended between the last two fixed steps when the engine has
  // a PoseBlend, else where it stands.
  DrawnPose drawn(const GameObject& o) const;

  TextCache* text_;
  LevelGlancer glancer_;
  HudLayout hud_layout_;
  ThumbSizes thumb_;
  HudView hud_;
  PresentationCamera presentation_;
  const PoseBlend* blend_ = nullptr;
  float fraction_ = 1.0f;
  CameraPose drawn_camera_;  // as the latest build drew it
  UiRect player_box_;
  bool player_drawn_ = false;
  bool touch_shown_ = false, attack_shown_ = false;
  Ref<SceneLook> look_;
  FieldExtent field_;
  Vec2 screen_{1.0f};
  float scale_ = 1.0f;                                // pixels per canvas unit
  float pixel_scale_ = 1.0f;                          // drawable pixels per window unit
  std::unordered_map<std::uint64_t, Motion> motion_;  // by object handle
  Motion ghost_motion_;  // the ghost's figure (its object is another engine's)
  std::vector<UiButton*> buttons_;
  std::vector<FigureRow> figures_;
  std::vector<RendererRow> renderers_;
  std::vector<std::uint32_t> body_rows_;                   // figures' capsules, rows of renderers_
  std::vector<Ref<GameObject>> arches_;                    // the finish lines (tagged "LigneRed")
  std::uint64_t animators_seen_ = 0, renderers_seen_ = 0;  // the engine's kind versions
  std::uint64_t frame_ = 0;
  std::string label_;  // reused formatting buffer
  // The red line's contact in the level on screen: the player it was, when (game time) and
  // where; the burst of confetti goes off from it.
  const void* finish_player_ = nullptr;
  double finished_at_ = 0.0;
  Vec3 contact_{0.0f};
  // A figure in its victory pose this frame (where), and which level's celebration it does.
  std::optional<Vec3> celebrating_;
  int celebration_ = 0;
};

}  // namespace rl
