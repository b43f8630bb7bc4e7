// The navigation service inside the engine: the mesh built from a scene's NavSurface and
// NavObstacle components, NavAgent fields reaching the crowd, objects following their agents,
// the once-per-agent warning, and what scene changes and late joiners do.

#include "platform/navigation/navigation_system.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base64.hpp"
#include "platform/checksum.hpp"
#include "platform/engine.hpp"
#include "platform/navigation/baked_nav_mesh.hpp"
#include "platform/navigation/nav_agent.hpp"
#include "platform/navigation/nav_obstacle.hpp"
#include "platform/navigation/nav_surface.hpp"
#include "temp_assets.hpp"

namespace rl {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Asks its object's agent for `target` every frame while `go` is set, as the runners do.
class Driver : public Component {
 public:
  Vec3 target{0.0f};
  bool go = true;
  bool found = false;
  void update() override {
    if (go) found = object().get_component<NavAgent>()->set_destination(target);
  }
  static void register_type(TypeRegistry& r) {
    r.add<Driver>("Driver").field("target", &Driver::target).field("go", &Driver::go);
  }
};

// A floor 10 x 30 with a wall across it at z 15 from the left edge to x 2; a runner at the near
// end asked for the far end, and a second one standing by.
constexpr const char* kField = R"({"objects": [
  {"name": "Floor", "position": [0, -0.5, 15],
   "components": [{"type": "NavSurface", "fields": {"size": [10, 1, 30]}}]},
  {"name": "Wall", "position": [-1.5, 1, 15],
   "components": [{"type": "NavObstacle", "fields": {"size": [7, 2, 1]}}]},
  {"name": "Runner", "position": [-3, 0, 5],
   "components": [{"type": "NavAgent",
                   "fields": {"radius": 0.4, "height": 1.8, "speed": 6, "acceleration": 40,
                              "angular_speed": 720, "stopping_distance": 0.3}},
                  {"type": "Driver", "fields": {"target": [-3, 0, 25]}}]},
  {"name": "Other", "position": [3, 0, 2],
   "components": [{"type": "NavAgent", "fields": {"radius": 0.4}},
                  {"type": "Driver", "fields": {"target": [3, 0, 2], "go": false}}]}
]})";

// No walkable floor at all.
constexpr const char* kBare = R"({"objects": [
  {"name": "Lost", "position": [0, 0, 0],
   "components": [{"type": "NavAgent"}, {"type": "Driver", "fields": {"target": [0, 0, 5]}}]}
]})";

class NavigationSystemTest : public ::testing::Test {
 protected:
  NavigationSystemTest() : engine(config()) {
    engine.add_system<NavigationSystem>();
    register_navigation_components(engine.registry());
    Driver::register_type(engine.registry());
    engine.log().add_sink(log.sink());
    assets.write("scenes/Field.json", kField);
    assets.write("scenes/Bare.json", kBare);
  }
  EngineConfig config() {
    EngineConfig c;
    c.assets_root = assets.root();
    return c;
  }
  void run(float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) engine.frame(kDt);
  }
  GameObject& object(const char* name) { return *engine.find_object(name); }
  NavAgent& agent(const char* name) { return *object(name).get_component<NavAgent>(); }
  Driver& driver(const char* name) { return *object(name).get_component<Driver>(); }
  NavigationSystem& nav() { return navigation(engine); }

  testing::TempAssets assets;
  LogCapture log;
  Engine engine;
};

TEST_F(NavigationSystemTest, RunnerFollowsItsAgentRoundTheWallFacingWhereItGoes) {
  engine.load_scene_now("Field");
  ASSERT_NE(nav().mesh(), nullptr);
  EXPECT_GT(nav().mesh()->polygon_count(), 0);
  EXPECT_EQ(nav().crowd()->agent_count(), 2);
  EXPECT_EQ(nav().mesh()->settings().agent_radius, 0.4f) << "the widest agent's radius";

  bool entered_wall = false, faced_ahead = true;
  for (int i = 0; i < 8 * 60; ++i) {
    engine.frame(kDt);
    const GameObject& r = object("Runner");
    const Vec3 p = r.position();
    if (std::fabs(p.z - 15) < 0.5f && p.x < 2.0f) entered_wall = true;
    const Vec3 v = agent("Runner").velocity();
    // Turning at 720 degrees a second, it faces its velocity within a frame or two.
    if (glm::length(v) > 5.5f && angle(r.forward(), Vec3{v.x, 0, v.z}) > 15.0f) {
      faced_ahead = false;
    }
  }
  EXPECT_TRUE(driver("Runner").found);
  EXPECT_FALSE(entered_wall);
  EXPECT_TRUE(faced_ahead);
  EXPECT_LT(glm::length(object("Runner").position() - Vec3{-3, 0, 25}), 0.5f);
  EXPECT_NEAR(object("Runner").position().y, 0.0f, 0.01f) << "feet on the floor";
  EXPECT_FALSE(agent("Runner").has_destination());
  EXPECT_EQ(log.count(LogLevel::warning), 0u);
}

