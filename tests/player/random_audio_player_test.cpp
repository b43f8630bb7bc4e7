// RandomAudioPlayer: which bank a play draws from (material, index, default), the silent cases,
// the pitch rule, the delay, and two players sharing one audio source.

#include <gtest/gtest.h>

#include "platform/audio/audio_source.hpp"
#include "player/random_audio_player.hpp"
#include "player_fixture.hpp"

namespace rl {
namespace {

// Puts three RandomAudioPlayers and one AudioSource on a single object and checks which clip a
// play chooses, and with what pitch and delay. Plays are called directly and read back at once,
// from the return value when a material is given, otherwise from clip(). The players share the
// source, so the clip, pitch and playback left by one play are still there for the next.
class RandomAudioPlayerTest : public testing::PlayerTest {
 protected:
  RandomAudioPlayerTest() {
    for (const char* c : {"default", "grass0", "grass1", "stone0", "stone_late0", "x", "y"})
      assets.write(std::string("audio/") + c + ".json", R"({"length": 0.2})");
    for (const char* m : {"grass", "stone", "sand"})
      assets.write(std::string("materials/") + m + ".json", R"({"colour": [0.5, 0.5, 0.5]})");
    // The first player's banks hold one clip each, so the random draw is fixed and the clip's path
    // tells which bank was used. The second player's null slot makes some of its draws silent.
    assets.write("scenes/S.json", R"({"objects": [
      {"name": "Steps", "components": [
        {"type": "AudioSource"},
        {"type": "RandomAudioPlayer", "fields": {
          "randomizePitch": false,
          "defaultBank": {"name": "default", "clips": ["audio/default.json"]},
          "overrides": [
            {"materials": ["materials/grass.json"], "banks": [
              {"name": "slow", "clips": ["audio/grass0.json"]},
              {"name": "fast", "clips": ["audio/grass1.json"]}]},
            {"materials": ["materials/stone.json"], "banks": [
              {"clips": ["audio/stone0.json"]}]},
            {"materials": ["materials/stone.json", null], "banks": [
              {"clips": ["audio/stone_late0.json"]}]}]}},
        {"type": "RandomAudioPlayer", "fields": {
          "defaultBank": {"clips": ["audio/x.json", null]}}},
        {"type": "RandomAudioPlayer", "fields": {"defaultBank": {"clips": []}}}]}]})");
    engine.load_scene_now("S");
    std::vector<RandomAudioPlayer*> players;
    engine.find_object("Steps")->get_components_in_children<RandomAudioPlayer>(players);
    // These indices rely on the players coming back in scene order; reordering the JSON components
    // would swap their roles.
    banks = players[0];
    holey = players[1];
    empty = players[2];
    source = engine.find_object("Steps")->get_component<AudioSource>();
    run(1, 0.02f);
  }
  const Material* material(const std::string& name) {
    return engine.assets().load<Material>("materials/" + name + ".json").get();
  }
  static std::string path(const AudioClip* c) { return c ? c->path : "none"; }

  RandomAudioPlayer* banks = nullptr;
  RandomAudioPlayer* holey = nullptr;
  RandomAudioPlayer* empty = nullptr;
  AudioSource* source = nullptr;
};

TEST_F(RandomAudioPlayerTest, TheMaterialAndIndexPickTheBank) {
  struct Case {
    const char* material;  // nullptr: none
    int bank;
    const char* played;
  };
  const Case cases[] = {
      {nullptr, 0, "none"},  // no material: silent although the default bank has clips
      {"grass", 0, "audio/grass0.json"},
      {"grass", 1, "audio/grass1.json"},
      {"grass", 2, "audio/default.json"},  // beyond the override's banks
      {"grass", -1, "audio/default.json"},
      {"stone", 0, "audio/stone_late0.json"},  // listed twice: the later override wins
      {"stone", 1, "audio/default.json"},      // one bank only: the default, not bank 0
      {"sand", 0, "audio/default.json"},       // no override lists it
  };
  for (const Case& c : cases) {
    const AudioClip* played =
        banks->PlayRandomClip(c.material ? material(c.material) : nullptr, c.bank);
    EXPECT_EQ(path(played), c.played) << (c.material ? c.material : "none") << " " << c.bank;
    // A silent play returns null and gives no clip to compare with the source.
    if (played) {
      EXPECT_EQ(source->clip.get(), played);
    }
  }
  EXPECT_EQ(banks->clip(), nullptr);  // material plays leave clip() alone
  // Called without arguments, it draws from the default bank, whereas a null material is silent.
  banks->PlayRandomClip();
  EXPECT_EQ(path(banks->clip()), "audio/default.json");
}

