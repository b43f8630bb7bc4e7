// The camera of the game's own level scenes: the rig circles the player and aims at its head, the
// settings hold the scene's references, and a player-hit shake swings the aim and puts it back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/setup/setup.hpp"
#include "camera/camera_settings.hpp"
#include "camera/camera_shake.hpp"
#include "platform/camera/camera_placement.hpp"
#include "platform/camera/free_look_rig.hpp"
#include "platform/engine.hpp"
#include "player/player_controller.hpp"
#include "real_levels.hpp"

namespace rl {
namespace {

void expect_near(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

class LevelCamera : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelCamera, FollowsThePlayerAndShakesItsAim) {
  EngineConfig config;
  config.assets_root = REDLIGHT_SOURCE_DIR "/assets";
  Engine engine(config);
  install_game(engine);
  engine.load_scene_list("scenes/scenes.json");
  engine.load_scene_now(GetParam());
  for (int i = 0; i < 3; ++i) engine.frame(1.0f / 60.0f);

  PlayerController* player = engine.find_first<PlayerController>();
  ASSERT_NE(player, nullptr);
  GameObject& keldra = player->object();
  GameObject* head = keldra.child("HeadTarget");
  ASSERT_NE(head, nullptr);
  auto* settings = engine.find_first<CameraSettings>();
  ASSERT_NE(settings, nullptr);
  GameObject* rig_object = settings->object().child("KeyboardAndMouseFreeLookRig");
  ASSERT_NE(rig_object, nullptr);
  FreeLookRig* rig = rig_object->get_component<FreeLookRig>();
  EXPECT_EQ(settings->follow.get(), &keldra);
  EXPECT_EQ(settings->lookAt.get(), head);
  EXPECT_EQ(settings->keyboardAndMouseCamera.get(), rig);
  EXPECT_EQ(settings->keyboardAndMouseCamera1.get(), rig);

  // Heading 0, halfway up: the middle orbit, behind the player down the field.
  const CameraPose& pose = engine.system<CameraPlacement>()->pose();
  ASSERT_TRUE(pose.valid);
  const Orbit middle = rig->orbits[FreeLookRig::kMiddle];
  expect_near(pose.position, keldra.position() + Vec3(0.0f, middle.height, -middle.radius));
  expect_near(pose.look_at, head->position());

  // A player hit: the aim jitters about the head, within the amount, then comes back exactly.
  ASSERT_EQ(CameraShake::cameras(engine).size(), 1u);
  const Vec3 rest = head->local_position();
  CameraShake::Shake(engine, CameraShake::k_PlayerHitShakeAmount,
                     CameraShake::k_PlayerHitShakeTime);
  int moved = 0;
  for (int i = 0; i < 30; ++i) {
    engine.frame(1.0f / 60.0f);
    const float off = glm::length(head->local_position() - rest);
    EXPECT_LE(off, CameraShake::k_PlayerHitShakeAmount + 1e-5f);
    moved += off > 0.0f ? 1 : 0;
    expect_near(pose.look_at, head->position());  // the camera aims where the shake put it
  }
  EXPECT_GT(moved, 10);
  EXPECT_LT(moved, 30);  // 0.4 s of the 0.5 s
  EXPECT_EQ(head->local_position(), rest);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelCamera, ::testing::ValuesIn(testing::shipped_level_scenes()));

}  // namespace
}  // namespace rl
