/*
 * Builds small worlds of colliders with hand-computed geometry and checks what PhysicsWorld
 * reports about them. Ray casts, sphere sweeps and box overlaps ask about the poses, layers and
 * enabled states as they stand. Trigger entries instead depend on history: update_triggers()
 * compares with the overlaps seen before, and trigger_events() then holds the entries of that
 * update alone. Colliders are named by ids, which go stale on removal even when their slot is
 * taken again. Sweeps and overlaps write into a buffer of the caller's and return how many entries
 * they filled, so the tests check the count before reading an entry.
 */
#include "platform/physics/physics_world.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

namespace rl {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;

// Slack for float results on geometry a few units in size. The swept distance to the wall is the
// one check in this file that allows more, 2e-3.
constexpr float kTol = 1e-3f;

// One bound on the length of the difference, not one per component, and the bound itself still
// passes.
MATCHER_P2(VecNear, expected, tol, "") {
  return glm::length(arg - expected) <= tol;
}

// `half` holds half extents, so the box spans position - half to position + half: the floor below,
// at y = -0.5 with half height 0.5, fills y from -1 to 0.
ColliderDesc box_at(const Vec3& position, const Vec3& half, int layer = kDefaultLayer,
                    bool trigger = false) {
  ColliderDesc d;
  d.shape = ColliderShape::box(half);
  d.position = position;
  d.layer = layer;
  d.trigger = trigger;
  return d;
}

// A floor whose top is y = 0, a wall on the "Environment" layer with its face at z = 10, a
// trigger volume in front of the wall, a crate on the layer rays ignore, and a sphere.
struct Field {
  // The expected distances in the tests come from these extents: the trigger fills z from 7 to 9,
  // the crate y from 0 to 1 and x from 4.5 to 5.5, and the sphere y from 0.5 to 1.5. Moving
  // anything here means working those numbers out again.
  Field() {
    floor = world.add(box_at({0, -0.5f, 0}, {50, 0.5f, 50}));
    wall = world.add(box_at({0, 2, 10.5f}, {10, 2, 0.5f}, layer_from_name("Environment")));
    trigger = world.add(box_at({0, 1, 8}, {1, 1, 1}, kDefaultLayer, true));
    crate = world.add(box_at({5, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, kIgnoreRaysLayer));
    ColliderDesc s;
    s.shape = ColliderShape::sphere(0.5f);
    s.position = {-5, 1, 0};
    // The world is handed the address of a member, so a Field has to stay where it was built for
    // the pointer to keep matching.
    s.user = &sphere_owner;
    sphere = world.add(s);
  }
  PhysicsWorld world;
  ColliderId floor, wall, trigger, crate, sphere;
  // Its value is never read; the address alone identifies the sphere's owner.
  int sphere_owner = 0;
};

TEST(PhysicsWorldRay, FindsTheClosestColliderWithPointNormalAndDistance) {
  Field f;
  struct Case {
    const char* what;
    Vec3 origin, direction;
    float max_distance;
    LayerMask mask;
    TriggerQuery triggers;
    ColliderId Field::*expected;  // nullptr: no hit
    float distance;
    Vec3 normal;
  };
  // Starts from the default ray mask rather than from all layers, so the ignore-rays layer stays
  // excluded as well.
  const LayerMask no_environment = kDefaultRayMask & ~layer_mask({"Environment"});
  // Distances are lengths in world units, whatever the length of the direction: the first row's
  // (0, -2, 0) still gives 3. The others follow from the extents: 8 - 1 = 7 to the trigger, 3 - 1
  // = 2 to the crate's top, 8 - 5 - 0.5 = 2.5 to the sphere, and 3 - 1 = 2 up to the floor's
  // bottom.
  const Case cases[] = {
      {"straight down onto the floor",
       {0, 3, 0},
       {0, -2, 0},
       10,
       kDefaultRayMask,
       TriggerQuery::kIgnore,
       &Field::floor,
       3,
       {0, 1, 0}},
      {"too short to reach",
       {0, 3, 0},
       {0, -1, 0},
       2.9f,
       kDefaultRayMask,
       TriggerQuery::kIgnore,
       nullptr,
       0,
       {}},
      {"pointing away",
       {0, 3, 0},
       {0, 1, 0},
       100,
       kDefaultRayMask,
       TriggerQuery::kIgnore,
       nullptr,
       0,
       {}},
      {"zero direction",
       {0, 3, 0},
       {0, 0, 0},
       100,
       kDefaultRayMask,
       TriggerQuery::kIgnore,
       nullptr,
       0,
       {}},
      {"through the ignored trigger to the wall",
       {0, 1, 0},
       {0, 0, 1},
       100,
       kDefaultRayMask,
       TriggerQuery::kIgnore,
       &Field::wall,
       10,
       {0, 0, -1}},
      {"stopped by the trigger when triggers count",
       {0, 1, 0},
       {0, 0, 1},
       100,
       kDefaultRayMask,
       TriggerQuery::kCollide,
       &Field::trigger,
       7,
       {0, 0, -1}},
      {"wall layer masked out",
       {0, 1, 0},
       {0, 0, 1},
       100,
       no_environment,
       TriggerQuery::kIgnore,
       nullptr,
       0,
       {}},
      {"the ignore-rays layer is left out by default",
       {5, 3, 0},
       {0, -1, 0},
       10,
       kDefaultRayMask,
       TriggerQuery::kIgnore,
       &Field::floor,
       3,
       {0, 1, 0}},
      {"... unless the mask asks for it",
       {5, 3, 0},
       {0, -1, 0},
       10,
       kAllLayers,
       TriggerQuery::kIgnore,
       &Field::crate,
       2,
       {0, 1, 0}},
      {"starting inside the crate misses it",
       {5, 0.5f, 0},
       {0, -1, 0},
       10,
       kAllLayers,
       TriggerQuery::kIgnore,
       &Field::floor,
       0.5f,
       {0, 1, 0}},
      {"sideways into the sphere",
       {-8, 1, 0},
       {1, 0, 0},
       10,
       kDefaultRayMask,
       TriggerQuery::kIgnore,
       &Field::sphere,
       2.5f,
       {-1, 0, 0}},
      {"up from under the floor hits its bottom",
       {0, -3, 0},
       {0, 1, 0},
       10,
       kDefaultRayMask,
       TriggerQuery::kIgnore,
       &Field::floor,
       2,
       {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto hit = f.world.raycast(c.origin, c.direction, c.max_distance, c.mask, c.triggers);
    // Rows that expect no hit fill in distance and normal only to complete the initializer;
    // neither is looked at.
    if (!c.expected) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, f.*c.expected);
    EXPECT_THAT(hit->distance, FloatNear(c.distance, kTol));
    EXPECT_THAT(hit->normal, VecNear(c.normal, kTol));
    // Recomputes the point from the ray instead of from the reported distance. Normalizing
    // matters: for the first row 3 - 1 * 3 gives y = 0, while the raw direction would give 3 - 2 *
    // 3 = -3.
    EXPECT_THAT(hit->point, VecNear(c.origin + normalized(c.direction) * c.distance, kTol));
  }
}

TEST(PhysicsWorldRay, FollowsPoseLayerEnabledAndRemoval) {
  Field f;
  const Vec3 down{0, -1, 0};
  EXPECT_EQ(f.world.raycast({-5, 5, 0}, down, 10).value().user, &f.sphere_owner);

  // A disabled collider lets the ray through to the floor below it, and its id works again once it
  // is enabled.
  f.world.set_enabled(f.sphere, false);
  EXPECT_EQ(f.world.raycast({-5, 5, 0}, down, 10).value().collider, f.floor);
  f.world.set_enabled(f.sphere, true);
  EXPECT_EQ(f.world.raycast({-5, 5, 0}, down, 10).value().collider, f.sphere);

  f.world.set_layer(f.sphere, kIgnoreRaysLayer);
  EXPECT_EQ(f.world.raycast({-5, 5, 0}, down, 10).value().collider, f.floor);
  // Back on a layer in the default mask, or the next ray would pass through the sphere again.
  f.world.set_layer(f.sphere, kDefaultLayer);

  // With the centre at y = 3 the top is at 3.5, which is 1.5 below the ray's start.
  f.world.set_pose(f.sphere, {-5, 3, 0}, identity_rotation());
  EXPECT_THAT(f.world.raycast({-5, 5, 0}, down, 10).value().distance, FloatNear(1.5f, kTol));

  // A tilted box: its top normal tilts with it.
  f.world.set_pose(f.crate, {5, 0.5f, 0}, angle_axis(30, kForward));
  // The crate is still on the ignore-rays layer, so these rays must ask for all layers. Straight
  // above its centre the tilted top lies 0.5 / cos 30 = 0.58 up and the side 0.5 / sin 30 = 1 up,
  // so the ray does meet the top face.
  const auto tilted = f.world.raycast({5, 3, 0}, down, 10, kAllLayers);
  ASSERT_TRUE(tilted);
  EXPECT_THAT(tilted->normal, VecNear(angle_axis(30, kForward) * kUp, kTol));

  // Scaled: the crate doubles its size.
  f.world.set_pose(f.crate, {5, 1, 0}, identity_rotation());
  // The half height becomes 1 around a centre at y = 1, which puts the top at 2 and leaves 1 from
  // the ray's start at 3.
  f.world.set_scale(f.crate, {2, 2, 2});
  EXPECT_THAT(f.world.raycast({5, 3, 0}, down, 10, kAllLayers).value().distance,
              FloatNear(1, kTol));

  const ColliderId old = f.sphere;
  f.world.remove(f.sphere);
  EXPECT_FALSE(f.world.contains(old));
  EXPECT_EQ(f.world.raycast({-5, 5, 0}, down, 10).value().collider, f.floor);
  const ColliderId reused = f.world.add(box_at({20, 0, 20}, {1, 1, 1}));
  // The slot is shared but the ids differ, which is what lets a stale id be told from the new
  // owner's.
  EXPECT_EQ(reused.index, old.index);
  EXPECT_NE(reused, old);
  EXPECT_FALSE(f.world.contains(old));
  f.world.set_pose(old, {-5, 1, 0}, identity_rotation());  // a stale id changes nothing
  EXPECT_THAT(f.world.position(reused), VecNear(Vec3{20, 0, 20}, kTol));
}

TEST(PhysicsWorldRay, HitsPlanesAndMeshes) {
  PhysicsWorld world;
  ColliderDesc plane;
  plane.shape = ColliderShape::plane();
  plane.position = {0, -2, 0};
  world.add(plane);
  auto mesh = std::make_shared<CollisionMesh>();
  mesh->vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  // Both triangles are wound so that the cross product of their edges points to +y, matching the
  // upward normal expected below.
  mesh->indices = {0, 2, 1, 0, 3, 2};
  ColliderDesc m;
  m.shape = ColliderShape::mesh_of(mesh);
  m.position = {10, 1, 0};
  // Stretches the quad to x from 7 to 13 and z from -3 to 3. The ray at x = 12.5 would miss it
  // unscaled, where it ends at 11, and the one at 13.5 falls past it to the plane.
  m.scale = {3, 1, 3};
  const ColliderId quad = world.add(m);

  EXPECT_THAT(world.raycast({0, 5, 0}, {0, -1, 0}, 100).value().distance, FloatNear(7, kTol));
  // Far from the plane's position, to show that it has no edge.
  EXPECT_THAT(world.raycast({1000, 5, -700}, {0, -1, 0}, 100).value().distance, FloatNear(7, kTol));
  const auto on_quad = world.raycast({12.5f, 5, 2.5f}, {0, -1, 0}, 100);  // inside the 3x scale
  ASSERT_TRUE(on_quad);
  EXPECT_EQ(on_quad->collider, quad);
  EXPECT_THAT(on_quad->normal, VecNear(kUp, kTol));
  EXPECT_NE(world.raycast({13.5f, 5, 0}, {0, -1, 0}, 100).value().collider, quad);
}

TEST(PhysicsWorldSphereCast, ReportsStartOverlapsFirstThenHitsAlongThePathOncePerCollider) {
  Field f;
  std::array<CastHit, 8> hits{};
  // Starting 0.6 from the sphere's centre (radii 0.5 + 0.4): an overlap, reported at distance 0
  // even though the sweep then moves through it. The floor is 0.2 below the query sphere.
  int n = f.world.sphere_cast({-5, 0.9f, -0.6f}, 0.4f, {0, 0, 1}, 3, hits);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(hits[0].collider, f.sphere);
  EXPECT_EQ(hits[0].distance, 0.0f);
  // The direction from the sphere's centre to the query's is (0, -0.1, -0.6), about 0.99 along -z
  // once normalized. The loose bound checks the side, not the exact normal.
  EXPECT_GT(glm::dot(hits[0].normal, Vec3{0, 0, -1}), 0.5f);  // facing the query sphere

  // Held still: only the start test runs, it still finds what it touches.
  n = f.world.sphere_cast({-5, 1, -0.6f}, 0.4f, {0, 0, 0}, 0, hits);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(hits[0].collider, f.sphere);

  // Along the way: toward the wall through the trigger, 0.3 above the floor.
  n = f.world.sphere_cast({0, 1, 0}, 0.3f, {0, 0, 1}, 20, hits, kDefaultRayMask,
                          TriggerQuery::kIgnore);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(hits[0].collider, f.wall);
  // The distance is how far the query's centre travels: the face at 10 less the radius 0.3.
  EXPECT_THAT(hits[0].distance, FloatNear(9.7f, 2e-3f));
  EXPECT_THAT(hits[0].normal, VecNear(Vec3{0, 0, -1}, kTol));
  n = f.world.sphere_cast({0, 1, 0}, 0.3f, {0, 0, 1}, 20, hits, kDefaultRayMask,
                          TriggerQuery::kCollide);
  // A hit does not end the sweep, so the wall behind the trigger is listed too, ordered by
  // distance.
  ASSERT_EQ(n, 2);
  EXPECT_EQ(hits[0].collider, f.trigger);
  EXPECT_EQ(hits[1].collider, f.wall);

  // Grazing the floor (overlapping it at the start): each collider once, start overlap first.
  n = f.world.sphere_cast({0, 0.2f, 0}, 0.3f, {0, 0, 1}, 20, hits, kDefaultRayMask,
                          TriggerQuery::kIgnore);
  // The query sinks 0.1 into the floor and keeps touching it all along the path, yet the floor
  // takes one entry.
  ASSERT_EQ(n, 2);
  EXPECT_EQ(hits[0].collider, f.floor);
  EXPECT_EQ(hits[0].distance, 0.0f);
  EXPECT_EQ(hits[1].collider, f.wall);
}

TEST(PhysicsWorldSphereCast, KeepsTheNearestWhenTheBufferIsShort) {
  PhysicsWorld world;
  std::vector<ColliderId> row;
  // Near faces lie at z = 1.9, 3.9 and so on up to 11.9, so all six boxes are within the sweep of
  // 20 and compete for three entries.
  for (int i = 0; i < 6; ++i) row.push_back(world.add(box_at({0, 0, 2.0f + 2 * i}, {1, 1, 0.1f})));
  std::array<CastHit, 3> hits{};
  const int n = world.sphere_cast({0, 0, 0}, 0.2f, {0, 0, 1}, 20, hits);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(hits[0].collider, row[0]);
  EXPECT_EQ(hits[1].collider, row[1]);
  EXPECT_EQ(hits[2].collider, row[2]);
  EXPECT_LT(hits[0].distance, hits[1].distance);
  // The result counts entries written, not colliders met, so an empty buffer gives 0.
  EXPECT_EQ(world.sphere_cast({0, 0, 0}, 0.2f, {0, 0, 1}, 20, std::span<CastHit>{}), 0);
}

TEST(PhysicsWorldSphereCast, MeetsAMeshColliderOnce) {
  PhysicsWorld world;
  auto mesh = std::make_shared<CollisionMesh>();
  for (int x = 0; x <= 4; ++x)
    for (int z = 0; z <= 4; ++z) mesh->vertices.push_back({x - 2.0f, 0, z - 2.0f});
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < 4; ++z) {
      // Vertices were pushed with z running fastest, five to a row, so a + 1 is the next in z and
      // a + 5 the next in x. The last cell starts at 18 and its far corner, 24, is the last
      // vertex.
      const int a = x * 5 + z;
      mesh->indices.insert(mesh->indices.end(), {a, a + 1, a + 6, a, a + 6, a + 5});
    }
  ColliderDesc d;
  d.shape = ColliderShape::mesh_of(mesh);
  const ColliderId grid = world.add(d);
  std::array<CastHit, 8> hits{};
  // Lying on the grid across several triangles, then sweeping along it.
  const int n = world.sphere_cast({-1.5f, 0.2f, -1.5f}, 0.5f, {1, 0, 1}, 3, hits);
  // The query touches both triangles of its first cell at the start and crosses more on the way;
  // they must merge into one hit for the collider.
  ASSERT_EQ(n, 1);
  EXPECT_EQ(hits[0].collider, grid);
  EXPECT_EQ(hits[0].distance, 0.0f);
}

TEST(PhysicsWorldBoxOverlap, IsExactAtFacesAndCorners) {
  PhysicsWorld world;
  // A unit cube at the origin, faces at +-0.5.
  const ColliderId cube = world.add(box_at({0, 0, 0}, {0.5f, 0.5f, 0.5f}));
  std::array<OverlapHit, 4> hits{};
  struct Case {
    const char* what;
    Vec3 center;
    Quat rotation;
    bool overlaps;
  };
  const Quat none = identity_rotation();
  // Two half extents of 0.5 make a centre distance of 1 the limit on each axis. Turned, the query
  // reaches 0.5 * 1.414 = 0.707, which moves the limit along x to 1.207, and the last two rows
  // stand 0.01 to either side of it.
  const Case cases[] = {
      {"face, 1 cm in", {0.99f, 0, 0}, none, true},
      {"face, 1 cm apart", {1.01f, 0, 0}, none, false},
      {"corner, 1 cm in on each axis", {0.99f, 0.99f, 0.99f}, none, true},
      // Rounded corners (Bullet's default margin) would miss this one.
      {"corner, 1 cm in on each axis, far corner", {-0.99f, -0.99f, 0.99f}, none, true},
      {"corner, 1 cm apart on one axis", {0.99f, 0.99f, 1.01f}, none, false},
      // Turned 45 degrees about y, the query's corner reaches 0.707 along x.
      {"turned query box, corner 1 cm in", {1.197f, 0, 0}, angle_axis(45, kUp), true},
      {"turned query box, corner 1 cm short", {1.217f, 0, 0}, angle_axis(45, kUp), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = world.overlap_box(c.center, {0.5f, 0.5f, 0.5f}, c.rotation, hits);
    EXPECT_EQ(n, c.overlaps ? 1 : 0);
    // The buffer is shared by the rows, so its first entry means something only when this query
    // filled it.
    if (n == 1) {
      EXPECT_EQ(hits[0].collider, cube);
    }
  }
}

TEST(PhysicsWorldBoxOverlap, FiltersByLayerAndStopsAtTheBufferSize) {
  PhysicsWorld world;
  const int enemy = layer_from_name("Enemy");
  for (int i = 0; i < 5; ++i) world.add(box_at({i * 1.0f, 0, 0}, {0.4f, 0.4f, 0.4f}, enemy));
  // On the default layer but within the query box, which covers x from -1 to 5 and z from -2 to 2,
  // so only the mask can leave it out.
  const ColliderId bystander = world.add(box_at({0, 0, 1}, {0.4f, 0.4f, 0.4f}));
  std::array<OverlapHit, 3> hits{};
  // Six boxes overlap but three fit. Which three is left open, unlike in the sphere cast, where
  // the nearest must win.
  EXPECT_EQ(world.overlap_box({2, 0, 0}, {3, 1, 2}, identity_rotation(), hits), 3);
  std::array<OverlapHit, 16> all{};
  EXPECT_EQ(world.overlap_box({2, 0, 0}, {3, 1, 2}, identity_rotation(), all), 6);
  const int n =
      world.overlap_box({2, 0, 0}, {3, 1, 2}, identity_rotation(), all, layer_mask({"Enemy"}));
  EXPECT_EQ(n, 5);
  // Looks at the first n entries only, since the buffer still holds results of the unfiltered
  // query after them.
  for (int i = 0; i < n; ++i) EXPECT_NE(all[static_cast<std::size_t>(i)].collider, bystander);
}

// Reduces the events to id pairs, trigger first, so that whole lists can be compared. It reads the
// last update's events and does not run an update itself.
std::vector<std::pair<ColliderId, ColliderId>> entries(const PhysicsWorld& world) {
  std::vector<std::pair<ColliderId, ColliderId>> out;
  for (const TriggerEvent& e : world.trigger_events()) out.emplace_back(e.trigger, e.other);
  return out;
}

TEST(PhysicsWorldTriggers, FireOncePerEntry) {
  PhysicsWorld world;
  // The gate fills z from 9.5 to 10.5, so a ball of radius 0.5 overlaps it while its centre is
  // between 9 and 11. At 10.8 its back, at 10.3, is still inside.
  const ColliderId gate = world.add(box_at({0, 1, 10}, {5, 1, 0.5f}, kDefaultLayer, true));
  ColliderDesc ball;
  ball.shape = ColliderShape::sphere(0.5f);
  ball.position = {0, 1, 0};
  const ColliderId runner = world.add(ball);
  // Another trigger overlapping the gate, off the runner's path: triggers do not enter triggers.
  world.add(box_at({4, 1, 10}, {1, 1, 1}, kDefaultLayer, true));

  // Moves, updates, then reads, in that order: the pose alone reports nothing until an update has
  // run.
  auto at = [&](float z) {
    world.set_pose(runner, {0, 1, z}, identity_rotation());
    world.update_triggers();
    return entries(world);
  };
  const std::vector<std::pair<ColliderId, ColliderId>> none;
  const std::vector<std::pair<ColliderId, ColliderId>> entered{{gate, runner}};
  EXPECT_EQ(at(8.0f), none);
  EXPECT_EQ(at(9.2f), entered);  // overlaps by 0.2
  EXPECT_EQ(at(10.0f), none);    // still inside
  EXPECT_EQ(at(10.8f), none);
  EXPECT_EQ(at(12.0f), none);     // left
  EXPECT_EQ(at(10.0f), entered);  // entered again

  // Disabling either side ends the overlap; enabling again is a new entry.
  world.set_enabled(runner, false);
  world.update_triggers();
  EXPECT_EQ(entries(world), none);
  world.set_enabled(runner, true);
  world.update_triggers();
  EXPECT_EQ(entries(world), entered);
  world.set_enabled(gate, false);
  // This update runs while the gate is off, so the exit is seen by an update before the gate comes
  // back.
  world.update_triggers();
  world.set_enabled(gate, true);
  world.update_triggers();
  EXPECT_EQ(entries(world), entered);

  // A collider removed while inside leaves no stale pair behind for its slot's next owner.
  world.remove(runner);
  world.update_triggers();
  EXPECT_EQ(entries(world), none);
  const ColliderId next = world.add(ball);  // reuses the slot, not inside the gate
  world.set_pose(next, {0, 1, 10}, identity_rotation());
  world.update_triggers();
  // Had the removed runner's pair survived for the reused slot, this entry would have passed for a
  // continued stay and gone unreported.
  EXPECT_THAT(entries(world), ElementsAre(std::pair{gate, next}));
}

TEST(PhysicsWorldTriggers, ReportUserPointersOfBothSides) {
  PhysicsWorld world;
  int trigger_owner = 0, other_owner = 0;
  ColliderDesc t = box_at({0, 0, 0}, {1, 1, 1}, kDefaultLayer, true);
  t.user = &trigger_owner;
  world.add(t);
  ColliderDesc o = box_at({0, 0, 0}, {0.2f, 0.2f, 0.2f});
  o.user = &other_owner;
  world.add(o);
  // Both boxes were added already overlapping; being inside at the first update counts as an
  // entry.
  world.update_triggers();
  ASSERT_EQ(world.trigger_events().size(), 1u);
  EXPECT_EQ(world.trigger_events()[0].trigger_user, &trigger_owner);
  EXPECT_EQ(world.trigger_events()[0].other_user, &other_owner);
  // Resting there, it does not enter again.
  world.update_triggers();
  EXPECT_TRUE(world.trigger_events().empty());
}

}  // namespace
}  // namespace rl
