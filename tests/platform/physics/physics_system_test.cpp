// The physics service inside the engine: collider components built from scene files, following
// their objects, enabled with them, a character controller walked by a component's fixed step,
// and trigger entries delivered to both objects.

#include "platform/physics/physics_system.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/physics/mesh_collider.hpp"
#include "platform/physics/sphere_collider.hpp"
#include "temp_assets.hpp"

namespace rl {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::HasSubstr;

// Points at the running fixture's `entries`, because recorders are built by the engine's registry
// from scene text and get no reference to the test. The fixture sets it in its constructor and
// nulls it in its destructor, whose body runs before the engine member is destroyed. Recorders use
// it unchecked, so no entry may be delivered outside that span.
std::vector<std::string>* g_entries = nullptr;

// Notes every trigger entry its object hears, as "tag<-other".
class EntryRecorder : public Component {
 public:
  std::string tag = "r";
  bool fail = false;  // throws from the hook after noting
  // The note is pushed before the throw, so a recorder told to fail still shows up in the list.
  void trigger_enter(GameObject& other) override {
    g_entries->push_back(tag + "<-" + other.name());
    if (fail) throw std::runtime_error("recorder told to fail");
  }
  static void register_type(TypeRegistry& r) {
    r.add<EntryRecorder>("EntryRecorder")
        .field("tag", &EntryRecorder::tag)
        .field("fail", &EntryRecorder::fail);
  }
};

// Walks its object's character controller at a set velocity every fixed step, pressed down while
// grounded and falling under gravity otherwise, like the player motor.
class Walker : public Component {
 public:
  Vec3 velocity{0.0f};
  // `grounded()` is read before the move, so it reports the state the previous move left. On the
  // ground the speed is set afresh to -6, which over 0.02 s presses down by 0.12. In the air, 20
  // times the step is taken off each time. The y of `velocity` is ignored, and the object must
  // carry a CharacterController, since the pointer is used unchecked.
  void fixed_step() override {
    auto* cc = object().get_component<CharacterController>();
    vertical_ = cc->grounded() ? -6.0f : vertical_ - 20.0f * engine().delta_time();
    cc->move(Vec3{velocity.x, vertical_, velocity.z} * engine().delta_time());
  }
  static void register_type(TypeRegistry& r) {
    r.add<Walker>("Walker").field("velocity", &Walker::velocity);
  }

 private:
  // Vertical speed carried from step to step, so a fall speeds up until a grounded step puts it
  // back to -6.
  float vertical_ = 0.0f;
};

// The tests' expected distances come from these numbers. The floor's top is at y = 0 (-0.5 plus
// half of 1), the line spans z = 9.5 to 10.5 and x = -5 to 5, and the crate's top is at y = 1. The
// crate at x = 3 stays clear of a player walking along z.
constexpr const char* kField = R"({"objects": [
  {"name": "Floor", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]},
  {"name": "Line", "tag": "LigneRed", "position": [0, 1, 10],
   "components": [{"type": "BoxCollider", "fields": {"size": [10, 2, 1], "is_trigger": true}},
                  {"type": "EntryRecorder", "fields": {"tag": "line"}}]},
  {"name": "Player", "layer": "Player", "position": [0, 0.02, 0],
   "components": [{"type": "CharacterController",
                   "fields": {"radius": 0.3, "height": 1.8, "center": [0, 0.9, 0],
                              "skin_width": 0.02, "step_offset": 0.3, "slope_limit": 45}},
                  {"type": "Walker"},
                  {"type": "EntryRecorder", "fields": {"tag": "player"}}]},
  {"name": "Crate", "layer": "Enemy", "position": [3, 0.5, 0],
   "components": [{"type": "SphereCollider", "fields": {"radius": 0.5}}]},
  {"name": "Ramp", "position": [-5, 0, 0], "scale": [2, 2, 2],
   "components": [{"type": "MeshCollider", "fields": {"mesh": {
     "vertices": [[-1, 0, -1], [1, 1, -1], [1, 1, 1], [-1, 0, 1]],
     "triangles": [0, 2, 1, 0, 3, 2]}}}]}
]})";

