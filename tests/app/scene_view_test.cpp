// The scene view turns a running scene into draw lists, with no window or GL.

#include "app/windowed/render/scene_view.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/setup/setup.hpp"
#include "app/windowed/render/gl_renderer.hpp"
#include "field_assets.hpp"
#include "platform/animation/animator.hpp"
#include "platform/engine.hpp"
#include "platform/ui/ui_button.hpp"
#include "real_levels.hpp"

namespace rl {
namespace {

class SceneViewTest : public ::testing::Test {
 protected:
  SceneViewTest() {
    testing::write_field(assets_);
    EngineConfig config;
    config.assets_root = assets_.root();
    engine_ = std::make_unique<Engine>(config);
    install_game(*engine_);
    engine_->load_scene_list("scenes/scenes.json");
    engine_->load_scene_now("Field");
    engine_->frame(1.0f / 60.0f);
  }
  bool has_text(std::string_view s) const {
    for (const OverlayItem& i : list_.overlay())
      if (i.is_text && list_.text_at(i.index).text == s) return true;
    return false;
  }
  bool has_colour(Shape shape, const Colour& c) const {
    for (const Instance& i : list_.instances(shape))
      if (glm::length(i.colour - c) < 1e-3f) return true;
    return false;
  }

  testing::TempAssets assets_;
  std::unique_ptr<Engine> engine_;
  SceneView view_;
  DrawList list_;
};

TEST_F(SceneViewTest, DrawsRenderersFiguresTheRobotParticlesAndTheUi) {
  view_.build(*engine_, {}, 1280, 720, list_);
  EXPECT_EQ(list_.instances(Shape::quad).size(), 1u);            // the floor
  EXPECT_TRUE(has_colour(Shape::box, {0.9f, 0.05f, 0.05f, 1}));  // the red line
  EXPECT_TRUE(has_colour(Shape::cone, {0.95f, 0.5f, 0.1f, 1}));  // the robot's skirt
  // The runner is a figure (torso, arms, legs) in its suit colour, not a plain capsule.
  int suit = 0;
  for (const Instance& i : list_.instances(Shape::cylinder))
    suit += glm::length(i.colour - Colour{0.1f, 0.55f, 0.45f, 1}) < 1e-3f;
  EXPECT_GE(suit, 3);
  // The default effect's 12 particles spray as 24 drops in its colour, drawn blended.
  int blood = 0;
  for (const Shape shape : {Shape::droplet, Shape::disc})
    for (const Instance& i : list_.instances(shape))
      blood += glm::length(glm::vec3(i.colour) - glm::vec3(0.8f, 0.05f, 0.05f)) < 1e-3f;
  EXPECT_EQ(blood, 24);
  EXPECT_TRUE(has_text("00:50"));
  EXPECT_TRUE(has_text("Go"));
}

TEST_F(SceneViewTest, RunningMovesTheLimbsAndFocusRingsTheButton) {
  auto limbs = [&] {
    std::vector<glm::mat4> out;
    for (const Instance& i : list_.instances(Shape::cylinder)) out.push_back(i.model);
    return out;
  };
  view_.build(*engine_, {}, 1280, 720, list_);
  const auto standing = limbs();
  GameObject* runner = engine_->find_object("Runner");
  ASSERT_NE(runner, nullptr);
  runner->get_component<Animator>()->set_bool("Run", true);
  for (int i = 0; i < 12; ++i) {  // the figure moves forward at 4 units a second
    runner->set_position(runner->position() + Vec3(0, 0, 4.0f / 60.0f));
    engine_->frame(1.0f / 60.0f);
    view_.build(*engine_, {}, 1280, 720, list_);
  }
  const auto running = limbs();
  ASSERT_EQ(standing.size(), running.size());
  int moved = 0;
  for (std::size_t i = 0; i < running.size(); ++i) {
    const glm::mat4 d = running[i] - standing[i];
    moved += glm::length(glm::vec3(d[0])) + glm::length(glm::vec3(d[1])) > 0.05f;
  }
  EXPECT_GE(moved, 4) << "arms and legs swing when running";

  std::vector<UiButton*> buttons;
  SceneView::clickable_buttons(*engine_, buttons);
  ASSERT_EQ(buttons.size(), 1u);
  ViewState focused;
  focused.focus = 0;
  const std::size_t plain = [&] {
    view_.build(*engine_, {}, 1280, 720, list_);
    return list_.overlay().size();
  }();
  view_.build(*engine_, focused, 1280, 720, list_);
  EXPECT_EQ(list_.overlay().size(), plain + 1);  // the ring around the focused button
}

// Each level's look comes from its scene: the sky and light differ from level to level, the
// floor is drawn as a mown field with lines, and the props of the look stand along its sides.
// Limbs, cones and drops are placed by along(): the same turn as the shortest rotation from up,
// built without angles, and as exact near straight down, where a half-way quaternion loses it.
TEST(DrawListAlong, TurnsUpOntoTheDirectionAsTheShortestRotationDoes) {
  const Vec3 centre{1.0f, 2.0f, -3.0f}, size{0.2f, 1.5f, 0.3f};
  const Vec3 directions[] = {{0, 1, 0},           {0, -1, 0},          {1e-4f, -1, 0},
                             {0, -1, 3e-3f},      {1, 0, 0},           {0, 0, -1},
                             {0.3f, -0.9f, 0.2f}, {-0.5f, 0.5f, 0.7f}, {0.01f, 1, -0.02f}};
  for (Vec3 d : directions) {
    d = glm::normalize(d);
    const glm::mat4 want = glm::scale(
        glm::translate(glm::mat4(1.0f), centre) * glm::mat4_cast(from_to_rotation(kUp, d)), size);
    const glm::mat4 got = along(centre, d, size);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        EXPECT_NEAR(got[c][r], want[c][r], 2e-5f)
            << "direction " << d.x << " " << d.y << " " << d.z << ", column " << c << " row " << r;
    // Its y axis is the direction at the asked length, its other axes square to it.
    const Vec3 y = Vec3(got[1]) / size.y, x = Vec3(got[0]) / size.x, z = Vec3(got[2]) / size.z;
    EXPECT_NEAR(glm::length(y - d), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::dot(x, y), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(z, y), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(x), 1.0f, 1e-5f);
  }
}

TEST(SceneLooks, EveryLevelDrawsItsOwnSkyFieldAndProps) {
  EngineConfig config;
  config.assets_root = std::filesystem::path(REDLIGHT_SOURCE_DIR) / "assets";
  Engine engine(config);
  install_game(engine);
  engine.load_scene_list("scenes/scenes.json");
  SceneView view;
  DrawList list;
  std::vector<Colour> skies;
  for (const std::string& scene : testing::shipped_level_scenes()) {
    SCOPED_TRACE(scene);
    engine.load_scene_now(scene);
    engine.frame(1.0f / 60.0f);
    view.build(engine, {}, 640, 360, list);
    for (const Colour& other : skies) EXPECT_GT(glm::length(list.clear_colour - other), 0.05f);
    skies.push_back(list.clear_colour);
    int field = 0;
    for (const Instance& i : list.instances(Shape::box))
      field += i.params.x == static_cast<float>(Surface::field) && i.params.z > 10.0f;
    EXPECT_EQ(field, 1) << "the floor is drawn as a field with side lines";
    // Props along both sides: well over a hundred instances beyond the field's edges.
    int beside = 0;
    for (int s = 0; s < kShapeCount; ++s)
      for (const Instance& i : list.instances(static_cast<Shape>(s))) {
        const float x = std::abs(i.model[3].x);
        beside += x > 16.0f && x < 40.0f;
      }
    EXPECT_GT(beside, 100);
  }
}

TEST(ShaderHeader, OneSourceForDesktopAndPhones) {
  EXPECT_EQ(GlRenderer::shader_header(false), "#version 330 core\n");
  EXPECT_EQ(GlRenderer::shader_header(true).rfind("#version 300 es\nprecision highp float;", 0),
            0u);
}

}  // namespace
}  // namespace rl
