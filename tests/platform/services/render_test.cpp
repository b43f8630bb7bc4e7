// Materials, renderers and particle effects as scene data.

#include <gtest/gtest.h>

#include "platform/render/particle_effect.hpp"
#include "platform/render/pose_blend.hpp"
#include "platform/render/renderer.hpp"
#include "platform/render/scene_look.hpp"
#include "service_fixture.hpp"

namespace rl {
namespace {

using testing::ServiceTest;

class RenderTest : public ServiceTest {};

TEST_F(RenderTest, RenderersShareOneMaterialByPathAndMayHaveNone) {
  assets.write("materials/grass.json", R"({"name": "Grass", "colour": [0.2, 0.6, 0.1]})");
  assets.write("scenes/S.json", R"({"objects": [
      {"name": "a", "components": [{"type": "Renderer",
          "fields": {"material": "materials/grass.json", "shape": "plane", "size": [10, 1, 10]}}]},
      {"name": "b", "components": [{"type": "Renderer", "fields": {"material": "materials/grass.json"}}]},
      {"name": "c", "components": [{"type": "Renderer", "fields": {"material": null}}]}]})");
  engine.load_scene_now("S");
  const auto* a = engine.find_object("a")->get_component<Renderer>();
  const auto* b = engine.find_object("b")->get_component<Renderer>();
  const auto* c = engine.find_object("c")->get_component<Renderer>();
  ASSERT_NE(a->shared_material(), nullptr);
  EXPECT_EQ(a->shared_material(), b->shared_material());
  EXPECT_EQ(a->shared_material()->name, "Grass");
  EXPECT_EQ(a->shape, RenderShape::plane);
  EXPECT_EQ(c->shared_material(), nullptr);
}

TEST_F(RenderTest, BadMaterialsAndShapesAreRefusedWithTheirPath) {
  struct Case {
    const char* material;
    const char* shape;
    const char* message;
  };
  const Case cases[] = {
      {R"({"colour": [2, 0, 0]})", "box", "materials/m.json: /colour/0"},
      {R"({"color": [1, 0, 0]})", "box", "materials/m.json: /color"},
      {R"({"colour": [1, 0, 0]})", "cube", "/objects/0/components/0/fields/shape"},
  };
  for (const Case& c : cases) {
    engine.assets().clear_cache();
    assets.write("materials/m.json", c.material);
    assets.write("scenes/S.json",
                 std::string(R"({"objects": [{"name": "a", "components": [{"type": "Renderer",
                 "fields": {"shape": ")") +
                     c.shape + R"(", "material": "materials/m.json"}}]}]})");
    try {
      engine.load_scene_now("S");
      ADD_FAILURE() << "accepted " << c.material << " " << c.shape;
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(RenderTest, SceneLookReadsItsFieldsAndRefusesUnknownProps) {
  assets.write("scenes/S.json", R"({"objects": [
      {"id": "floor", "name": "Floor"},
      {"name": "Look", "components": [{"type": "SceneLook", "fields": {"field": {"ref": "floor"},
          "sky_top": [0.1, 0.1, 0.3], "props": "lamps", "sun_disc": false}}]}]})");
  engine.load_scene_now("S");
  const auto* look = engine.find_object("Look")->get_component<SceneLook>();
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->field.get(), engine.find_object("Floor"));
  EXPECT_EQ(look->props, SceneProps::lamps);
  EXPECT_FALSE(look->sun_disc);
  EXPECT_EQ(look->sky_top, Vec3(0.1f, 0.1f, 0.3f));

  assets.write("scenes/T.json", R"({"objects": [{"name": "Look",
      "components": [{"type": "SceneLook", "fields": {"props": "castles"}}]}]})");
  try {
    engine.load_scene_now("T");
    ADD_FAILURE() << "accepted unknown props";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("/objects/0/components/0/fields/props"), std::string::npos)
        << e.what();
  }
}

TEST_F(RenderTest, ParticleEffectClockPlaysStopsRewindsAndEnds) {
  GameObject& o = engine.create_object("Spark");
  auto& fx = engine.add_component<ParticleEffect>(o);
  fx.duration = 0.5f;
  run(1);
  o.set_position({1.0f, 2.0f, 3.0f});
  fx.play();
  run(3);
  EXPECT_TRUE(fx.is_playing());
  EXPECT_NEAR(fx.time(), 0.3f, 1e-5f);
  fx.stop();
  run(2);
  EXPECT_NEAR(fx.time(), 0.3f, 1e-5f);  // held where it stopped
  fx.rewind();
  EXPECT_EQ(fx.time(), 0.0f);
  EXPECT_FALSE(fx.is_playing());
  fx.play();
  run(6);
  EXPECT_FALSE(fx.is_playing());  // ran out by itself
  fx.play();                      // a finished run starts again from 0
  EXPECT_EQ(fx.time(), 0.0f);
  EXPECT_TRUE(fx.is_playing());

  const auto lines = trace_lines("effect");
  ASSERT_EQ(lines.size(), 4u) << engine_trace();
  EXPECT_NE(lines[0].find(R"("object":"Spark","action":"play","position":[1,2,3])"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(R"("action":"stop")"), std::string::npos);
}

// Moves its object along +x by `step` units in every fixed step, or in every frame.
class Mover : public Component {
 public:
  float step = 0.1f;
  bool per_frame = false;
  void fixed_step() override {
    if (!per_frame) object().set_position(object().position() + Vec3(step, 0, 0));
  }
  void update() override {
    if (per_frame) object().set_position(object().position() + Vec3(step, 0, 0));
  }
};

// At 60 frames a second over 50 steps a second, an object moved in fixed steps is drawn where
// the game time has brought it, one step behind (so frames without a step still move it on); an
// object moved per frame, one that jumps, and one that has not been through a step are drawn
// where they stand.
TEST_F(RenderTest, PoseBlendDrawsFixedStepMoversAtTheFrameTime) {
  engine.registry().add<Mover>("Mover");
  auto& blend = engine.add_system<PoseBlend>();
  GameObject& stepped = engine.create_object("Stepped");
  engine.add_component<Mover>(stepped);
  GameObject& framed = engine.create_object("Framed");
  engine.add_component<Mover>(framed).per_frame = true;
  GameObject& jumper = engine.create_object("Jumper");
  engine.add_component<Mover>(jumper).step = 5.0f;
  const float dt = 1.0f / 60.0f;
  engine.frame(dt);  // starts
  double time = 0;   // game time the first frame did not count
  float last = -1;
  for (int frame = 0; frame < 30; ++frame) {
    engine.frame(dt);
    time += dt;
    const float f = engine.fixed_step_fraction();
    const float x = blend.drawn_position(stepped, f).x;
    // 0.1 a step is 5 units a second; drawn one step late, continuously.
    EXPECT_NEAR(x, 5.0 * (time + dt) - 0.1, 1e-3) << "frame " << frame;
    EXPECT_GT(x, last) << "frame " << frame << " repeats";
    last = x;
    EXPECT_EQ(blend.drawn_position(framed, f), framed.position());
    EXPECT_EQ(blend.drawn_position(jumper, f), jumper.position());
  }
  GameObject& fresh = engine.create_object("Fresh");
  fresh.set_position({1, 2, 3});
  EXPECT_EQ(blend.drawn(fresh, 0.5f).position, Vec3(1, 2, 3));
}

}  // namespace
}  // namespace rl
