// The sound card's mixer: voices with pitch, loops, overlapping one-shots, delayed starts, stops;
// the sound bank's clips and written pieces, made a stretch at a time.

#include "app/windowed/sound/audio_mixer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/windowed/sound/sound_bank.hpp"
#include "platform/assets.hpp"
#include "platform/audio/audio_clip.hpp"

namespace rl {
namespace {

constexpr int kRate = 1000;  // small rates keep the sample arithmetic readable

SoundBuffer constant(float value, int samples) {
  SoundBuffer b;
  b.rate = kRate;
  b.samples.assign(static_cast<std::size_t>(samples), value);
  return b;
}

std::vector<float> mix(AudioMixer& m, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames));
  m.mix(out.data(), frames, 1);
  return out;
}

int sounding(const std::vector<float>& v) {
  int n = 0;
  for (float s : v) n += s != 0.0f;
  return n;
}

TEST(AudioMixer, PitchChangesHowLongASoundLasts) {
  const SoundBuffer sound = constant(0.25f, 100);
  struct Case {
    float pitch;
    int frames;  // output frames the sound lasts
  } cases[] = {{1.0f, 100}, {2.0f, 50}, {0.5f, 200}};
  for (const Case& c : cases) {
    AudioMixer m(kRate);
    m.play(sound, c.pitch, 1.0f, false, 0.0f, 1, false);
    EXPECT_EQ(sounding(mix(m, 400)), c.frames) << "pitch " << c.pitch;
    EXPECT_EQ(m.busy_voices(), 0);
  }
}

TEST(AudioMixer, OneShotsOverlapAndPlayReplacesTheMainVoice) {
  const SoundBuffer sound = constant(0.25f, 100);
  AudioMixer m(kRate);
  m.play(sound, 1.0f, 1.0f, false, 0.0f, 7, true);
  m.play(sound, 1.0f, 1.0f, false, 0.0f, 7, true);
  EXPECT_FLOAT_EQ(mix(m, 10)[0], 0.5f);  // two one-shots add up
  AudioMixer main(kRate);
  main.play(sound, 1.0f, 1.0f, false, 0.0f, 7, false);
  main.play(sound, 1.0f, 1.0f, false, 0.0f, 7, false);  // restarts: the old voice fades out
  const auto restarted = mix(main, 10);
  EXPECT_FLOAT_EQ(restarted[0], 0.5f);
  EXPECT_FLOAT_EQ(restarted[9], 0.25f);
  EXPECT_EQ(main.busy_voices(), 1);
}

TEST(AudioMixer, DelayedStartsLoopsAndStops) {
  const SoundBuffer sound = constant(0.5f, 10);
  AudioMixer m(kRate);
  m.play(sound, 1.0f, 1.0f, false, 0.05f, 1, false);  // 50 frames of silence first
  const auto out = mix(m, 100);
  EXPECT_EQ(out[49], 0.0f);
  EXPECT_FLOAT_EQ(out[50], 0.5f);
  EXPECT_EQ(sounding(out), 10);

  AudioMixer looping(kRate);
  looping.play(sound, 1.0f, 0.5f, true, 0.0f, 2, false);
  EXPECT_EQ(sounding(mix(looping, 95)), 95);  // still going after many loops
  looping.stop(2);
  // A stopped voice fades out over the declick instead of being cut.
  const auto fading = mix(looping, 20);
  const int declick = static_cast<int>(AudioMixer::kDeclickSeconds * kRate + 0.5f);
  EXPECT_EQ(sounding(fading), declick - 1);
  for (int i = 1; i < declick - 1; ++i) EXPECT_LT(fading[i], fading[i - 1]);
  looping.play(sound, 1.0f, 1.0f, true, 0.0f, 3, true);
  looping.play(sound, 1.0f, 1.0f, false, 0.2f, 4, false);
  looping.stop_all();
  EXPECT_LT(sounding(mix(looping, 300)), declick);
}

