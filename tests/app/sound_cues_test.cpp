// The front end's sound feed and its own sounds: a clip restarted frame after frame sounds its
// hold clip until the restarts stop; in a level, a contestant's fall and the robot's turns play
// when they are seen, and the game's trace does not change for it; the clock's last seconds
// tick, a catch cuts the music short with a sting, the line brings a cheer, a level sounds its
// look's music and the menu's ducks under the Start advert.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/setup/setup.hpp"
#include "app/windowed/sound/audio_feed.hpp"
#include "app/windowed/sound/audio_mixer.hpp"
#include "app/windowed/sound/sound_bank.hpp"
#include "app/windowed/sound/sound_cues.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/animation/animator.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/ui/ui_service.hpp"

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
  std::map<std::string, int> heard;
  feed.on_play([&](const AudioClip& clip) { ++heard[clip.path]; });
  auto fallen = [&] {
    std::vector<GameObject*> crowd;
    engine.find_all_with_tag("Contestant", crowd);
    return std::count_if(crowd.begin(), crowd.end(), [](GameObject* c) {
      return c->get_component<Animator>()->get_bool("Death");
    });
  };
  run_until(9.9);
  EXPECT_EQ(feed.played(), 0u);
  EXPECT_EQ(feed.music(), nullptr);  // the menu's music is the menu's only
  run_until(10.2);
  // The turn, and one fall for each runner caught by the first watch.
  EXPECT_EQ(heard["audio/robot_turn.json"], 1);
  EXPECT_GE(fallen(), 2);
  EXPECT_EQ(heard["audio/fall.json"], fallen());
  run_until(13.5);
  EXPECT_EQ(heard["audio/robot_turn.json"], 2);  // the turn back
  // Falls in one frame share the loudness of one: the limiter never has to act.
  EXPECT_EQ(mixer.limited_blocks(), 0u);
}

// A level with the feed and the front end's sounds, frame by frame at 60 Hz.
struct Heard {
  Engine engine{game_config()};
  AudioMixer mixer{kRate};
  SoundBank bank{kRate};
  AudioFeed feed{mixer, bank};
  SoundCues* cues = nullptr;
  std::vector<float> block = std::vector<float>(static_cast<std::size_t>(kRate / 60));
  explicit Heard(std::string_view scene) {
    install_game(engine);
    engine.load_scene_list("scenes/scenes.json");
    engine.load_scene_now(scene);
    cues = &engine.add_system<SoundCues>(engine);
  }
  // One frame; the mix of it.
  const std::vector<float>& step() {
    engine.frame(static_cast<float>(kFrame));
    cues->after_frame(engine, feed);
    mixer.mix(block.data(), static_cast<int>(block.size()), 1);
    return block;
  }
  const AudioClip& clip(const char* path) { return *engine.assets().load<AudioClip>(path); }
};

float rms(const std::vector<float>& s) {
  double sum = 0.0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return static_cast<float>(
      std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, s.size()))));
}

// Level 1 standing still to the end: a tick as the clock shows each of its last five seconds
// (from 45 s on, the fifth a frame before the time-out's catch), at the catch the sting in the
// music's place, and after it the lament.
TEST(SoundCues, TheLastSecondsTickAndTheCatchStopsTheMusicWithAStingThenALament) {
  Heard h("Game1");
  const AudioClip& tick = h.clip("audio/clock_tick.json");
  std::vector<double> ticks;
  double hushed_at = -1.0;
  float sting = 0.0f;
  double music_sum = 0.0;
  int music_frames = 0;
  while (h.engine.scene_time() < 49.5) {
    const std::uint64_t before = h.feed.played();
    const float level = rms(h.step());
    const double t = h.engine.scene_time();
    if (t > 40.0 && t < 44.0) {
      music_sum += level;
      ++music_frames;
    }
    if (h.feed.music_hushed() && hushed_at < 0.0) hushed_at = t;
    if (hushed_at > 0.0) sting = std::max(sting, level);
    if (h.feed.played() != before && h.feed.last_played() == &tick) ticks.push_back(t);
  }
  ASSERT_EQ(ticks.size(), 5u);
  for (std::size_t i = 0; i < ticks.size(); ++i)
    EXPECT_NEAR(ticks[i], 45.0 + static_cast<double>(i), 1.5 * kFrame);
  // The catch's frame: the music goes and the sting (with the final turn's whir) rings out.
  EXPECT_NEAR(hushed_at, 49.0 + kFrame, 1.5 * kFrame);
  const auto music = static_cast<float>(music_sum / std::max(1, music_frames));  // as it is heard
  EXPECT_GT(music, 0.02f);
  EXPECT_GT(sting, 2.0f * music);
  // Once the sting has rung out, the lament comes in under the fallen body (and later the
  // game-over panel): quieter than the level's music, which does not come back.
  for (int i = 0; i < 60 * 4; ++i) h.step();
  EXPECT_EQ(h.feed.music(), &h.clip("audio/music_caught.json"));
  EXPECT_TRUE(h.feed.music_hushed());
  double lament = 0.0;
  for (int i = 0; i < 60 * 4; ++i) lament += rms(h.step());
  lament /= 60 * 4;
  EXPECT_GT(lament, 0.15 * music);
  EXPECT_LT(lament, 0.8 * music);
}

