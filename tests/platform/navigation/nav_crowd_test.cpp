/*
 * Steps a navigation crowd in fixed frames over a small floor and checks where its agents end up.
 * Most tests build a Field, which makes the mesh and then a crowd on it, add agents, give them
 * destinations and call run(), whose callback can watch or disturb the crowd after a frame.
 * Distance limits come from speed and acceleration, with a little slack. The full-crowd test sets
 * up a smaller crowd of its own, and the last test counts allocations instead of looking at
 * movement.
 */
#include "platform/navigation/nav_crowd.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/navigation/nav_allocations.hpp"

namespace rl {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// A floor 10 wide (x -5..5) and 30 long (z 0..30) with, when asked, a wall across it at z 15
// from the left edge to x 2: the way from one end to the other goes through the gap on the right.
struct Field {
  explicit Field(bool wall) {
    NavGeometry g;
    g.add_quad({-5, 0, 0}, {-5, 0, 30}, {5, 0, 30}, {5, 0, 0});
    if (wall) g.obstacles.push_back(kWall);
    mesh = std::make_unique<NavMesh>(NavMesh::build(g));
    NavCrowdSettings s;
    s.max_agents = 8;
    crowd = std::make_unique<NavCrowd>(*mesh, s);
  }
  NavAgentId add(const Vec3& at, NavAgentParams params = {}) {
    auto id = crowd->add_agent(at, params);
    EXPECT_TRUE(id.has_value());
    // A refused agent has already failed the EXPECT; the default id lets the test run on without
    // reading an empty optional.
    return id.value_or(NavAgentId{});
  }
  // Steps the crowd for `seconds`, calling `each` after every frame.
  void run(
      float seconds, const std::function<void()>& each = [] {}) {
    // Rounded, not cut, because kDt is inexact in binary and a quotient just under a whole number
    // would lose a frame: 0.25 s gives 15 frames.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) {
      crowd->update(kDt);
      each();
    }
  }
  // Centre minus and plus half extents gives x -5 to 2 and z 14.5 to 15.5. The quaternion is
  // written w first, so the box is not turned.
  static constexpr NavObstacleBox kWall{{-1.5f, 1, 15}, {3.5f, 1, 0.5f}, {1, 0, 0, 0}};
  // Declared before the crowd that is made from it, so that the crowd is destroyed first.
  std::unique_ptr<NavMesh> mesh;
  std::unique_ptr<NavCrowd> crowd;
};

float flat_distance(const Vec3& a, const Vec3& b) {
  return glm::length(Vec2{a.x - b.x, a.z - b.z});
}

TEST(NavCrowdTest, AgentWalksAroundTheWallToItsDestination) {
  Field f(true);
  NavAgentParams params;
  params.stopping_distance = 0.3f;
  const NavAgentId a = f.add({-3, 0, 5}, params);
  ASSERT_TRUE(f.crowd->on_mesh(a));
  const Vec3 goal{-3, 0, 25};
  ASSERT_TRUE(f.crowd->set_destination(a, goal));
  float widest = -5;
  bool entered_wall = false;
  f.run(15, [&] {
    const Vec3 p = f.crowd->position(a);
    widest = std::max(widest, p.x);
    // This is the wall's bare footprint, without the clearance the mesh keeps around it.
    if (std::fabs(p.z - 15) < 0.5f && p.x < 2.0f) entered_wall = true;
  });
  EXPECT_FALSE(entered_wall);
  EXPECT_GT(widest, 2.0f) << "went through the gap on the right";
  EXPECT_FALSE(f.crowd->has_destination(a));
  // Arrived within the stopping distance, plus what braking from a slow approach adds.
  EXPECT_LT(flat_distance(f.crowd->position(a), goal), 0.5f);
  EXPECT_LT(glm::length(f.crowd->velocity(a)), 0.05f);
}

TEST(NavCrowdTest, StoppedAgentBrakesKeepsItsDestinationAndResumes) {
  Field f(false);
  NavAgentParams params;  // speed 3.5, acceleration 8: brakes within 3.5^2 / 16 = 0.77 units
  const NavAgentId a = f.add({0, 0, 2}, params);
  const Vec3 goal{0, 0, 28};
  ASSERT_TRUE(f.crowd->set_destination(a, goal));
  // Full speed takes 3.5 / 8 = 0.44 s to reach, so after 2 s the agent is cruising and still far
  // from the goal.
  f.run(2);
  EXPECT_NEAR(glm::length(f.crowd->velocity(a)), 3.5f, 0.05f);

  f.crowd->set_stopped(a, true);
  EXPECT_TRUE(f.crowd->is_stopped(a));
  const Vec3 at_stop = f.crowd->position(a);
  f.run(1);
  const Vec3 halted = f.crowd->position(a);
  EXPECT_LT(flat_distance(halted, at_stop), 0.77f + 0.1f);
  EXPECT_GT(flat_distance(halted, at_stop), 0.5f) << "braked, not halted on the spot";
  EXPECT_EQ(glm::length(f.crowd->velocity(a)), 0.0f);
  f.run(2);
  EXPECT_LT(flat_distance(f.crowd->position(a), halted), 1e-4f);
  EXPECT_TRUE(f.crowd->has_destination(a));

  f.crowd->set_stopped(a, false);
  EXPECT_FALSE(f.crowd->is_stopped(a));
  // The agent halted near z 9: 2 + 6.2 while running, then 0.77 while braking. The 19 units left
  // take about 6 s.
  f.run(10);
  EXPECT_FALSE(f.crowd->has_destination(a));
  EXPECT_LT(flat_distance(f.crowd->position(a), goal), 0.2f);
}