TEST(AudioMixer, GainMutesAndTheLimiterHoldsTheSumUnderTheCeiling) {
  const SoundBuffer loud = constant(0.9f, 100);
  AudioMixer m(kRate);
  for (int i = 0; i < 4; ++i) m.play(loud, 1.0f, 1.0f, false, 0.0f, 1, true);
  std::vector<float> stereo(20);
  m.mix(stereo.data(), 10, 2);
  // 3.6 held down to the ceiling as a whole block: scaled, not clipped.
  EXPECT_FLOAT_EQ(stereo[0], AudioMixer::kCeiling);
  EXPECT_FLOAT_EQ(stereo[1], AudioMixer::kCeiling);
  EXPECT_FLOAT_EQ(m.peak_before_limiter(), 3.6f);
  EXPECT_EQ(m.limited_blocks(), 1u);
  m.set_gain(0.0f);
  EXPECT_EQ(sounding(mix(m, 10)), 0);

  // A mix under the ceiling passes untouched, and the gain comes back after a loud block.
  AudioMixer quiet(kRate);
  const SoundBuffer steady = constant(0.5f, 2000);
  const SoundBuffer burst = constant(0.5f, 50);
  quiet.play(steady, 1.0f, 1.0f, false, 0.0f, 1, true);
  EXPECT_FLOAT_EQ(mix(quiet, 10)[9], 0.5f);
  for (int i = 0; i < 3; ++i) quiet.play(burst, 1.0f, 1.0f, false, 0.0f, 2, true);
  const auto held = mix(quiet, 10);
  EXPECT_FLOAT_EQ(held[0], AudioMixer::kCeiling);
  mix(quiet, 60);  // the loud voices are over
  const auto back = mix(quiet, kRate);
  EXPECT_NEAR(back.back(), 0.5f, 1e-4f);
  EXPECT_LT(back.front(), back.back());  // ramped, not switched
}

// A voice asked to a new volume glides there over the time given (no step, so no click) and
// stays; other voices keep theirs. A voice may start that way, from silence.
TEST(AudioMixer, AVoiceGlidesToANewVolume) {
  const SoundBuffer sound = constant(0.4f, 5000);
  AudioMixer m(kRate);
  m.play(sound, 1.0f, 1.0f, false, 0.0f, 1, false);
  m.play(sound, 1.0f, 1.0f, false, 0.0f, 2, false);
  mix(m, 10);
  m.set_volume(1, 0.2f, 0.1f);  // 100 frames, 0.008 a frame
  const std::vector<float> glide = mix(m, 100);
  EXPECT_NEAR(glide.front(), 0.4f + 0.4f * 0.992f, 1e-4f);
  EXPECT_NEAR(glide[49], 0.4f + 0.4f * 0.6f, 1e-4f);
  EXPECT_NEAR(glide.back(), 0.4f + 0.4f * 0.2f, 1e-4f);
  for (std::size_t i = 1; i < glide.size(); ++i) ASSERT_LT(glide[i], glide[i - 1]);
  EXPECT_NEAR(mix(m, 50).back(), 0.48f, 1e-4f);

  // A voice that fades in comes up from silence, after its delay, to its volume.
  AudioMixer in(kRate);
  in.play(sound, 1.0f, 0.5f, false, 0.01f, 3, false, 0.0f, 0.05f);  // 10 frames late, 50 to rise
  const std::vector<float> rise = mix(in, 70);
  EXPECT_EQ(rise[9], 0.0f);
  EXPECT_NEAR(rise[10], 0.4f * 0.5f / 50.0f, 1e-5f);
  for (std::size_t i = 11; i < 60; ++i) ASSERT_GT(rise[i], rise[i - 1]);
  EXPECT_NEAR(rise[59], 0.2f, 1e-5f);
  EXPECT_FLOAT_EQ(rise[69], 0.2f);
}

TEST(AudioMixer, PanSplitsAVoiceBetweenTheChannels) {
  const SoundBuffer sound = constant(0.5f, 100);
  struct Case {
    float pan, left, right;
  } cases[] = {{0.0f, 0.5f, 0.5f}, {-1.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.5f}, {0.5f, 0.25f, 0.5f}};
  for (const Case& c : cases) {
    AudioMixer m(kRate);
    m.play(sound, 1.0f, 1.0f, false, 0.0f, 1, true, c.pan);
    std::vector<float> stereo(20);
    m.mix(stereo.data(), 10, 2);
    EXPECT_FLOAT_EQ(stereo[0], c.left) << "pan " << c.pan;
    EXPECT_FLOAT_EQ(stereo[1], c.right) << "pan " << c.pan;
  }
}

TEST(AudioMixer, MoreSoundsThanVoicesStealTheOldestAndAFullQueueDrops) {
  const SoundBuffer sound = constant(0.01f, 1000);
  AudioMixer m(kRate);
  for (int i = 0; i < AudioMixer::kVoices + 5; ++i)
    m.play(sound, 1.0f, 1.0f, false, 0.0f, static_cast<std::uint64_t>(i), true);
  mix(m, 1);
  EXPECT_EQ(m.busy_voices(), AudioMixer::kVoices);
  AudioMixer full(kRate);
  for (std::uint32_t i = 0; i < AudioMixer::kQueueSize + 3; ++i) full.stop(i);
  EXPECT_EQ(full.dropped_commands(), 3u);
}

