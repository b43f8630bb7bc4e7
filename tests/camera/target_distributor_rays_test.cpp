// The target distributor against real colliders: which obstacles close an arc, from what height,
// over what length, and what a blocked search gives.

#include <gtest/gtest.h>

#include <vector>

#include "camera/camera_components.hpp"
#include "camera/target_distributor.hpp"
#include "platform/engine.hpp"
#include "platform/layers.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/physics/physics_system.hpp"

namespace rl {
namespace {

using Follower = TargetDistributor::TargetFollower;

class DistributorRaysTest : public ::testing::Test {
 protected:
  DistributorRaysTest() {
    engine.add_system<PhysicsSystem>();
    register_physics_components(engine.registry());
    register_camera_components(engine.registry());
    GameObject& o = engine.create_object("Target");
    o.set_active(false);
    distributor = &engine.add_component<TargetDistributor>(o);
    distributor->arcsCount = 4;
    o.set_active(true);
  }

  // A box of `size` centred at `centre`.
  GameObject& box(Vec3 centre, Vec3 size, int layer = kDefaultLayer, bool trigger = false) {
    GameObject& o = engine.create_object("Box");
    o.set_position(centre);
    o.set_layer(layer);
    auto& c = engine.add_component<BoxCollider>(o);
    c.size = size;
    c.is_trigger = trigger;
    c.sync();
    return o;
  }
  int search(Vec3 point) {
    Follower f;
    f.requiredPoint = point;
    return distributor->GetFreeArcIndex(f);
  }

  Engine engine;
  TargetDistributor* distributor = nullptr;
};

// A wall across arc 0 (+z), 3 units out, from the ground to 2 units up.
constexpr Vec3 kWallCentre{0.0f, 1.0f, 3.0f};
constexpr Vec3 kWallSize{2.0f, 2.0f, 0.5f};

TEST_F(DistributorRaysTest, WhatClosesTheArcTowardTheFollower) {
  struct Case {
    const char* what;
    Vec3 centre, size;
    int layer;
    bool trigger;
    Vec3 point;
    int arc;
  };
  const Case cases[] = {
      {"open field", {50.0f, 0.0f, 0.0f}, kWallSize, kDefaultLayer, false, {0, 0, 5}, 0},
      {"wall in the way", kWallCentre, kWallSize, kDefaultLayer, false, {0, 0, 5}, 3},
      {"follower short of the wall", kWallCentre, kWallSize, kDefaultLayer, false, {0, 0, 2}, 0},
      {"the ray's length ignores height",
       kWallCentre,
       kWallSize,
       kDefaultLayer,
       false,
       {0, 30, 5},
       3},
      {"wall on the layer rays ignore",
       kWallCentre,
       kWallSize,
       kIgnoreRaysLayer,
       false,
       {0, 0, 5},
       0},
      {"trigger volumes count", kWallCentre, kWallSize, kDefaultLayer, true, {0, 0, 5}, 3},
      // The rays start 0.4 above the target: a kerb 0.3 high lets them pass.
      {"low kerb", {0.0f, 0.15f, 3.0f}, {2.0f, 0.3f, 0.5f}, kDefaultLayer, false, {0, 0, 5}, 0},
      {"kerb 0.5 high",
       {0.0f, 0.25f, 3.0f},
       {2.0f, 0.5f, 0.5f},
       kDefaultLayer,
       false,
       {0, 0, 5},
       3},
      // Straight above: no horizontal distance, rays of length zero, nothing in the way.
      {"point overhead", {0.0f, 1.0f, 0.3f}, kWallSize, kDefaultLayer, false, {0, 9, 0}, 0},
  };
  for (const Case& c : cases) {
    GameObject& b = box(c.centre, c.size, c.layer, c.trigger);
    distributor->set_enabled(false);
    distributor->set_enabled(true);  // all arcs free again
    EXPECT_EQ(search(c.point), c.arc) << c.what;
    engine.destroy(b);
    engine.frame(0.02f);
  }
}

TEST_F(DistributorRaysTest, BlockedAndTakenArcsTogetherLeaveNothing) {
  box(kWallCentre, kWallSize);                   // arc 0, +z
  box({-3.0f, 1.0f, 0.0f}, {0.5f, 2.0f, 2.0f});  // arc 1, -x
  auto a = distributor->RegisterNewFollower();
  auto b = distributor->RegisterNewFollower();
  auto c = distributor->RegisterNewFollower();
  for (auto* f : {&a, &b, &c}) {
    (*f)->requireSlot = true;
    (*f)->requiredPoint = Vec3(0.0f, 0.0f, 5.0f);
  }
  for (int i = 0; i < 3; ++i) engine.frame(0.02f);
  EXPECT_EQ(a->assignedSlot, 3);  // 0 blocked; 3 (lower neighbour, wrapped) first
  EXPECT_EQ(b->assignedSlot, 2);  // 1 blocked, so round to the opposite arc
  EXPECT_EQ(c->assignedSlot, -1);
  EXPECT_FALSE(distributor->is_free(3));
  EXPECT_FALSE(distributor->is_free(2));
  EXPECT_TRUE(distributor->is_free(0));
  EXPECT_TRUE(distributor->is_free(1));
}

}  // namespace
}  // namespace rl