TEST(NavCrowdTest, AgentOfSpeedZeroDoesNotMoveEvenWhenPushed) {
  Field f(false);
  const NavAgentId fallen = f.add({0, 0, 2});
  ASSERT_TRUE(f.crowd->set_destination(fallen, {0, 0, 28}));
  f.run(1);
  f.crowd->set_speed(fallen, 0);
  EXPECT_EQ(f.crowd->speed(fallen), 0.0f);
  const Vec3 fell_at = f.crowd->position(fallen);
  // No frame has run since set_speed(), so a speed of zero must clear the velocity at once, where
  // set_stopped() brakes over several frames.
  EXPECT_EQ(glm::length(f.crowd->velocity(fallen)), 0.0f);

  // A runner from behind, on the same line, runs into it and past it; asking the fallen one
  // for its destination again (as a dead runner's script does) changes nothing.
  const NavAgentId runner = f.add({0, 0, 0.5f});
  ASSERT_TRUE(f.crowd->set_destination(runner, {0, 0, 28}));
  bool moved = false;
  f.run(10, [&] {
    f.crowd->set_destination(fallen, {0, 0, 28});
    // Compared exactly and after every frame, so even a tiny push that is later undone gets
    // caught.
    if (f.crowd->position(fallen) != fell_at || glm::length(f.crowd->velocity(fallen)) != 0)
      moved = true;
  });
  EXPECT_FALSE(moved);
  EXPECT_GT(f.crowd->position(runner).z, 27.0f) << "the runner got round it";

  f.crowd->set_speed(fallen, 3.5f);
  f.run(1);
  EXPECT_GT(f.crowd->position(fallen).z, fell_at.z + 1.0f);
}

