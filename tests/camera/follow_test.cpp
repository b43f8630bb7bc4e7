// The follow components: where their copies land (under moving parents too), when they happen
// (late update, fixed step after everyone else, on call), and what they do without a target.

#include <gtest/gtest.h>

#include "camera/attach.hpp"
#include "camera/camera_components.hpp"
#include "camera/fixed_update_follow.hpp"
#include "camera/transform_follow.hpp"
#include "platform/engine.hpp"

namespace rl {
namespace {

void expect_on_pose(const GameObject& follower, const GameObject& followed) {
  const Vec3 p = follower.position(), q = followed.position();
  EXPECT_NEAR(p.x, q.x, 1e-4f);
  EXPECT_NEAR(p.y, q.y, 1e-4f);
  EXPECT_NEAR(p.z, q.z, 1e-4f);
  EXPECT_LT(angle(follower.rotation(), followed.rotation()), 0.05f);
}

// Moves and turns its object in every update, or in every fixed step.
class Mover : public Component {
 public:
  bool in_fixed_step = false;
  Vec3 velocity{1.0f, 0.0f, 2.0f};
  void update() override {
    if (!in_fixed_step) move();
  }
  void fixed_step() override {
    if (in_fixed_step) move();
  }
  void move() {
    const float dt = engine().delta_time();
    object().set_position(object().position() + velocity * dt);
    object().set_rotation(angle_axis(90.0f * dt, kUp) * object().rotation());
  }
};

class FollowTest : public ::testing::Test {
 protected:
  FollowTest() {
    register_camera_components(engine.registry());
    engine.log().add_sink(log.sink());
    followed.set_local_scale(Vec3(3.0f));
  }

  // A follower under a parent that is itself moved, turned and scaled every frame.
  GameObject& follower_under_moving_parent() {
    GameObject& parent = engine.create_object("Carrier");
    parent.set_position(Vec3(-4.0f, 1.0f, 2.0f));
    parent.set_local_rotation(euler(Vec3(0.0f, 30.0f, 10.0f)));
    parent.set_local_scale(Vec3(2.0f, 0.5f, 1.0f));
    auto& m = engine.add_component<Mover>(parent);
    m.velocity = Vec3(-3.0f, 0.5f, 1.0f);
    return engine.create_object("Follower", &parent);
  }

  LogCapture log;  // before the engine: it logs while it shuts down
  Engine engine;
  GameObject& followed = engine.create_object("Followed");
  Mover& mover = engine.add_component<Mover>(followed);
};

TEST_F(FollowTest, TransformFollowLandsOnThePoseEveryFrameUnderAMovingParent) {
  GameObject& f = follower_under_moving_parent();
  const Vec3 scale = f.local_scale();
  engine.add_component<TransformFollow>(f).target = followed;
  for (int i = 0; i < 10; ++i) {
    engine.frame(0.016f);
    expect_on_pose(f, followed);
  }
  EXPECT_EQ(f.local_scale(), scale);  // scale is not copied
}

TEST_F(FollowTest, FixedUpdateFollowCopiesAfterTheMotorAndLagsBetweenSteps) {
  // The follower comes first in creation order; only its order of 9999 puts it after the motor.
  GameObject& f = follower_under_moving_parent();
  f.parent()->get_component<Mover>()->in_fixed_step = true;  // the carrier moves in steps too
  auto& follow = engine.add_component<FixedUpdateFollow>(f);
  GameObject& motor = engine.create_object("Motor");
  follow.toFollow = motor;
  auto& m = engine.add_component<Mover>(motor);
  m.in_fixed_step = true;

  engine.frame(0.02f);  // one fixed step
  expect_on_pose(f, motor);
  engine.frame(0.04f);  // two
  expect_on_pose(f, motor);

  // The target moves in its frame update, after the fixed steps: the copy shows where it stood
  // when the step ran, and stays there through frames without a whole step.
  GameObject& g = engine.create_object("Lagging");
  engine.add_component<FixedUpdateFollow>(g).toFollow = followed;
  engine.frame(0.001f);  // g starts
  const Vec3 stood = followed.position();
  engine.frame(0.02f);
  EXPECT_EQ(g.position(), stood);
  EXPECT_NE(followed.position(), stood);
  engine.frame(0.009f);
  EXPECT_EQ(g.position(), stood);
}

TEST_F(FollowTest, AttachCopiesOnlyWhenCalledByName) {
  GameObject& f = engine.create_object("Follower");
  auto& a = engine.add_component<Attach>(f);
  a.toFollow = followed;
  engine.frame(0.02f);
  EXPECT_EQ(f.position(), Vec3(0.0f));
  ASSERT_TRUE(engine.call_method(a, "attach"));
  expect_on_pose(f, followed);
  const Vec3 there = f.position();
  engine.frame(0.02f);
  EXPECT_EQ(f.position(), there);  // stays where the call put it
  EXPECT_NE(followed.position(), there);
}

TEST_F(FollowTest, AFollowerWithoutATargetStaysAndIsReportedOnce) {
  GameObject& f = engine.create_object("Lonely");
  f.set_position(Vec3(1.0f, 2.0f, 3.0f));
  engine.add_component<TransformFollow>(f);
  engine.add_component<FixedUpdateFollow>(f);
  auto& a = engine.add_component<Attach>(f);
  for (int i = 0; i < 5; ++i) engine.frame(0.02f);
  engine.call_method(a, "attach");
  EXPECT_EQ(f.position(), Vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(log.count(LogLevel::error), 3u);  // one per kind, repeats counted, not logged
  EXPECT_TRUE(log.contains("TransformFollow on \"Lonely\" failed in late_update"));

  // A target destroyed later reads the same as none.
  GameObject& g = engine.create_object("Orphan");
  engine.add_component<TransformFollow>(g).target = followed;
  engine.frame(0.02f);
  engine.destroy(followed);
  engine.frame(0.02f);
  const Vec3 left = g.position();
  engine.frame(0.02f);
  EXPECT_EQ(g.position(), left);
}

}  // namespace
}  // namespace rl