// Gives each test its own engine, asset folder, log capture and entry list. Component types are
// registered before a test loads a scene, since scene text names them by string.
class PhysicsSystemTest : public ::testing::Test {
 protected:
  PhysicsSystemTest() : engine(config()) {
    g_entries = &entries;
    engine.add_system<PhysicsSystem>();
    register_physics_components(engine.registry());
    EntryRecorder::register_type(engine.registry());
    Walker::register_type(engine.registry());
    engine.log().add_sink(log.sink());
    assets.write("scenes/Field.json", kField);
  }
  ~PhysicsSystemTest() override { g_entries = nullptr; }
  // Called from the initializer list before `engine` exists, so it may read only members declared
  // ahead of it.
  EngineConfig config() {
    EngineConfig c;
    c.assets_root = assets.root();
    return c;
  }
  // One frame is 0.02 s, so 50 frames make one second of game time.
  void run(int frames) {
    for (int i = 0; i < frames; ++i) engine.frame(0.02f);
  }
  GameObject& object(const char* name) { return *engine.find_object(name); }
  Walker& walker() { return *object("Player").get_component<Walker>(); }
  PhysicsWorld& world() { return physics(engine); }

  // Declaration order matters: `assets` must be built before `engine`, whose config reads its
  // root. Members are destroyed in reverse, so the log sink and the entry list outlive the engine.
  testing::TempAssets assets;
  std::vector<std::string> entries;
  LogCapture log;
  Engine engine;
};

// The first ray drops at x = 10, beyond the line's edge at x = 5, and so meets only the floor, 5
// below.
TEST_F(PhysicsSystemTest, SceneFieldsBuildCollidersQueriesNameTheirComponents) {
  engine.load_scene_now("Field");
  run(1);
  const auto floor = world().raycast({10, 5, 10}, -kUp, 10);
  ASSERT_TRUE(floor);
  EXPECT_THAT(floor->distance, FloatNear(5, 1e-3f));
  EXPECT_EQ(collider_of(*floor), object("Floor").get_component<BoxCollider>());

  const auto crate = world().raycast({3, 5, 0}, -kUp, 10);
  ASSERT_TRUE(crate);
  EXPECT_EQ(&collider_of(*crate)->object(), &object("Crate"));
  // From y = 5 down to the sphere's top at 0.5 + 0.5 = 1 leaves 4.
  EXPECT_THAT(crate->distance, FloatNear(4, 1e-3f));
  // With the Enemy layer masked out, the same ray passes the crate and must still hit the floor,
  // because the result is dereferenced without a check.
  EXPECT_FALSE(world().raycast({3, 5, 0}, -kUp, 10, ~layer_mask({"Enemy"}))->collider ==
               crate->collider);

  // The mesh rises from 0 at x = -7 to 2 at x = -3 (scaled by 2).
  const auto ramp = world().raycast({-5, 5, 0}, -kUp, 10);
  ASSERT_TRUE(ramp);
  EXPECT_EQ(&collider_of(*ramp)->object(), &object("Ramp"));
  // x = -5 is the middle of the slope, where the surface is at half of 2, so 5 - 1 = 4.
  EXPECT_THAT(ramp->distance, FloatNear(4, 1e-3f));

  // The player's capsule is a collider on the "Player" layer.
  std::array<OverlapHit, 4> hits{};
  // The box spans y = 0 to 2 and would touch the floor too. The layer mask is what leaves the
  // player as the single hit.
  const int n =
      world().overlap_box({0, 1, 0}, {1, 1, 1}, identity_rotation(), hits, layer_mask({"Player"}));
  ASSERT_EQ(n, 1);
  EXPECT_EQ(&collider_of(hits[0])->object(), &object("Player"));
}

// Each entry adds two notes, one per object, so the list grows 2, 4, 6. `ElementsAre` also fixes
// the order: the trigger's own object hears first.
TEST_F(PhysicsSystemTest, WalkingThroughATriggerTellsBothObjectsOncePerEntry) {
  engine.load_scene_now("Field");
  walker().velocity = {0, 0, 8};
  run(100);  // 2 s: 16 m, through the line at z = 10 and on
  EXPECT_THAT(entries, ElementsAre("line<-Player", "player<-Line"));
  EXPECT_GT(object("Player").position().z, 12.0f);
  EXPECT_THAT(object("Player").position().y, FloatNear(0.02f, 2e-3f));

  walker().velocity = {0, 0, -8};
  // 50 frames at 8 units/s bring the player back about 8 m, to near z = 8. That is outside the
  // line's near face at 9.5, so placing it at z = 10 afterwards counts as a fresh entry.
  run(50);  // back through it: a new entry
  EXPECT_EQ(entries.size(), 4u);
  EXPECT_LT(object("Player").position().z, 9.0f);

  // Put into it (a respawn, say): an entry; standing in it: nothing more.
  object("Player").set_position({0, 0.02f, 10});
  walker().velocity = {0, 0, 0};
  run(1);
  EXPECT_EQ(entries.size(), 6u);
  run(10);
  EXPECT_EQ(entries.size(), 6u);
}

