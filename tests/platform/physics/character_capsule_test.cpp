#include "platform/physics/character_capsule.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/physics_world.hpp"

namespace rl {
namespace {

using ::testing::FloatNear;

// The game's numbers: 8 units/s across, jump 10 up, gravity 20, steps of 0.02 s.
constexpr float kStep = 0.02f;
constexpr float kRunSpeed = 8.0f;
constexpr float kJumpSpeed = 10.0f;
constexpr float kGravity = 20.0f;
constexpr float kSticking = kGravity * 0.3f;  // grounded characters are pressed down at 6 u/s

ColliderDesc box_at(const Vec3& position, const Vec3& half, const Quat& rotation = {1, 0, 0, 0}) {
  ColliderDesc d;
  d.shape = ColliderShape::box(half);
  d.position = position;
  d.rotation = rotation;
  return d;
}

CharacterSettings player() {
  CharacterSettings s;
  s.radius = 0.3f;
  s.height = 1.8f;
  s.center = {0, 0.9f, 0};
  s.skin_width = 0.02f;
  s.step_offset = 0.3f;
  s.slope_limit = 45.0f;
  return s;
}

// Runs `seconds` of game steps with a horizontal velocity and the motor's vertical rule (pressed
// down while grounded, gravity while airborne); returns the lowest origin height seen.
float run(CharacterCapsule& c, const Vec3& across, float seconds, float vertical_speed = 0) {
  float lowest = c.position().y;
  float vy = vertical_speed;
  bool grounded = c.grounded();
  for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) {
    if (grounded && vy <= 0) vy = -kSticking;
    const MoveResult r = c.move(Vec3{across.x, vy, across.z} * kStep);
    grounded = r.grounded;
    if (!grounded) vy -= kGravity * kStep;
    lowest = std::min(lowest, c.position().y);
  }
  return lowest;
}

// A floor with its top at y = 0 and a wall whose face is at x = 5.
struct Ground : ::testing::Test {
  Ground() {
    world.add(box_at({0, -0.5f, 0}, {50, 0.5f, 50}));
    world.add(box_at({5.5f, 2, 0}, {0.5f, 2, 20}));
  }
  PhysicsWorld world;
};

TEST_F(Ground, LandsAndStandsOnTheFloorAtSkinHeight) {
  CharacterCapsule c(world, player(), {0, 1, 0});
  const float lowest = run(c, {0, 0, 0}, 2.0f);
  EXPECT_TRUE(c.grounded());
  EXPECT_THAT(c.position().y, FloatNear(0.02f, 2e-3f));
  EXPECT_GT(lowest, 0.0f);
  EXPECT_THAT(c.ground_normal(), ::testing::Eq(kUp));
}

TEST(CharacterFloors, StandsAndWalksOnEveryKindOfFloor) {
  auto quad = std::make_shared<CollisionMesh>();
  quad->vertices = {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}};
  quad->indices = {0, 2, 1, 0, 3, 2};
  ColliderDesc floors[3];
  floors[0] = box_at({0, -0.5f, 0}, {50, 0.5f, 50});
  floors[1].shape = ColliderShape::plane();
  floors[2].shape = ColliderShape::mesh_of(quad);
  for (const ColliderDesc& floor : floors) {
    SCOPED_TRACE(static_cast<int>(floor.shape.kind));
    PhysicsWorld w;
    w.add(floor);
    CharacterCapsule c(w, player(), {0, 2, 0});
    const float lowest = run(c, {0, 0, 0}, 1.0f);
    EXPECT_TRUE(c.grounded());
    EXPECT_THAT(c.position().y, FloatNear(0.02f, 2e-3f));
    EXPECT_GT(lowest, 0.0f);
    run(c, {kRunSpeed, 0, 3}, 1.0f);
    EXPECT_TRUE(c.grounded());
    EXPECT_THAT(c.position().x, FloatNear(kRunSpeed, 1e-3f));
    EXPECT_THAT(c.position().y, FloatNear(0.02f, 2e-3f));
  }
}