TEST_F(NavigationSystemTest, FieldsReachTheCrowdSetByMethodOrDirectly) {
  engine.load_scene_now("Field");
  run(0.5f);
  EXPECT_NEAR(glm::length(agent("Runner").velocity()), 6.0f, 0.05f) << "speed from the scene";

  agent("Runner").speed = 2.0f;  // a field write is taken up at the next frame
  run(0.5f);
  EXPECT_NEAR(glm::length(agent("Runner").velocity()), 2.0f, 0.05f);

  agent("Runner").set_speed(0);  // as a runner's Death() does
  const Vec3 fell_at = object("Runner").position();
  run(1);
  EXPECT_EQ(object("Runner").position(), fell_at);
  EXPECT_EQ(agent("Runner").velocity(), Vec3(0));
  EXPECT_TRUE(driver("Runner").found) << "a fallen runner still sets its destination";
}

TEST_F(NavigationSystemTest, StoppedAgentHaltsAndResumesItsWay) {
  engine.load_scene_now("Field");
  run(0.5f);
  agent("Runner").set_stopped(true);
  EXPECT_TRUE(agent("Runner").is_stopped());
  run(0.5f);  // 6 units/s braking at 40 units/s^2 takes 0.15 s
  const Vec3 halted = object("Runner").position();
  run(1);
  EXPECT_EQ(object("Runner").position(), halted);
  agent("Runner").set_stopped(false);
  run(0.5f);
  EXPECT_GT(glm::length(object("Runner").position() - halted), 2.0f);
}

TEST_F(NavigationSystemTest, UnreachableDestinationIsWarnedOncePerAgent) {
  engine.load_scene_now("Field");
  driver("Runner").target = {-3, 0, 80};
  driver("Other").target = {40, 0, 2};
  driver("Other").go = true;
  const Vec3 start = object("Other").position();
  run(1);
  EXPECT_FALSE(driver("Runner").found);
  EXPECT_EQ(log.count(LogLevel::warning), 2u);
  EXPECT_TRUE(
      log.contains("NavAgent on 'Runner': no walkable surface lies within 4 units of its "
                   "destination (-3.00, 0.00, 80.00); it stays where it is"));
  EXPECT_TRUE(log.contains("NavAgent on 'Other'"));
  EXPECT_LT(glm::length(object("Other").position() - start), 1e-3f);
  EXPECT_LT(glm::length(object("Runner").position() - Vec3{-3, 0, 5}), 1e-3f);
}

TEST_F(NavigationSystemTest, SceneWithoutFloorWarnsAndLeavesItsAgentsStanding) {
  engine.load_scene_now("Bare");
  run(1);
  EXPECT_TRUE(nav().mesh()->empty());
  EXPECT_FALSE(driver("Lost").found);
  EXPECT_TRUE(log.contains("scene Bare has navigation agents but no NavSurface"));
  EXPECT_TRUE(log.contains("NavAgent on 'Lost'"));
  EXPECT_EQ(log.count(LogLevel::warning), 2u);
  EXPECT_EQ(object("Lost").position(), Vec3(0));
}

TEST_F(NavigationSystemTest, SceneChangeBuildsTheNextScenesMeshAndCrowd) {
  engine.load_scene_now("Field");
  run(0.5f);
  engine.load_scene("Bare");
  run(kDt);  // the load happens at the end of this frame
  EXPECT_EQ(engine.scene_name(), "Bare");
  EXPECT_TRUE(nav().mesh()->empty());
  EXPECT_EQ(nav().crowd()->agent_count(), 1);
  engine.load_scene("Field");
  run(2 * kDt);
  EXPECT_FALSE(nav().mesh()->empty());
  EXPECT_EQ(nav().crowd()->agent_count(), 2);
  EXPECT_GT(object("Runner").position().z, 5.0f) << "the fresh runner is on its way";
}

TEST_F(NavigationSystemTest, LateAgentsJoinAndLateObstaclesRebuildTheMesh) {
  engine.load_scene_now("Field");
  run(0.25f);
  // An agent made by code after the load joins the crowd at once.
  GameObject& late = engine.create_object("Late");
  late.set_position({3, 0, 5});
  NavAgent& a = engine.add_component<NavAgent>(late);
  EXPECT_EQ(nav().crowd()->agent_count(), 3);
  EXPECT_TRUE(a.set_destination({3, 0, 10}));

  // A new obstacle across the gap on the right: the mesh is built again, agents keep their
  // place and their destination, and the runner can no longer get past the wall.
  const int polygons = nav().mesh()->polygon_count();
  const Vec3 runner_at = object("Runner").position();
  GameObject& block = engine.create_object("Block");
  block.set_position({3.5f, 1, 15});
  NavObstacle& o = engine.add_component<NavObstacle>(block);
  o.size = {3, 2, 1};
  driver("Runner").go = false;
  engine.frame(kDt);
  EXPECT_NE(nav().mesh()->polygon_count(), polygons);
  EXPECT_LT(glm::length(object("Runner").position() - runner_at), 0.2f);
  EXPECT_TRUE(agent("Runner").has_destination());
  run(6);
  EXPECT_LT(object("Runner").position().z, 15.0f);
  EXPECT_LT(glm::length(late.position() - Vec3{3, 0, 10}), 0.2f);
}

