// The sound card's mixer: voices with pitch, loops, overlapping one-shots, delayed starts, stops.

#include "app/windowed/audio_mixer.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/windowed/sound_bank.hpp"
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
  main.play(sound, 1.0f, 1.0f, false, 0.0f, 7, false);  // restarts: still one voice
  EXPECT_FLOAT_EQ(mix(main, 10)[0], 0.25f);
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
  EXPECT_EQ(sounding(mix(looping, 20)), 0);
  looping.play(sound, 1.0f, 1.0f, true, 0.0f, 3, true);
  looping.play(sound, 1.0f, 1.0f, false, 0.2f, 4, false);
  looping.stop_all();
  EXPECT_EQ(sounding(mix(looping, 300)), 0);
}

TEST(AudioMixer, GainMutesAndTheOutputNeverClips) {
  const SoundBuffer loud = constant(0.9f, 100);
  AudioMixer m(kRate);
  for (int i = 0; i < 4; ++i) m.play(loud, 1.0f, 1.0f, false, 0.0f, 1, true);
  std::vector<float> stereo(20);
  m.mix(stereo.data(), 10, 2);
  EXPECT_FLOAT_EQ(stereo[0], 1.0f);
  EXPECT_FLOAT_EQ(stereo[1], 1.0f);
  m.set_gain(0.0f);
  EXPECT_EQ(sounding(mix(m, 10)), 0);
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
  AudioClip music = tone;
  music.path = "audio/music.json";
  music.length = 4.0f;
  for (const AudioClip* c : {&tone, &noise, &click, &music}) {
    const SoundBuffer b = synthesise(*c, 48000);
    EXPECT_NEAR(b.seconds(), c->length, 1e-3) << c->path;
    float peak = 0;
    for (float s : b.samples) {
      ASSERT_LE(std::abs(s), 1.0f);
      peak = std::max(peak, std::abs(s));
    }
    EXPECT_GT(peak, 0.05f) << c->path << " is silent";
  }
  EXPECT_NE(synthesise(tone).samples, synthesise(noise).samples);
  SoundBank bank;
  EXPECT_EQ(&bank.get(tone), &bank.get(tone));  // made once
  EXPECT_EQ(bank.size(), 1u);
}

}  // namespace
}  // namespace rl