TEST(NavCrowdTest, DestinationOffTheMeshIsMovedOntoIt) {
  struct Case {
    const char* name;
    Vec3 asked;
    Vec3 near;  // about where the mesh's nearest point lies: an edge is 0.4 to 0.9 in
  };
  // The expected points use the middle of that margin, 0.65: 5 - 0.65 = 4.35 at the side and 14.5
  // - 0.65 = 13.85 before the wall. The 0.3 allowed below covers the rest of the range.
  const Case cases[] = {
      {"beyond the side edge", {7, 0, 20}, {4.35f, 0, 20}},
      {"inside the wall", {-3, 0, 15}, {-3, 0, 13.85f}},
      {"above the floor", {0, 3, 20}, {0, 0, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f(true);
    Vec3 projected;
    // Searches with the crowd's own default extents, so this is the point set_destination() should
    // settle on.
    ASSERT_TRUE(f.mesh->nearest_point(c.asked, NavCrowdSettings{}.destination_search_half_extents,
                                      projected));
    EXPECT_LT(glm::length(projected - c.near), 0.3f);
    const NavAgentId a = f.add({-3, 0, 5});
    ASSERT_TRUE(f.crowd->set_destination(a, c.asked));
    f.run(15);
    EXPECT_FALSE(f.crowd->has_destination(a));
    EXPECT_LT(glm::length(f.crowd->position(a) - projected), 0.1f);
  }
}

TEST(NavCrowdTest, DestinationWithNoMeshNearIsReportedAndTheAgentStaysPut) {
  Field f(false);
  const NavAgentId a = f.add({0, 0, 2});
  ASSERT_TRUE(f.crowd->set_destination(a, {0, 0, 28}));
  f.run(2);
  const Vec3 far_off{0, 0, 60};
  EXPECT_FALSE(f.crowd->set_destination(a, far_off));
  // A failed request also drops the earlier destination at z 28, so the agent brakes instead of
  // carrying on towards it.
  EXPECT_FALSE(f.crowd->has_destination(a));
  const Vec3 at_failure = f.crowd->position(a);
  f.run(3);
  EXPECT_LT(flat_distance(f.crowd->position(a), at_failure), 0.77f + 0.1f);
  EXPECT_EQ(glm::length(f.crowd->velocity(a)), 0.0f);
  EXPECT_FALSE(f.crowd->set_destination(a, far_off)) << "asked again, still none";
  // A destination on the mesh again puts it back on its way.
  EXPECT_TRUE(f.crowd->set_destination(a, {0, 0, 28}));
  f.run(1);
  EXPECT_GT(glm::length(f.crowd->velocity(a)), 1.0f);
}

TEST(NavCrowdTest, AgentAddedAwayFromTheMeshNeverMoves) {
  Field f(false);
  const NavAgentId a = f.add({40, 0, 40});
  // An agent placed off the mesh still gets an id; on_mesh() is what tells it apart.
  EXPECT_FALSE(f.crowd->on_mesh(a));
  f.crowd->set_destination(a, {0, 0, 20});
  f.run(1);
  EXPECT_EQ(f.crowd->position(a), Vec3(40, 0, 40));
}

TEST(NavCrowdTest, FullCrowdRefusesAgentsAndRemovedIdsGoStale) {
  NavGeometry g;
  g.add_quad({-5, 0, 0}, {-5, 0, 30}, {5, 0, 30}, {5, 0, 0});
  const NavMesh mesh = NavMesh::build(g);
  NavCrowdSettings s;
  s.max_agents = 2;
  NavCrowd crowd(mesh, s);
  const auto first = crowd.add_agent({-2, 0, 5}, {});
  const auto second = crowd.add_agent({2, 0, 5}, {});
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(crowd.add_agent({0, 0, 10}, {}).has_value());
  EXPECT_EQ(crowd.agent_count(), 2);

  crowd.remove_agent(*first);
  EXPECT_EQ(crowd.agent_count(), 1);
  EXPECT_FALSE(crowd.contains(*first));
  EXPECT_FALSE(crowd.set_destination(*first, {0, 0, 20}));
  EXPECT_EQ(crowd.position(*first), Vec3(0));
  crowd.remove_agent(*first);  // twice is harmless
  EXPECT_EQ(crowd.agent_count(), 1);

  // With two places and one still taken, this agent must reuse the freed one, so its id has to
  // differ by more than the slot.
  const auto third = crowd.add_agent({0, 0, 10}, {});
  ASSERT_TRUE(third);
  EXPECT_NE(*third, *first);
  EXPECT_FALSE(crowd.contains(*first)) << "a new agent in the old slot is not the old agent";
  EXPECT_TRUE(crowd.contains(*second));
  EXPECT_TRUE(crowd.contains(*third));
}

TEST(NavCrowdTest, ParamsComeFromTheAgentAndBadNumbersFallBack) {
  Field f(false);
  NavAgentParams fast;
  fast.speed = 6;
  fast.acceleration = 40;
  const NavAgentId a = f.add({-2, 0, 2}, fast);
  NavAgentParams broken;
  broken.speed = -1;
  broken.acceleration = std::nanf("");
  const NavAgentId b = f.add({2, 0, 2}, broken);
  EXPECT_EQ(f.crowd->speed(a), 6.0f);
  EXPECT_EQ(f.crowd->speed(b), 0.0f) << "a negative speed holds the agent still";
  f.crowd->set_destination(a, {-2, 0, 28});
  f.crowd->set_destination(b, {2, 0, 28});
  f.run(0.25f);
  // 40 units/s^2 reaches 6 units/s in 0.15 s.
  EXPECT_NEAR(glm::length(f.crowd->velocity(a)), 6.0f, 0.05f);
  // The height is compared with itself, so only x and z are held to the starting point.
  EXPECT_EQ(f.crowd->position(b), Vec3(2, f.crowd->position(b).y, 2));
}

TEST(NavCrowdTest, FramesAllocateNothingOnceRunning) {
  install_navigation_allocation_counter();
  Field f(true);
  std::vector<NavAgentId> ids;
  for (int i = 0; i < 8; ++i) ids.push_back(f.add({-4.0f + i, 0, 2}));
  for (NavAgentId id : ids) f.crowd->set_destination(id, {0, 0, 28});
  // One second of warm-up keeps first-time allocations, such as those for the first paths, out of
  // the count.
  f.run(1);
  const std::uint64_t before = navigation_allocation_count();
  int frame = 0;
  f.run(4, [&] {
    ++frame;
    for (NavAgentId id : ids) {
      f.crowd->set_destination(id, {0, 0, 28});
      // Flips once a second: frames 60 to 119 and 180 to 239 are stopped, the others move, so
      // halting and resuming are both counted.
      f.crowd->set_stopped(id, (frame / 60) % 2 == 1);
    }
    if (frame == 120) f.crowd->set_speed(ids[3], 0);
  });
  EXPECT_EQ(navigation_allocation_count(), before);
}

}  // namespace
}  // namespace rl
