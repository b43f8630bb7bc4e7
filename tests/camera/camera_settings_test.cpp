// The camera settings' editor reset: which names it takes, and what it leaves alone.

#include <gtest/gtest.h>

#include <string>

#include "camera/camera_components.hpp"
#include "camera/camera_settings.hpp"
#include "platform/camera/free_look_rig.hpp"
#include "platform/engine.hpp"
#include "player/player_controller.hpp"
#include "player/player_registration.hpp"

namespace rl {
namespace {

// Builds a small scene round one CameraSettings and checks which references its Reset sets,
// empties or leaves. The constructor first points the references at placeholder objects, so a test
// can tell a kept value from one overwritten with null. The flags leave out the head, the rig
// child or its component. Each test then calls Reset, directly or by name, and compares the
// references with the scene's pointers.
struct Scene {
  explicit Scene(const std::string& character_name, bool with_head = true, bool rig_child = true,
                 bool rig_component = true) {
    register_camera_components(engine.registry());
    register_player_components(engine.registry());
    engine.log().add_sink(log.sink());  // the bare motor complains of its missing parts
    character = &engine.create_object(character_name);
    engine.add_component<PlayerController>(*character);
    if (with_head) head = &engine.create_object("HeadTarget", character);
    holder = &engine.create_object("CameraRig");
    settings = &engine.add_component<CameraSettings>(*holder);
    if (rig_child) {
      GameObject& r = engine.create_object("KeyboardAndMouseFreeLookRig", holder);
      if (rig_component) rig = &engine.add_component<FreeLookRig>(r);
    }
    old_follow = &engine.create_object("OldFollow");
    old_look = &engine.create_object("OldLook");
    GameObject& other = engine.create_object("OtherRig");
    old_rig = &engine.add_component<FreeLookRig>(other);
    settings->follow = old_follow;
    settings->lookAt = old_look;
    settings->keyboardAndMouseCamera = old_rig;
    settings->keyboardAndMouseCamera1 = old_rig;
  }

  // Members are destroyed in reverse order, so the log outlives the engine that holds its sink.
  LogCapture log;
  Engine engine;
  GameObject* character = nullptr;
  GameObject* head = nullptr;
  GameObject* holder = nullptr;
  CameraSettings* settings = nullptr;
  // Null unless both rig flags are true; a missing rig child and a child without the component
  // look alike here.
  FreeLookRig* rig = nullptr;
  GameObject* old_follow = nullptr;
  GameObject* old_look = nullptr;
  FreeLookRig* old_rig = nullptr;
};

// The wrong names differ by case, a space or a suffix. HeadTarget exists under each of them, so an
// unchanged lookAt shows that the head is sought only through a character that was found.
TEST(CameraSettings, ResetTakesTheCharacterOnlyByItsExactName) {
  for (const char* name : {"keldra", "KELDRA", "Keldra ", " Keldra", "Keldra(Clone)", "Player"}) {
    Scene s(name);
    ASSERT_TRUE(s.engine.call_method(*s.settings, "Reset"));
    EXPECT_EQ(s.settings->follow.get(), s.old_follow) << name;
    EXPECT_EQ(s.settings->lookAt.get(), s.old_look) << name;
    EXPECT_EQ(s.settings->keyboardAndMouseCamera.get(), s.rig) << name;  // the rig still found
  }
  Scene s("Keldra");
  s.settings->Reset();
  EXPECT_EQ(s.settings->follow.get(), s.character);
  EXPECT_EQ(s.settings->lookAt.get(), s.head);
  EXPECT_EQ(s.settings->keyboardAndMouseCamera.get(), s.rig);
  EXPECT_EQ(s.settings->keyboardAndMouseCamera1.get(), s.old_rig);  // never set by the reset
}

// A found parent overwrites the reference even when the part is missing: the result is null, not
// the placeholder.
TEST(CameraSettings, ResetEmptiesWhatTheFoundObjectsLack) {
  Scene s("Keldra", /*head=*/false, /*rig_child=*/true, /*rig_component=*/false);
  s.settings->Reset();
  EXPECT_EQ(s.settings->follow.get(), s.character);
  EXPECT_FALSE(s.settings->lookAt);                  // no HeadTarget child
  EXPECT_FALSE(s.settings->keyboardAndMouseCamera);  // a rig child without a rig
}

TEST(CameraSettings, ResetLeavesEverythingWithoutARigChildOrACharacter) {
  Scene s("Keldra", true, /*rig_child=*/false);
  // The frame after the destroy comes before Reset, so the search meets a scene without its
  // character.
  s.engine.destroy(*s.character);
  s.engine.frame(0.02f);
  s.settings->Reset();
  EXPECT_EQ(s.settings->follow.get(), s.old_follow);
  EXPECT_EQ(s.settings->lookAt.get(), s.old_look);
  EXPECT_EQ(s.settings->keyboardAndMouseCamera.get(), s.old_rig);
}

}  // namespace
}  // namespace rl
