// The front end's sound feed and its own sounds: a clip restarted frame after frame sounds its
// hold clip until the restarts stop; in a level, a contestant's fall and the robot's turns play
// when they are seen, and the game's trace does not change for it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/setup/setup.hpp"
#include "app/windowed/sound/audio_feed.hpp"
#include "app/windowed/sound/audio_mixer.hpp"
#include "app/windowed/sound/sound_bank.hpp"
#include "app/windowed/sound/sound_cues.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/engine.hpp"

namespace rl {
namespace {

constexpr int kRate = 8000;
constexpr double kFrame = 1.0 / 60.0;

float loudest(AudioMixer& mixer, double seconds) {
  std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
  mixer.mix(out.data(), static_cast<int>(out.size()), 1);
  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::abs(s));
  return peak;
}

TEST(AudioFeed, AClipRestartedEveryFrameSoundsItsHoldUntilTheRestartsStop) {
  auto hold = std::make_shared<AudioClip>();
  hold->path = "audio/hold.json";
  hold->kind = ClipKind::riser;
  hold->frequency = 300.0f;
  hold->length = 3.0f;
  AudioClip cue;
  cue.path = "audio/cue.json";
  cue.kind = ClipKind::cue;
  cue.frequency = 880.0f;
  cue.length = 1.0f;
  cue.hold = hold;

  AudioMixer mixer(kRate);
  SoundBank bank(kRate);
  AudioFeed feed(mixer, bank);
  AudioService service;
  const Handle source{.index = 7, .generation = 1};
  std::uint64_t voice = 0;
  double now = 0.0;
  auto restart = [&] {
    if (voice != 0) service.remove(voice);
    voice = service.add(AudioVoice{.source = source, .clip = &cue, .start = now});
  };

  // Played once, the cue is silent for its first 0.12 s.
  restart();
  feed.sync(service, now);
  EXPECT_EQ(loudest(mixer, kFrame), 0.0f);
  // Restarted in the next frames: the hold sounds.
  float during = 0.0f;
  for (int frame = 1; frame < 60; ++frame) {
    now = frame * kFrame;
    restart();
    feed.sync(service, now);
    during = std::max(during, loudest(mixer, kFrame));
  }
  EXPECT_GT(during, 0.1f);
  // The first frame without a restart fades the hold out; the cue's own silence follows, then
  // its bell.
  now += kFrame;
  feed.sync(service, now);
  loudest(mixer, AudioFeed::kHoldFade + 0.005);
  EXPECT_EQ(loudest(mixer, 0.01), 0.0f);
  EXPECT_GT(loudest(mixer, 0.3), 0.1f);
}

EngineConfig game_config() {
  EngineConfig c;
  c.assets_root = std::filesystem::path(REDLIGHT_SOURCE_DIR) / "assets";
  return c;
}

// Level 1 with the player standing: the robot turns at 10 s, the first runner falls in the same
// frame, the robot turns back three seconds after its watch.
TEST(SoundCues, TheFirstFallAndTheRobotsTurnsPlayInLevelOne) {
  Engine engine(game_config());
  install_game(engine);
  engine.load_scene_list("scenes/scenes.json");
  engine.load_scene_now("Game1");
  AudioMixer mixer(kRate);
  SoundBank bank(kRate);
  AudioFeed feed(mixer, bank);
  auto& cues = engine.add_system<SoundCues>(engine);
  std::vector<float> block(static_cast<std::size_t>(kRate / 60));
  auto run_until = [&](double t) {
    while (engine.scene_time() + 1e-9 < t) {
      engine.frame(static_cast<float>(kFrame));
      cues.after_frame(engine, feed);
      mixer.mix(block.data(), static_cast<int>(block.size()), 1);
    }
  };
  run_until(9.9);
  EXPECT_EQ(feed.played(), 0u);
  EXPECT_EQ(feed.music(), nullptr);  // the menu's music is the menu's only
  run_until(10.2);
  EXPECT_EQ(feed.played(), 2u);  // the turn and the fall
  run_until(13.5);
  EXPECT_EQ(feed.played(), 3u);  // the turn back
  EXPECT_EQ(mixer.limited_blocks(), 0u);
}

TEST(SoundCues, FallsFadeWithDistance) {
  EXPECT_FLOAT_EQ(SoundCues::attenuation(0.0f), 1.0f);
  EXPECT_GT(SoundCues::attenuation(8.0f), SoundCues::attenuation(40.0f));
  EXPECT_GT(SoundCues::attenuation(200.0f), 0.0f);
}

}  // namespace
}  // namespace rl