// Level 2's look is the fair: its level sound plays the fair's music, not the level clip's.
TEST(SoundCues, ALevelSoundsItsLooksMusic) {
  Heard h("Game2");
  const SoundBuffer fair = synthesise(h.clip("audio/music_fair.json"), kRate);
  const SoundBuffer plain = synthesise(h.clip("audio/level.json"), kRate);
  std::vector<float> heard;
  for (int i = 0; i < 90; ++i) {
    const std::vector<float>& b = h.step();
    heard.insert(heard.end(), b.begin(), b.end());
  }
  // How closely the mix follows each piece from its start (the music is all that sounds yet).
  auto likeness = [&](const SoundBuffer& piece) {
    double dot = 0.0, a = 0.0, b = 0.0;
    for (std::size_t i = 0; i < heard.size() && i < piece.samples.size(); ++i) {
      dot += static_cast<double>(heard[i]) * piece.samples[i];
      a += static_cast<double>(heard[i]) * heard[i];
      b += static_cast<double>(piece.samples[i]) * piece.samples[i];
    }
    return dot / std::sqrt(std::max(1e-12, a * b));
  };
  EXPECT_GT(likeness(fair), 0.95);
  EXPECT_LT(likeness(plain), 0.5);
}

// The menu's music goes on under the Start advert, much quieter, while the menu's own wait runs.
TEST(SoundCues, TheMenuMusicDucksUnderTheAdvert) {
  Heard h("Menu");
  auto loudness = [&](double seconds) {
    float most = 0.0f;
    for (double t = 0.0; t < seconds; t += kFrame) most = std::max(most, rms(h.step()));
    return most;
  };
  loudness(1.2);
  const float open = loudness(1.0);
  h.engine.system<UiService>()->click("StartButton");
  loudness(1.5);  // the start sound and the glide down
  const float ducked = loudness(2.0);
  EXPECT_FALSE(h.engine.system<AdvertService>()->video_placement().empty());
  EXPECT_GT(ducked, 0.0f);
  EXPECT_LT(ducked, open * 0.4f);
}

// Next level from the first win scene: its fanfare is heard, then under the advert nothing of
// the game is (the next level waits under it, and so does what is left of the win scene's sound),
// and the level's sound comes in once the advert has closed.
TEST(SoundCues, NothingOfTheGameSoundsUnderTheNextLevelAdvert) {
  Heard h("Menu");  // where the game's advert controller comes from
  h.step();
  h.engine.load_scene_now("Win1");
  float fanfare = 0.0f, under = 0.0f, after = 0.0f;
  for (int i = 0; i < 150; ++i) fanfare = std::max(fanfare, rms(h.step()));
  h.engine.system<UiService>()->click("nextLevel");
  const auto* ads = h.engine.system<AdvertService>();
  int covered = 0;
  for (int i = 0; i < 60 * 10; ++i) {
    const float level = rms(h.step());
    if (!ads->video_placement().empty()) {
      under = std::max(under, level);
      ++covered;
    } else if (covered > 0) {
      after = std::max(after, level);
    }
  }
  EXPECT_GT(covered, 60 * 4);
  EXPECT_GT(fanfare, 0.02f);
  EXPECT_LT(under, fanfare * 0.01f);
  EXPECT_GT(after, 0.02f) << "the next level's sound";
}

// The autoplay player reaches level 4's line: a crowd cheers in the frame of the contact.
TEST(SoundCues, TheLineBringsACheer) {
  Heard h("Game4");
  const AudioClip& cheer = h.clip("audio/cheer.json");
  std::FILE* quiet = std::fopen("/dev/null", "w");
  Autoplay autoplay(h.engine, quiet);
  int cheers = 0;
  for (int i = 0; i < 60 * 30 && h.engine.scene_name() == "Game4"; ++i) {
    autoplay.before_frame();
    const std::uint64_t before = h.feed.played();
    h.step();
    autoplay.after_frame();
    if (h.feed.played() != before && h.feed.last_played() == &cheer) ++cheers;
  }
  std::fclose(quiet);
  EXPECT_EQ(cheers, 1);
}

// The whole game by autoplay, heard: the bank holds the pieces a scene plays, not every piece
// heard since the start (five, 36 MB, before): at most the one going out and the one coming in,
// and in the last win scene, which plays none, no piece at all.
TEST(SoundCues, TheBankHoldsOnlyThePiecesTheSceneCanPlay) {
  Heard h("Menu");
  std::FILE* quiet = std::fopen("/dev/null", "w");
  Autoplay autoplay(h.engine, quiet);
  std::size_t most = 0;
  for (int i = 0; i < 60 * 400 && !autoplay.finished(); ++i) {
    autoplay.before_frame();
    h.step();
    autoplay.after_frame();
    most = std::max(most, h.bank.samples());
  }
  std::fclose(quiet);
  ASSERT_TRUE(autoplay.succeeded());
  for (int i = 0; i < 30; ++i) h.step();
  // The longest piece: level 1's, 62 s at the bank's music rate.
  const std::size_t piece = 62 * static_cast<std::size_t>(std::min(kRate, SoundBank::kMusicRate));
  EXPECT_LT(most, 2 * piece + piece / 2) << "samples";
  // The shortest piece (the menu's, 46 s) is more than half the longest: under that, no piece.
  EXPECT_LT(h.bank.samples(), piece / 2) << "the last win scene's";
  EXPECT_EQ(h.bank.retired(), 0u);
  EXPECT_EQ(h.engine.scene_name(), "Win4");
}

TEST(SoundCues, FallsFadeWithDistance) {
  EXPECT_FLOAT_EQ(SoundCues::attenuation(0.0f), 1.0f);
  EXPECT_GT(SoundCues::attenuation(8.0f), SoundCues::attenuation(40.0f));
  EXPECT_GT(SoundCues::attenuation(200.0f), 0.0f);
}

}  // namespace
}  // namespace rl
