// PlayerInput: the attack pulse, the block flags, the camera turn from the right stick, the
// on-screen controls switch and the singleton's second-instance error.

#include <gtest/gtest.h>

#include "platform/camera/free_look_rig.hpp"
#include "platform/input/input_service.hpp"
#include "player/player_input.hpp"
#include "player_fixture.hpp"

namespace rl {
namespace {

// Loads a scene with a camera rig and a PlayerInput that refers to it, feeds values to the input
// service, steps frames and reads what the input and the rig report. Device values reach the input
// only when a frame runs, so tests set, step, then read. The block flags act at the read itself
// and need no frame.
class PlayerInputTest : public testing::PlayerTest {
 protected:
  PlayerInputTest() {
    // Both axes get input names here so that finding them empty later proves they were cleared.
    assets.write("scenes/S.json", R"({"objects": [
        {"id": "rig", "name": "Rig", "components": [{"type": "FreeLookRig",
            "fields": {"horizontal_input": "Mouse X", "vertical_input": "Mouse Y"}}]},
        {"id": "p", "name": "Keldra", "components": [{"type": "PlayerInput",
            "fields": {"keyboardAndMouseCamera1": {"ref": "rig"}}}]}]})");
    engine.load_scene_now("S");
    input = engine.find_object("Keldra")->get_component<PlayerInput>();
    rig = engine.find_object("Rig")->get_component<FreeLookRig>();
  }
  InputService& service() { return *engine.system<InputService>(); }
  PlayerInput* input = nullptr;
  FreeLookRig* rig = nullptr;
};

TEST_F(PlayerInputTest, AttackPulseLastsWhileHeldAndAbout30msBeyond) {
  struct Case {
    float dt;
    int held_frames;
    int attack_frames;  // frames after which Attack() reads true
  };
  const Case cases[] = {
      {1.0f / 60.0f, 1, 2},  // a tap: this frame and the next (0.017 s < 0.03 s)
      {1.0f / 60.0f, 10, 11}, {0.02f, 1, 2},
      {0.05f, 1, 1},  // a frame longer than the pulse ends it in the next frame
      {0.05f, 10, 10},
  };
  for (const Case& c : cases) {
    run(10, c.dt);  // let any earlier pulse end
    ASSERT_FALSE(input->Attack());
    int attack = 0;
    // 20 frames outlast the longest row, 10 held frames and one more, so the count also covers the
    // end of the pulse. At 0.02 s a tap counts frame 0 and frame 1; by frame 2, 0.04 s have passed
    // and the count stays 2.
    for (int i = 0; i < 20; ++i) {
      service().set_action1(InputDeviceKind::touch, i < c.held_frames);
      engine.frame(c.dt);
      if (input->Attack()) ++attack;
    }
    EXPECT_EQ(attack, c.attack_frames) << "dt " << c.dt << " held " << c.held_frames;
  }
}

TEST_F(PlayerInputTest, EitherBlockFlagZeroesEveryInputAndLiftingItShowsTheLiveValues) {
  service().set_left_stick(InputDeviceKind::touch, {0.5f, -1.0f});
  service().set_action1(InputDeviceKind::touch, true);
  service().set_action2(InputDeviceKind::touch, true);
  // This one frame samples all three values. The loop below runs none, so the differences between
  // rows come from the flags alone.
  run(1, 0.02f);
  struct Case {
    bool controller_block;
    bool external_block;
  };
  const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    input->playerControllerInputBlocked = c.controller_block;
    if (c.external_block)
      input->ReleaseControl();
    else
      input->GainControl();
    const bool open = !c.controller_block && !c.external_block;
    EXPECT_EQ(input->MoveInput(), open ? Vec2(0.5f, -1.0f) : Vec2(0.0f)) << open;
    EXPECT_EQ(input->JumpInput(), open);
    EXPECT_EQ(input->Attack(), open);
    // The right stick is never moved here, so zero is expected on the open row too.
    EXPECT_EQ(input->CameraInput(), Vec2(0.0f));
    // Control follows the external flag alone: with only the controller's flag set, every input is
    // blocked but HaveControl() stays true.
    EXPECT_EQ(input->HaveControl(), !c.external_block);
  }
}

