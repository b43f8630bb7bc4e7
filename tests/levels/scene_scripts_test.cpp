// The small scene scripts: the scene sound "aud" (a sound until soun()), the button click sound
// "Button" (overlapping clicks) and the victory pose "Winir" (taken at start).

#include <gtest/gtest.h>

#include "level_fixture.hpp"
#include "levels/button_click_sound.hpp"
#include "levels/scene_sound.hpp"
#include "levels/victory_pose.hpp"
#include "levels/watcher_robot.hpp"

namespace rl::testing {
namespace {

constexpr float kDt = 1.0f / 60.0f;

json sound_object(const std::string& id, const std::string& kind, json fields = json::object()) {
  return LevelHarness::object(
      id, id,
      json::array({LevelHarness::comp("AudioSource", {{"clip", "audio/test.json"}}),
                   LevelHarness::comp(kind, fields)}));
}

TEST(SceneScripts, AudPlaysUntilSounAndTheLastStartedIsInstance) {
  LevelHarness h;
  json objects = json::array({sound_object("first", "aud"), sound_object("second", "aud")});
  h.install_scenes({{"Win1", json{{"objects", objects}}}}, "Win1");
  h.step(kDt);
  // Both play; the later one in the file started last.
  int plays = 0;
  for (const json& e : h.events("audio")) plays += e["action"] == "play" ? 1 : 0;
  EXPECT_EQ(plays, 2);
  ASSERT_TRUE(SceneSound::Instance(h.engine));
  EXPECT_EQ(SceneSound::Instance(h.engine)->object().name(), "second");
  SceneSound::Instance(h.engine)->soun();
  EXPECT_FALSE(SceneSound::Instance(h.engine)->sound->is_playing());
  // Stopping a sound that has ended changes nothing.
  auto* first = h.named("first").get_component<SceneSound>();
  h.run(60, kDt);  // the 0.5 s clip is over
  const std::size_t lines = h.lines.size();
  first->soun();
  h.step(kDt);
  for (std::size_t i = lines; i < h.lines.size(); ++i) EXPECT_NE(h.lines[i]["event"], "audio");
}

TEST(SceneScripts, ClicksOverlap) {
  LevelHarness h;
  json objects =
      json::array({sound_object("click", "Button", {{"sounButton", "audio/test.json"}})});
  h.install_scenes({{"Win1", json{{"objects", objects}}}}, "Win1");
  h.step(kDt);
  EXPECT_TRUE(h.events("audio").empty());  // nothing at start
  ButtonClickSound* b = ButtonClickSound::Instance(h.engine).get();
  ASSERT_NE(b, nullptr);
  b->audButton();
  h.step(kDt);
  b->audButton();
  h.step(kDt);
  const auto audio = h.events("audio");
  ASSERT_EQ(audio.size(), 2u);
  for (const json& e : audio) EXPECT_EQ(e["action"], "oneshot");
  // Both voices sound at once.
  int voices = 0;
  for (const AudioVoice& v : h.engine.system<AudioService>()->voices()) voices += v.one_shot;
  EXPECT_EQ(voices, 2);
}

TEST(SceneScripts, WinirTakesTheVictoryPoseAtStart) {
  LevelHarness h;
  h.assets.write("animators/winner_test.json", R"({
    "parameters": [{"name": "Winir", "type": "bool"}],
    "clips": {"stand": {"length": 1, "loop": true}},
    "states": [{"name": "Standing", "clip": "stand"}], "default_state": "Standing"})");
  json objects = json::array({LevelHarness::object(
      "winner", "Winner",
      json::array({LevelHarness::comp("Animator", {{"controller", "animators/winner_test.json"}}),
                   LevelHarness::comp("Winir")}))});
  h.install_scenes({{"Win4", json{{"objects", objects}}}}, "Win4");
  h.step(kDt);
  const auto anim = h.events("anim");
  ASSERT_EQ(anim.size(), 1u);
  EXPECT_EQ(anim[0]["param"], "Winir");
  EXPECT_EQ(anim[0]["value"], true);
  EXPECT_EQ(VictoryPose::Instance(h.engine).get(), h.named("Winner").get_component<VictoryPose>());
}

// Each newly loaded scene's level components take over Instance from those of the scene before.
TEST(SceneScripts, ANewSceneTakesOverInstance) {
  LevelHarness h;
  h.load_level(level_kinds("G3"));
  const TypeInfo& rebot_g3 = *h.engine.registry().find("RebotG3");
  auto instance = [&] { return WatcherRobot::Instance(h.engine, rebot_g3); };
  h.step(kDt);
  WatcherRobot* first = instance().get();
  ASSERT_NE(first, nullptr);
  h.engine.load_scene_now("Game3");
  h.step(kDt);
  ASSERT_TRUE(instance());
  EXPECT_NE(instance().get(), first);
  EXPECT_EQ(&instance()->object(), &h.named("Robot"));
  // A second robot in the same scene does not replace the registered one.
  GameObject& extra = h.engine.create_object("Extra");
  h.engine.add_component<Animator>(extra);
  h.engine.add_component(extra, rebot_g3);
  WatcherRobot* registered = instance().get();
  h.step(kDt);
  EXPECT_EQ(instance().get(), registered);
}

}  // namespace
}  // namespace rl::testing
