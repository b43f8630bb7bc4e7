// Placing the real camera from the free-look rig: orbit blending, heading, aim, the fallbacks
// when a scene has no rig or no camera, and the camera trace's cadence.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "platform/camera/camera_placement.hpp"
#include "platform/camera/free_look_rig.hpp"
#include "platform/camera/virtual_camera.hpp"
#include "platform/engine.hpp"

namespace rl {
namespace {

// Checks where CameraPlacement puts the camera, first through its static functions and then
// through whole engine frames. A FreeLookRig blends its three orbits by the vertical axis, the
// horizontal axis turns that offset around the follow target, and the result is a CameraPose. In a
// frame the system also clamps the rig's vertical axis, keeps the pose and moves the rig's object
// onto it, so the frame tests read placement.pose() after engine.frame(). Positions are compared
// per component within 1e-4, which leaves room for float rounding.
void expect_near(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(CameraPlacement, VerticalValueBlendsTheOrbits) {
  const std::array<Orbit, 3> orbits{Orbit{6.0f, 2.0f}, Orbit{3.0f, 4.0f}, Orbit{1.0f, 1.0f}};
  struct Case {
    float vertical;
    float height, radius;
  };
  // Value 0 is the last orbit, 0.5 the middle one and 1 the first, with a linear blend between
  // neighbours: 0.25 lies halfway from {1, 1} to {3, 4}, giving height 2 and radius 2.5. A value
  // that is not a number lands on the last orbit, as 0 does.
  const Case cases[] = {
      {0.0f, 1.0f, 1.0f},  {0.25f, 2.0f, 2.5f},         {0.5f, 3.0f, 4.0f},
      {0.75f, 4.5f, 3.0f}, {1.0f, 6.0f, 2.0f},          {-0.5f, 1.0f, 1.0f},  // clamped to the ends
      {3.0f, 6.0f, 2.0f},  {std::nanf(""), 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    const Orbit o = CameraPlacement::blend_orbits(orbits, c.vertical);
    EXPECT_FLOAT_EQ(o.height, c.height) << c.vertical;
    EXPECT_FLOAT_EQ(o.radius, c.radius) << c.vertical;
  }
}

class CameraPlacementTest : public ::testing::Test {
 protected:
  CameraPlacementTest() {
    player.set_position(Vec3(10.0f, 0.0f, 20.0f));
    head.set_local_position(Vec3(0.0f, 1.6f, 0.0f));
    rig.follow = player;
    rig.look_at = head;
    rig.orbits = {Orbit{4.0f, 1.0f}, Orbit{2.0f, 3.0f}, Orbit{0.5f, 1.0f}};
  }

  // The references below point into the engine, so it has to be declared first: members are built
  // in this order and destroyed in reverse.
  Engine engine;
  CameraPlacement& placement = engine.add_system<CameraPlacement>();
  GameObject& player = engine.create_object("Keldra");
  GameObject& head = engine.create_object("HeadTarget", &player);
  GameObject& rig_object = engine.create_object("Rig");
  FreeLookRig& rig = engine.add_component<FreeLookRig>(rig_object);
};

TEST_F(CameraPlacementTest, HeadingPutsTheCameraBehindTheTargetOnThatHeading) {
  struct Case {
    float heading;
    Vec3 offset;  // from the player, middle orbit: 2 up, 3 out
  };
  // For a heading h the offset is (-3 sin h, 2, -3 cos h), so 90 degrees gives x = -3 and z = 0. A
  // heading beyond one turn wraps: 450 is 360 + 90 and lands on the same spot.
  const Case cases[] = {
      {0.0f, {0.0f, 2.0f, -3.0f}},   // looks along +z
      {90.0f, {-3.0f, 2.0f, 0.0f}},  // looks along +x
      {180.0f, {0.0f, 2.0f, 3.0f}}, {-90.0f, {3.0f, 2.0f, 0.0f}}, {450.0f, {-3.0f, 2.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    rig.horizontal_axis.value = c.heading;
    const CameraPose pose = CameraPlacement::place_rig(rig);
    EXPECT_TRUE(pose.valid);
    expect_near(pose.position, player.position() + c.offset);
    expect_near(pose.look_at, head.position());
  }
}

TEST_F(CameraPlacementTest, AimsAtTheVirtualCamerasTargetThenTheRigsThenTheFollowTarget) {
  GameObject& shaken = engine.create_object("Shaken", &player);
  shaken.set_local_position(Vec3(0.3f, 1.7f, 0.0f));
  auto& vcam = engine.add_component<VirtualCamera>(rig_object);
  vcam.field_of_view = 50.0f;
  vcam.look_at = shaken;
  CameraPose pose = CameraPlacement::place_rig(rig);
  expect_near(pose.look_at, shaken.position());
  EXPECT_EQ(pose.field_of_view, 50.0f);

  vcam.look_at = nullptr;
  expect_near(CameraPlacement::place_rig(rig).look_at, head.position());
  rig.look_at = nullptr;
  expect_near(CameraPlacement::place_rig(rig).look_at, player.position());
  rig.follow = nullptr;  // nothing to circle: it circles its own object
  rig_object.set_position(Vec3(1.0f, 0.0f, 0.0f));
  expect_near(CameraPlacement::place_rig(rig).position, Vec3(1.0f, 2.0f, -3.0f));
}

TEST_F(CameraPlacementTest, TheLateFrameClampsTheRigAndMovesItsObjectOntoTheCamera) {
  // 1.7 is clamped to 1, which picks the first orbit {4, 1}: 4 up and 1 back. The clamped value is
  // written back to the axis, so it does not stay beyond the end.
  rig.vertical_axis.value = 1.7f;
  engine.frame(0.02f);
  EXPECT_EQ(rig.vertical_axis.value, 1.0f);
  const CameraPose& pose = placement.pose();
  ASSERT_TRUE(pose.valid);
  expect_near(pose.position, player.position() + Vec3(0.0f, 4.0f, -1.0f));
  expect_near(rig_object.position(), pose.position);
  expect_near(rig_object.forward(), normalized(pose.look_at - pose.position));

  // The player walks: the camera comes along in the same frame.
  player.set_position(player.position() + Vec3(0.0f, 0.0f, 5.0f));
  rig.vertical_axis.value = -2.0f;
  engine.frame(0.02f);
  EXPECT_EQ(rig.vertical_axis.value, 0.0f);
  expect_near(placement.pose().position, player.position() + Vec3(0.0f, 0.5f, -1.0f));
}

TEST_F(CameraPlacementTest, WithoutARigAVirtualCameraIsUsedAsItStands) {
  rig.set_enabled(false);
  GameObject& cam = engine.create_object("MenuCamera");
  cam.set_position(Vec3(0.0f, 3.0f, -5.0f));
  auto& vcam = engine.add_component<VirtualCamera>(cam);
  engine.frame(0.02f);
  ASSERT_TRUE(placement.pose().valid);
  expect_near(placement.pose().position, Vec3(0.0f, 3.0f, -5.0f));
  expect_near(placement.pose().look_at, Vec3(0.0f, 3.0f, -4.0f));  // straight ahead
  vcam.look_at = head;
  vcam.follow = player;
  engine.frame(0.02f);
  // A plain virtual camera has no orbits, so following puts it exactly on the target's position,
  // with no offset.
  expect_near(placement.pose().position, player.position());
  expect_near(placement.pose().look_at, head.position());

  // The rig back on takes over again.
  rig.set_enabled(true);
  engine.frame(0.02f);
  expect_near(placement.pose().position, player.position() + Vec3(0.0f, 2.0f, -3.0f));

  // No camera at all: the pose says so.
  rig.set_enabled(false);
  vcam.set_enabled(false);
  engine.frame(0.02f);
  EXPECT_FALSE(placement.pose().valid);
}

TEST_F(CameraPlacementTest, ARigAboveItsFollowTargetLeavesItsObjectWhereItIs) {
  // With the player below the rig's object, moving that object onto the camera would carry the
  // player along and shift the centre of the orbit. The pose is still worked out and valid, but
  // the object stays at the origin.
  player.set_parent(&rig_object);
  engine.frame(0.02f);
  EXPECT_EQ(rig_object.position(), Vec3(0.0f));
  EXPECT_TRUE(placement.pose().valid);
}

TEST_F(CameraPlacementTest, TheCameraTraceComesEveryTenthOfASecondOfGameTime) {
  engine.trace().open_memory();
  engine.frame(1.0f / 60.0f);  // off: nothing
  placement.set_trace_camera(true);
  for (int i = 0; i < 60; ++i) engine.frame(1.0f / 60.0f);
  std::istringstream lines(engine.trace().memory());
  std::string line, first;
  int events = 0;
  while (std::getline(lines, line)) {
    if (line.find("\"event\":\"camera\"") == std::string::npos) continue;
    if (first.empty()) first = line;
    ++events;
  }
  EXPECT_EQ(events, 11);  // the first at once (t = 0.0167), then the marks 0.1 .. 1.0
  // The player stands at z = 20 and the middle orbit is 3 out, hence 17.
  EXPECT_NE(first.find("\"position\":[10,2,17]"), std::string::npos) << first;
  EXPECT_NE(first.find("\"look_at\":[10,1.6"), std::string::npos) << first;
}

}  // namespace
}  // namespace rl