// Both recorders sit on the same object and the first one throws. The second note shows that the
// exception ends only that handler, and its text must reach the log.
TEST_F(PhysicsSystemTest, AFailingHandlerIsReportedAndTheOthersStillHear) {
  assets.write("scenes/Fail.json", R"({"objects": [
    {"name": "Zone", "components": [
       {"type": "BoxCollider", "fields": {"is_trigger": true, "size": [4, 4, 4]}},
       {"type": "EntryRecorder", "fields": {"tag": "first", "fail": true}},
       {"type": "EntryRecorder", "fields": {"tag": "second"}}]},
    {"name": "Ball", "components": [{"type": "SphereCollider"}]}]})");
  engine.load_scene_now("Fail");
  run(1);
  EXPECT_THAT(entries, ElementsAre("first<-Ball", "second<-Ball"));
  EXPECT_TRUE(log.contains("recorder told to fail"));
}

TEST_F(PhysicsSystemTest, CollidersFollowTheirObjectsAndTheirEnabledState) {
  engine.load_scene_now("Field");
  run(1);
  GameObject& crate = object("Crate");
  const std::size_t all = world().size();
  // Distance from x = 20 to the crate's near side, or -1 on a miss, a value no real hit can give.
  // The crate at x = 3 with radius 0.5 gives 20 - 3.5 = 16.5.
  auto crate_hit = [&] {
    const auto h = world().raycast({20, 0.5f, 0}, {-1, 0, 0}, 40, layer_mask({"Enemy"}));
    return h ? h->distance : -1.0f;
  };
  EXPECT_THAT(crate_hit(), FloatNear(16.5f, 1e-3f));

  crate.set_position({6, 0.5f, 0});
  run(1);
  EXPECT_THAT(crate_hit(), FloatNear(13.5f, 1e-3f));
  // Scale multiplies the radius: 0.5 * 2 = 1, so the near side is at x = 7 and the distance is 13.
  crate.set_local_scale({2, 2, 2});
  run(1);
  EXPECT_THAT(crate_hit(), FloatNear(13, 1e-3f));
  crate.set_layer(kDefaultLayer);
  run(1);
  EXPECT_EQ(crate_hit(), -1.0f);
  crate.set_layer(layer_from_name("Enemy"));

  auto* sphere = crate.get_component<SphereCollider>();
  // Enabling and disabling, on the component or its object, is checked with no frame in between:
  // it must reach the world at once, unlike moves, scales and field changes, which get a frame
  // first.
  sphere->set_enabled(false);
  EXPECT_EQ(crate_hit(), -1.0f);
  sphere->set_enabled(true);
  EXPECT_THAT(crate_hit(), FloatNear(13, 1e-3f));
  crate.set_active(false);
  EXPECT_EQ(crate_hit(), -1.0f);
  crate.set_active(true);
  sphere->radius = 1.0f;  // fields changed by code take effect at the next sync
  run(1);
  // Radius 1 at scale 2 reaches x = 8, hence 20 - 8 = 12.
  EXPECT_THAT(crate_hit(), FloatNear(12, 1e-3f));

  // `crate` and `sphere` must not be used from here on, as their object is destroyed.
  engine.destroy(crate);
  run(1);
  EXPECT_EQ(world().size(), all - 1);
  engine.load_scene_now("Field");
  EXPECT_EQ(world().size(), all);  // the old scene's colliders all left
}

