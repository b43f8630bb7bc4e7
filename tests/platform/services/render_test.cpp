// Materials, renderers and particle effects as scene data.

#include <gtest/gtest.h>

#include "platform/render/particle_effect.hpp"
#include "platform/render/renderer.hpp"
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

}  // namespace
}  // namespace rl