TEST_F(Ground, WalkingIntoAWallStopsAtRadiusPlusSkinAndSlidesAlongIt) {
  CharacterCapsule c(world, player(), {0, 0.02f, 0});
  run(c, {kRunSpeed, 0, 0}, 0.1f);
  ASSERT_TRUE(c.grounded());
  run(c, {kRunSpeed, 0, 0}, 1.0f);
  EXPECT_THAT(c.position().x, FloatNear(5 - 0.3f - 0.02f, 2e-3f));
  EXPECT_TRUE(c.grounded());
  EXPECT_TRUE(c.move({kRunSpeed * kStep, -kSticking * kStep, 0}).sides);

  // At 45 degrees into the wall: pinned in x, the whole z motion kept.
  const float z0 = c.position().z;
  const float d = kRunSpeed * std::sqrt(0.5f);
  run(c, {d, 0, d}, 1.0f);
  EXPECT_THAT(c.position().x, FloatNear(5 - 0.3f - 0.02f, 2e-3f));
  EXPECT_THAT(c.position().z - z0, FloatNear(d * 1.0f, 0.02f));
  EXPECT_TRUE(c.grounded());
}

TEST_F(Ground, JumpsAndLandsWithoutSinking) {
  CharacterCapsule c(world, player(), {-4, 0.02f, 0});
  run(c, {0, 0, 0}, 0.1f);
  float highest = 0;
  float vy = kJumpSpeed;
  bool grounded = false;
  int steps = 0;
  float lowest = c.position().y;
  c.move({0, vy * kStep, 0});
  while (!grounded && steps++ < 200) {
    vy -= kGravity * kStep;
    grounded = c.move(Vec3{kRunSpeed, vy, 0} * kStep).grounded;
    highest = std::max(highest, c.position().y);
    lowest = std::min(lowest, c.position().y);
  }
  EXPECT_TRUE(grounded);
  EXPECT_THAT(highest, FloatNear(kJumpSpeed * kJumpSpeed / (2 * kGravity), 0.15f));
  EXPECT_GT(lowest, 0.0f);
  EXPECT_THAT(c.position().y, FloatNear(0.02f, 2e-3f));
  EXPECT_LT(c.position().x, 5 - 0.3f);  // the wall stopped the forward flight
}

TEST_F(Ground, LargeDisplacementsNeverTunnel) {
  // A thin plate above the floor: falling 60 m in one move lands on it.
  world.add(box_at({-20, 10, 0}, {2, 0.01f, 2}));
  CharacterCapsule c(world, player(), {-20, 70, 0});
  EXPECT_TRUE(c.move({0, -60, 0}).grounded);
  EXPECT_THAT(c.position().y, FloatNear(10.01f + 0.02f, 2e-3f));

  // Running 100 m in one move stops at the wall.
  CharacterCapsule d(world, player(), {-10, 0.02f, 3});
  run(d, {0, 0, 0}, 0.1f);
  const MoveResult r = d.move({100, -0.1f, 0});
  EXPECT_TRUE(r.sides);
  EXPECT_THAT(d.position().x, FloatNear(5 - 0.3f - 0.02f, 2e-3f));
}

TEST_F(Ground, ClimbsStepsUpToTheStepOffset) {
  struct Case {
    float height;
    bool climbed;
  };
  for (const Case k : {Case{0.1f, true}, Case{0.25f, true}, Case{0.5f, false}, Case{1.0f, false}}) {
    SCOPED_TRACE(k.height);
    PhysicsWorld w;
    w.add(box_at({0, -0.5f, 0}, {50, 0.5f, 50}));
    w.add(box_at({3, k.height / 2, 0}, {1, k.height / 2, 5}));  // from x = 2 to x = 4
    CharacterCapsule c(w, player(), {0, 0.02f, 0});
    run(c, {0, 0, 0}, 0.1f);
    run(c, {kRunSpeed, 0, 0}, 0.3f);  // 2.4 m: over the step's edge
    EXPECT_TRUE(c.grounded());
    if (k.climbed) {
      EXPECT_THAT(c.position().y, FloatNear(k.height + 0.02f, 3e-3f));
      EXPECT_GT(c.position().x, 2.2f);
    } else {
      EXPECT_THAT(c.position().y, FloatNear(0.02f, 3e-3f));
      // Held back by the face, or by the edge its lifted bottom meets first.
      EXPECT_LT(c.position().x, 2 - 0.3f - 0.02f + 1e-3f);
      EXPECT_GT(c.position().x, 1.6f);
    }
  }
}

// A ramp rising toward +x from the floor at x = 0, `degrees` steep.
ColliderDesc ramp(float degrees) {
  const float a = degrees * kDegToRad;
  const Vec3 along{std::cos(a), std::sin(a), 0};
  const Vec3 up{-std::sin(a), std::cos(a), 0};
  const Vec3 top_centre = along * 5.0f;
  return box_at(top_centre - up * 0.5f, {5, 0.5f, 3}, angle_axis(degrees, kForward));
}