TEST_F(PlayerInputTest, MoveInputIsZeroOnTheNullDeviceAndBeforeAnyFrame) {
  service().set_left_stick(InputDeviceKind::touch, {0.0f, 1.0f});
  EXPECT_EQ(input->MoveInput(), Vec2(0.0f));  // no frame sampled it yet
  run(1, 0.02f);
  EXPECT_EQ(input->MoveInput(), Vec2(0.0f, 1.0f));
  // The touch stick still holds (0, 1); the zero comes from the change of active device, seen
  // after the next frame.
  service().set_active_device(InputDeviceKind::none);
  run(1, 0.02f);
  EXPECT_EQ(input->MoveInput(), Vec2(0.0f));
}

TEST_F(PlayerInputTest, RightStickTurnsTheRigYFirstAndClearsItsInputNames) {
  // No frame has been run by the test yet, so the names given in the scene were already cleared
  // during loading.
  EXPECT_EQ(rig->horizontal_axis.input_name, "");
  EXPECT_EQ(rig->vertical_axis.input_name, "");
  struct Case {
    Vec2 right;
    float heading;   // degrees after one second
    float vertical;  // change after one second
  };
  const Case cases[] = {
      {{1.0f, 0.0f}, 180.0f, 0.0f},
      {{-0.5f, 0.0f}, -90.0f, 0.0f},
      {{0.0f, 0.5f}, 0.0f, -0.5f},  // y up lowers the vertical value, no gain
      {{1.0f, -0.4f}, 180.0f, 0.4f},
  };
  for (const Case& c : cases) {
    rig->horizontal_axis.value = 0.0f;
    rig->vertical_axis.value = 0.5f;
    service().set_right_stick(InputDeviceKind::touch, c.right);
    run(50, 0.02f);
    service().set_right_stick(InputDeviceKind::touch, {0.0f, 0.0f});
    // With this extra frame, 50 frames of turning are counted whether the stick acts in its own
    // frame or one later: 50 x 0.02 s is the one second of the table. It also leaves the stick
    // centred for the next row.
    run(1, 0.02f);
    EXPECT_NEAR(rig->horizontal_axis.value, c.heading, 1e-3f) << c.right.x << "," << c.right.y;
    EXPECT_NEAR(rig->vertical_axis.value, 0.5f + c.vertical, 1e-5f) << c.right.x;
  }
}

TEST_F(PlayerInputTest, APhysicalDeviceHidesTheOnScreenControlsForGood) {
  // The controls are still shown after an ordinary frame, so the later false comes from the
  // physical device.
  run(1, 0.02f);
  EXPECT_TRUE(service().on_screen_controls());
  service().set_active_device(InputDeviceKind::physical);
  run(1, 0.02f);
  EXPECT_FALSE(service().on_screen_controls());
  service().set_active_device(InputDeviceKind::touch);
  run(5, 0.02f);
  EXPECT_FALSE(service().on_screen_controls());
}

TEST_F(PlayerInputTest, ASecondInstanceRaisesTheErrorAndLeavesTheFirstAsSingleton) {
  EXPECT_EQ(PlayerInput::Instance(engine).get(), input);
  GameObject& other = engine.create_object("Intruder");
  // The check runs inside add_component: the error is logged with no frame stepped, naming the
  // existing instance first and the newcomer second.
  auto& second = engine.add_component<PlayerInput>(other);
  EXPECT_EQ(PlayerInput::Instance(engine).get(), input);
  EXPECT_TRUE(
      log.contains("There cannot be more than one PlayerInput script.  The instances are "
                   "Keldra and Intruder."))
      << (log.lines.empty() ? "" : log.lines.back().message);
  (void)second;
}

}  // namespace
}  // namespace rl