TEST_F(RandomAudioPlayerTest, EmptyBanksAndEmptySlotsAreSilentAndTheNextPlayDrawsAgain) {
  empty->PlayRandomClip();
  EXPECT_EQ(empty->clip(), nullptr);
  EXPECT_FALSE(source->is_playing());

  int silent = 0, sounded = 0;
  for (int i = 0; i < 40; ++i) {
    // No frame runs in this loop, so a sound from an earlier round would still be playing and hide
    // a silent draw.
    source->stop();
    holey->PlayRandomClip();
    if (holey->clip()) {
      ++sounded;
      EXPECT_TRUE(source->is_playing());
    } else {
      ++silent;
      EXPECT_FALSE(source->is_playing());
    }
  }
  // One of the two slots is null, so even draws give about 20 of each in 40; asking for more than
  // 5 leaves chance ample room.
  EXPECT_GT(silent, 5);
  EXPECT_GT(sounded, 5);
}

TEST_F(RandomAudioPlayerTest, PitchIsOneWithoutRandomisingElseWithinTheRange) {
  source->pitch = 0.5f;
  banks->PlayRandomClip();
  EXPECT_EQ(source->pitch, 1.0f);  // written on every play, undoing the 0.5

  // Both start outside the allowed 0.8 to 1.2, so the first sounded play replaces them.
  float lo = 2.0f, hi = 0.0f;
  for (int i = 0; i < 200; ++i) {
    holey->pitchRandomRange = 0.2f;
    holey->PlayRandomClip();
    // A draw of the null slot plays nothing, so the pitch on the source is not counted for it.
    if (!holey->clip()) continue;
    lo = std::min(lo, source->pitch);
    hi = std::max(hi, source->pitch);
  }
  EXPECT_GE(lo, 0.8f);
  EXPECT_LE(hi, 1.2f);
  // The bounds above would also pass if the pitch stayed at 1. These two need it to come within
  // 0.05 of each end, which about 100 sounded plays reach almost surely if draws are even.
  EXPECT_LT(lo, 0.85f);
  EXPECT_GT(hi, 1.15f);
}

TEST_F(RandomAudioPlayerTest, APlayDelayStartsTheSoundLaterAndTheLaterPlayerCutsTheEarlier) {
  banks->playDelay = 0.25f;
  banks->PlayRandomClip();
  // A delayed play counts as playing at once, though its start lies 0.25 s ahead.
  EXPECT_TRUE(source->is_playing());
  EXPECT_NEAR(source->started_at(), engine.time() + 0.25, 1e-6);
  const auto lines = trace_lines("audio");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(R"("delay":0.25)"), std::string::npos) << lines.back();

  // The other player on the same object restarts the one source with its clip.
  holey->randomizePitch = false;
  // Repeats until the draw misses the null slot, as a silent draw would leave the first player's
  // clip on the source.
  do holey->PlayRandomClip();
  while (!holey->clip());
  EXPECT_EQ(path(source->clip.get()), "audio/x.json");
  // The first player's delayed sound has not started yet, and the new play replaces its voice
  // instead of adding a second.
  EXPECT_EQ(engine.system<AudioService>()->voices().size(), 1u);
}

}  // namespace
}  // namespace rl