TEST_F(NavigationSystemTest, DisabledAgentLeavesTheCrowdAndComesBackWhereItStands) {
  engine.load_scene_now("Field");
  run(0.25f);
  object("Runner").set_active(false);
  EXPECT_EQ(nav().crowd()->agent_count(), 1);
  object("Runner").set_position({4, 0, 20});
  object("Runner").set_active(true);
  EXPECT_EQ(nav().crowd()->agent_count(), 2);
  run(3);
  EXPECT_LT(glm::length(object("Runner").position() - Vec3{-3, 0, 25}), 0.5f);
}

// Bakes the Field scene's mesh as the bake tool does, from what the loaded scene has.
nlohmann::json bake(NavigationSystem& nav, const std::string& scene) {
  const NavigationSystem::Source src = nav.source();
  return BakedNavMesh::to_json(scene, nav_source_checksum(src.geometry, src.settings),
                               NavMesh::build(src.geometry, src.settings));
}

TEST_F(NavigationSystemTest, ABakedMeshIsLoadedInPlaceOfTheBuildAndTheCrowdMovesTheSame) {
  nav().use_baked_meshes(false);
  engine.load_scene_now("Field");
  EXPECT_FALSE(nav().mesh_was_baked());
  const nlohmann::json baked = bake(nav(), "Field");
  auto path_of_runner = [&] {
    std::vector<Vec3> path;
    for (int i = 0; i < 6 * 60; ++i) {
      engine.frame(kDt);
      path.push_back(object("Runner").position());
    }
    return path;
  };
  engine.load_scene_now("Field");
  const std::vector<Vec3> built = path_of_runner();

  assets.write("navmeshes/Field.json", baked.dump());
  nav().use_baked_meshes(true);
  engine.load_scene_now("Field");
  EXPECT_TRUE(nav().mesh_was_baked());
  EXPECT_EQ(path_of_runner(), built) << "the same mesh, so the same steps, frame by frame";
  EXPECT_EQ(log.count(LogLevel::warning), 0u);
}

// A baked file that does not fit the scene is refused with its file, field and reason, and the
// mesh is built as if there were none: the runner still gets round the wall.
TEST_F(NavigationSystemTest, AStaleOrDamagedBakedMeshIsRefusedAndTheMeshBuiltInstead) {
  engine.load_scene_now("Field");
  const nlohmann::json good = bake(nav(), "Field");
  auto with = [&](const char* key, const std::string& value) {
    nlohmann::json j = good;
    j[key] = value;
    return j;
  };
  std::vector<std::uint8_t> bytes;
  std::size_t bad = 0;
  ASSERT_TRUE(base64_decode(good["mesh"].get<std::string>(), bytes, bad));
  // Bytes cut short but with a checksum to match: they arrive "whole" and still do not load.
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 8);
  nlohmann::json truncated = with("mesh", base64_encode(cut));
  truncated["checksum"] = checksum_hex(checksum(cut));
  std::string flipped = good["mesh"].get<std::string>();
  flipped[40] = flipped[40] == 'A' ? 'B' : 'A';
  nlohmann::json extra = good;
  extra["floor"] = 1;
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"stale", with("source", "0123456789abcdef").dump(),
       "navmeshes/Field.json: /source: baked from other geometry (0123456789abcdef)"},
      {"damaged", with("mesh", flipped).dump(), "navmeshes/Field.json: /mesh: damaged"},
      {"not base64", with("mesh", "@@@@").dump(), "navmeshes/Field.json: /mesh: not base64"},
      {"truncated", truncated.dump(), "navmeshes/Field.json: /mesh: navigation mesh data"},
      {"bad checksum", with("checksum", "xyz").dump(),
       "navmeshes/Field.json: /checksum: expected 16 lower-case hex digits"},
      {"unknown key", extra.dump(), "navmeshes/Field.json: /floor: unknown key"},
      {"not JSON", "{\"scene\": ", "navmeshes/Field.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.lines.clear();
    engine.assets().clear_cache();
    assets.write("navmeshes/Field.json", c.text);
    engine.load_scene_now("Field");
    EXPECT_FALSE(nav().mesh_was_baked());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0].message, ::testing::HasSubstr(c.message));
    EXPECT_THAT(log.lines[0].message, ::testing::EndsWith("; the mesh is built at load instead"));
    run(8);
    EXPECT_LT(glm::length(object("Runner").position() - Vec3{-3, 0, 25}), 0.5f);
  }
}

}  // namespace
}  // namespace rl