TEST_F(Ground, WalksUpRampsWithinTheSlopeLimitOnly) {
  struct Case {
    float degrees;
    bool climbs;
  };
  for (const Case k : {Case{20, true}, Case{40, true}, Case{50, false}, Case{70, false}}) {
    SCOPED_TRACE(k.degrees);
    PhysicsWorld w;
    w.add(box_at({0, -0.5f, 0}, {50, 0.5f, 50}));
    w.add(ramp(k.degrees));
    CharacterCapsule c(w, player(), {-1, 0.02f, 0});
    run(c, {0, 0, 0}, 0.1f);
    float lowest = run(c, {kRunSpeed * 0.5f, 0, 0}, 1.0f);
    EXPECT_GT(lowest, 0.0f);
    // Where the ramp's surface is under the capsule's axis.
    const float surface = std::max(0.0f, c.position().x) * std::tan(k.degrees * kDegToRad);
    if (k.climbs) {
      EXPECT_GT(c.position().x, 2.0f);
      EXPECT_TRUE(c.grounded());
      EXPECT_GT(c.position().y, surface - 0.2f);
      EXPECT_GT(c.ground_normal().y, 0.7f);
    } else {
      EXPECT_LT(c.position().y, 0.6f);
      EXPECT_LT(c.position().x, 0.6f);
    }
  }
}

TEST_F(Ground, IsACollidersOthersSeeButNotItsOwnObstacle) {
  int owner = 0;
  CharacterCapsule c(world, player(), {0, 0.02f, 0}, layer_from_name("Player"), &owner);
  // Rays from outside hit the capsule; a ray from inside it (the ground probe) does not.
  const auto side = world.raycast({-3, 1, 0}, {1, 0, 0}, 10);
  ASSERT_TRUE(side);
  EXPECT_EQ(side->user, &owner);
  EXPECT_THAT(side->distance, FloatNear(2.7f, 1e-4f));
  const auto probe = world.raycast({0, 0.52f, 0}, {0, -1, 0}, 1.0f);
  ASSERT_TRUE(probe);
  EXPECT_NE(probe->collider, c.collider());

  // Triggers do not block it, and it enters them once.
  ColliderDesc gate = box_at({2, 1, 0}, {0.5f, 1, 2});
  gate.trigger = true;
  const ColliderId gate_id = world.add(gate);
  int entries = 0;
  for (int i = 0; i < 25; ++i) {
    c.move(Vec3{kRunSpeed, -kSticking, 0} * kStep);
    world.update_triggers();
    for (const TriggerEvent& e : world.trigger_events()) {
      EXPECT_EQ(e.trigger, gate_id);
      EXPECT_EQ(e.other, c.collider());
      ++entries;
    }
  }
  EXPECT_GT(c.position().x, 3.0f);
  EXPECT_EQ(entries, 1);
}

TEST_F(Ground, CharactersBlockEachOther) {
  CharacterCapsule still(world, player(), {2, 0.02f, 0});
  CharacterCapsule runner(world, player(), {-2, 0.02f, 0});
  run(still, {0, 0, 0}, 0.1f);
  run(runner, {kRunSpeed, 0, 0}, 1.0f);
  EXPECT_THAT(runner.position().x, FloatNear(2 - 0.6f - 0.02f, 2e-3f));
  EXPECT_TRUE(runner.grounded());
  // Off-centre, it slides round the other's side and goes on.
  CharacterCapsule passer(world, player(), {-2, 0.02f, 0.3f});
  run(passer, {kRunSpeed, 0, 0}, 1.0f);
  EXPECT_GT(passer.position().x, 3.0f);
  EXPECT_GT(passer.position().z, 0.3f);
}

TEST_F(Ground, PushesOutOfGeometryItWasPlacedInto) {
  CharacterCapsule c(world, player(), {0, 0.02f, 0});
  c.set_position({0, -0.5f, 0});  // half sunk into the floor
  c.move({0, -kSticking * kStep, 0});
  EXPECT_THAT(c.position().y, FloatNear(0.02f, 5e-3f));
  EXPECT_TRUE(c.grounded());

  c.set_enabled(false);
  EXPECT_FALSE(world.raycast({-3, 1, 0}, {1, 0, 0}, 10).has_value() &&
               world.raycast({-3, 1, 0}, {1, 0, 0}, 10).value().collider == c.collider());
}

}  // namespace
}  // namespace rl