// A small written piece: two bars of chords, a tune, a bass and drums; its last note rings past
// the end, over the head.
AudioClip small_piece(const char* path) {
  AssetStore store(".");
  return AudioClip::load(nlohmann::json::parse(R"({"kind": "music", "score": {
      "tempo": 120,
      "parts": {"tune": {"instrument": "bell", "octave": 5}, "bass": {"instrument": "bass"},
                "pad": {"instrument": "strings"}, "drums": {"instrument": "kit"}},
      "sections": {"a": {"chords": "C | G7",
                         "tune": "E5 G5 C6 _ | B5 . D6 G5",
                         "bass": "1 5, 1 5,",
                         "pad": "* _ _ _",
                         "drums": "kh h sh h"}},
      "form": ["a", "a"]}})"),
                         path, store);
}

TEST(SoundBank, ClipsSoundForTheirLengthAndDiffer) {
  AudioClip tone, noise, click;
  tone.path = "audio/tone.json";
  tone.length = 0.5f;
  tone.frequency = 440;
  noise = tone;
  noise.path = "audio/noise.json";
  noise.kind = ClipKind::noise;
  click = tone;
  click.path = "audio/click.json";
  click.kind = ClipKind::click;
  std::vector<AudioClip> designed;
  for (ClipKind kind : {ClipKind::cue, ClipKind::riser, ClipKind::thud, ClipKind::whir,
                        ClipKind::tick, ClipKind::sting, ClipKind::cheer}) {
    AudioClip c = tone;
    c.kind = kind;
    c.path = std::string("audio/") + to_string(kind) + ".json";
    c.length = 0.8f;
    designed.push_back(c);
  }
  designed.push_back(small_piece("audio/piece.json"));
  std::vector<const AudioClip*> all{&tone, &noise, &click};
  for (const AudioClip& c : designed) all.push_back(&c);
  // At a phone's rate and at a rate so low that the bright filters must hold back (they would
  // otherwise ring up to infinity).
  for (int rate : {48000, 8000}) {
    for (const AudioClip* c : all) {
      const SoundBuffer b = synthesise(*c, rate);
      EXPECT_NEAR(b.seconds(), c->length, 1e-3) << c->path;
      float peak = 0;
      for (float s : b.samples) {
        ASSERT_TRUE(std::isfinite(s)) << c->path << " at " << rate;
        ASSERT_LE(std::abs(s), 1.0f);
        peak = std::max(peak, std::abs(s));
      }
      EXPECT_GT(peak, 0.05f) << c->path << " is silent at " << rate;
    }
  }
  EXPECT_FLOAT_EQ(designed.back().length, 8.0f);  // twice two bars of 4/4 at 120
  EXPECT_NE(synthesise(tone).samples, synthesise(noise).samples);
  SoundBank bank;
  EXPECT_EQ(&bank.get(tone), &bank.get(tone));  // made once
  EXPECT_EQ(bank.size(), 1u);
}

// Clips past the bank's room stay silent rather than take gigabytes; those that fit still sound.
TEST(SoundBank, ClipsPastItsRoomStaySilent) {
  AudioClip a;
  a.path = "audio/a.json";
  a.length = 2.0f;
  a.frequency = 110;
  AudioClip b = a, c = a;
  b.path = "audio/b.json";
  c.path = "audio/c.json";
  c.length = 0.5f;
  SoundBank bank(kRate, 3000);
  EXPECT_EQ(bank.get(a).samples.size(), 2000u);
  EXPECT_TRUE(bank.get(b).samples.empty());
  EXPECT_EQ(bank.get(c).samples.size(), 500u);
  EXPECT_EQ(bank.samples(), 2500u);
  EXPECT_EQ(bank.refused(), std::vector<std::string>{"audio/b.json"});
}

// The step from a piece's last sample back to its first is no larger than the steps inside it
// (but for the largest thousandth of them).
void expect_no_seam(const std::vector<float>& s, const std::string& what) {
  std::vector<float> steps;
  for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
  std::sort(steps.begin(), steps.end());
  const float typical = steps[steps.size() * 999 / 1000];
  EXPECT_LE(std::abs(s.front() - s.back()), typical) << what;
}

// A piece is made a stretch at a time, ahead of where it is heard: the mixer plays no further
// than is made (and waits there), the stretches add up to what one go makes, sample for sample,
// and the piece loops without a seam.
TEST(SoundBank, APieceMadeAStretchAtATimeIsTheWholeAndLoopsWithoutASeam) {
  const AudioClip piece = small_piece("audio/piece.json");
  const SoundBuffer whole = synthesise(piece, kRate);
  expect_no_seam(whole.samples, piece.path);

  SoundBank bank(kRate);
  const SoundBuffer& made = bank.get(piece);
  const auto first = static_cast<std::size_t>(SoundBank::kFirstSeconds * kRate);
  EXPECT_EQ(made.made(), first);
  EXPECT_EQ(bank.making(), 1u);
  // The mixer gets to the end of what is made and waits there, silent, until more is made.
  AudioMixer mixer(kRate);
  mixer.play(made, 1.0f, 1.0f, true, 0.0f, 1, false);
  const std::vector<float> heard = mix(mixer, static_cast<int>(first) + 200);
  EXPECT_EQ(std::count(heard.end() - 200, heard.end(), 0.0f), 200);
  EXPECT_EQ(mixer.busy_voices(), 1);
  for (int i = 0; bank.making() > 0; ++i) {
    ASSERT_LT(i, 10000);
    bank.work(0.1237);  // stretches that end between notes and inside them
  }
  ASSERT_EQ(made.made(), made.samples.size());
  EXPECT_EQ(made.samples, whole.samples);
  EXPECT_NE(mix(mixer, 100), std::vector<float>(100, 0.0f));  // and plays on from where it waited
}

