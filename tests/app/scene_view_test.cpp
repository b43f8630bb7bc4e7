// The scene view turns a running scene into draw lists, with no window or GL.

#include "app/windowed/scene_view.hpp"

#include <gtest/gtest.h>

#include "app/setup/setup.hpp"
#include "app/windowed/gl_renderer.hpp"
#include "field_assets.hpp"
#include "platform/animation/animator.hpp"
#include "platform/engine.hpp"
#include "platform/ui/ui_button.hpp"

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
  EXPECT_TRUE(has_colour(Shape::box, {0.95f, 0.5f, 0.1f, 1}));   // the robot's dress
  // The runner is a figure (torso, arms, legs) in its suit colour, not a plain capsule.
  int suit = 0;
  for (const Instance& i : list_.instances(Shape::cylinder))
    suit += glm::length(i.colour - Colour{0.1f, 0.55f, 0.45f, 1}) < 1e-3f;
  EXPECT_GE(suit, 3);
  // 12 blood particles in the default effect colour.
  int blood = 0;
  for (const Instance& i : list_.instances(Shape::box))
    blood += glm::length(i.colour - Colour{0.8f, 0.05f, 0.05f, 1}) < 1e-3f;
  EXPECT_EQ(blood, 12);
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

TEST(ShaderHeader, OneSourceForDesktopAndPhones) {
  EXPECT_EQ(GlRenderer::shader_header(false), "#version 330 core\n");
  EXPECT_EQ(GlRenderer::shader_header(true).rfind("#version 300 es\nprecision highp float;", 0),
            0u);
}

}  // namespace
}  // namespace rl