TEST_F(PhysicsSystemTest, TheControllerFollowsItsObjectAndStopsWhenDisabled) {
  engine.load_scene_now("Field");
  run(10);
  GameObject& player = object("Player");
  auto* cc = player.get_component<CharacterController>();
  EXPECT_TRUE(cc->grounded());

  // A respawn moves the object: the capsule goes with it (and lands from there).
  player.set_position({5, 3, 5});
  run(1);
  const auto probe = world().raycast({5, 10, 5}, -kUp, 20, layer_mask({"Player"}));
  ASSERT_TRUE(probe);
  // The capsule's top is the object's y plus the height of 1.8, as its centre is 0.9 up. Comparing
  // with the object's current y allows for the fall during that one frame.
  EXPECT_THAT(probe->point.y, FloatNear(player.position().y + 1.8f, 0.02f));
  run(100);
  EXPECT_THAT(player.position(), ::testing::Truly([](const Vec3& p) {
                return std::abs(p.x - 5) < 1e-3f && std::abs(p.y - 0.02f) < 2e-3f &&
                       std::abs(p.z - 5) < 1e-3f;
              }));

  cc->set_enabled(false);
  // A disabled controller's move must do nothing: the result is not grounded, the object stays at
  // x = 5, and the capsule is gone from ray queries.
  const MoveResult r = cc->move({1, 0, 0});
  EXPECT_FALSE(r.grounded);
  EXPECT_THAT(player.position().x, FloatNear(5, 1e-3f));
  EXPECT_FALSE(world().raycast({5, 10, 5}, -kUp, 20, layer_mask({"Player"})).has_value());
}

TEST_F(PhysicsSystemTest, MeshFieldsAreCheckedWhenTheSceneLoads) {
  struct Case {
    const char* mesh;
    const char* path;
    const char* reason;
  };
  // Each `mesh` is a complete JSON value pasted unquoted into the scene, so the file path carries
  // its own quotes. `path` points at the faulty value: index 3 with three vertices is blamed at
  // `triangles/2`, while a bad count is blamed on the whole array.
  const Case cases[] = {
      {R"({"vertices": [[0,0,0],[1,0,0],[0,0,1]], "triangles": [0, 1, 3]})",
       "/objects/0/components/0/fields/mesh/triangles/2", "out of range"},
      {R"({"vertices": [[0,0,0],[1,0,0],[0,0,1]], "triangles": [0, 1]})",
       "/objects/0/components/0/fields/mesh/triangles", "not a multiple of three"},
      {R"({"vertices": [[0,0,0],[1,0]], "triangles": []})",
       "/objects/0/components/0/fields/mesh/vertices/1", "3 numbers"},
      {R"({"triangles": []})", "/objects/0/components/0/fields/mesh/vertices", "missing"},
      {R"({"vertices": [], "triangles": [], "normals": []})",
       "/objects/0/components/0/fields/mesh/normals", "unknown key"},
      {R"("meshes/none.json")", "/objects/0/components/0/fields/mesh", "none.json"},
      {"12", "/objects/0/components/0/fields/mesh", "expected a mesh file path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    assets.write("scenes/Bad.json", std::string(R"({"objects": [{"name": "M", "components": [
                   {"type": "MeshCollider", "fields": {"mesh": )") +
                                        c.mesh + "}}]}]}");
    try {
      engine.load_scene_now("Bad");
      // `ADD_FAILURE` does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.path));
      EXPECT_THAT(e.what(), HasSubstr(c.reason));
    }
  }

  // A mesh file, shared by the colliders that name it; its own faults name the file.
  assets.write("meshes/tri.json",
               R"({"vertices": [[0,0,0],[1,0,0],[0,0,1]], "triangles": [0,1,2]})");
  assets.write("meshes/broken.json", R"({"vertices": [[0,0,0]], "triangles": [0,0,7]})");
  assets.write("scenes/Two.json", R"({"objects": [
    {"name": "A", "components": [{"type": "MeshCollider", "fields": {"mesh": "meshes/tri.json"}}]},
    {"name": "B", "components": [{"type": "MeshCollider", "fields": {"mesh": "meshes/tri.json"}}]}]})");
  engine.load_scene_now("Two");
  EXPECT_EQ(object("A").get_component<MeshCollider>()->mesh,
            object("B").get_component<MeshCollider>()->mesh);
  assets.write("scenes/Broken.json", R"({"objects": [
    {"name": "A", "components": [{"type": "MeshCollider", "fields": {"mesh": "meshes/broken.json"}}]}]})");
  try {
    engine.load_scene_now("Broken");
    ADD_FAILURE() << "loaded";
  } catch (const LoadError& e) {
    // The error names the mesh file rather than the scene, and its path starts at the mesh file's
    // root. Index 7, third in the list, is out of range for one vertex.
    EXPECT_EQ(e.file(), "meshes/broken.json");
    EXPECT_EQ(e.path(), "/triangles/2");
  }
}

}  // namespace
}  // namespace rl