// A scene keeps the pieces it plays; the others leave the bank, their samples freed only once the
// mixer reads them no more: not while a voice plays one, nor while it fades out, nor while a
// command naming it waits in the queue.
TEST(SoundBank, PiecesNotKeptAreFreedOnceTheMixerIsDoneWithThem) {
  const AudioClip a = small_piece("audio/a.json"), b = small_piece("audio/b.json");
  SoundBank bank(kRate);
  AudioMixer mixer(kRate);
  const SoundBuffer& first = bank.get(a);
  const SoundBuffer& second = bank.get(b);
  const std::size_t one = first.samples.size();
  ASSERT_EQ(bank.samples(), 2 * one);
  mixer.play(first, 1.0f, 1.0f, true, 0.0f, 1, false);
  mixer.play(second, 1.0f, 1.0f, true, 0.0f, 2, false);
  auto mixer_reads = [&](const SoundBuffer& s) { return mixer.may_read(s); };
  EXPECT_TRUE(mixer.may_read(first));  // queued, not taken yet
  const AudioClip* keep[] = {&b};
  bank.retire_pieces(keep);
  EXPECT_EQ(bank.making(), 1u);  // the kept piece goes on being made, the other not
  bank.release(mixer_reads);
  EXPECT_EQ(bank.retired(), 1u);
  mix(mixer, 10);
  bank.release(mixer_reads);
  EXPECT_EQ(bank.retired(), 1u);  // playing
  mixer.stop(1, 0.05f);
  mix(mixer, 20);
  bank.release(mixer_reads);
  EXPECT_EQ(bank.retired(), 1u);  // fading out
  mix(mixer, 40);
  bank.release(mixer_reads);
  EXPECT_EQ(bank.retired(), 0u);
  EXPECT_EQ(bank.samples(), one);
  EXPECT_TRUE(mixer.may_read(second));
  // Asked for again, the retired piece is made anew.
  const SoundBuffer& again = bank.get(a);
  EXPECT_NE(again.made(), again.samples.size());
  EXPECT_EQ(bank.samples(), 2 * one);
}

// Every piece the game ships: it loads, lasts between half a minute and five minutes, fits its
// headroom (never rounded off by more than a little) and meets its head without a seam.
TEST(SoundBank, TheGamesPiecesLoopWithoutASeam) {
  AssetStore store(std::filesystem::path(REDLIGHT_SOURCE_DIR) / "assets");
  int pieces = 0;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(REDLIGHT_SOURCE_DIR) / "assets/audio")) {
    const std::string path = "audio/" + entry.path().filename().string();
    const auto clip = store.load<AudioClip>(path);
    if (clip->kind != ClipKind::music) continue;
    ++pieces;
    EXPECT_GE(clip->length, 30.0f) << path;
    EXPECT_LE(clip->length, 300.0f) << path;
    const SoundBuffer b = synthesise(*clip, kRate);
    expect_no_seam(b.samples, path);
    float peak = 0.0f;
    for (float s : b.samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.2f) << path;
  }
  EXPECT_GE(pieces, 4) << "the menu's and at least three looks' pieces";
}

// The cue is restarted every frame of its window: its first 0.12 s are silent, so what sounds
// then is its hold clip, not a buzz of its first milliseconds.
TEST(SoundBank, TheCueOpensWithSilence) {
  AudioClip c;
  c.path = "audio/cue.json";
  c.kind = ClipKind::cue;
  c.frequency = 880.0f;
  c.length = 1.0f;
  const SoundBuffer b = synthesise(c, 48000);
  const auto gap = static_cast<std::size_t>(0.119 * b.rate);
  for (std::size_t i = 0; i < gap; ++i) ASSERT_EQ(b.samples[i], 0.0f) << "sample " << i;
  float after = 0.0f;
  for (std::size_t i = gap; i < b.samples.size(); ++i)
    after = std::max(after, std::abs(b.samples[i]));
  EXPECT_GT(after, 0.5f);
}

}  // namespace
}  // namespace rl
