#pragma once
// The windowed run's sound: the sound card through SDL, fed by the mixer. Each frame sync() tells
// the mixer what the game's audio sources play (AudioFeed) and plays the front end's own sounds
// (SoundCues: falls, the robot's turns, the menu's music). With no sound card it says so once in
// the log and the game goes on silently.

#include <cstdint>
#include <memory>

#include "app/windowed/sound/audio_feed.hpp"
#include "app/windowed/sound/audio_mixer.hpp"
#include "app/windowed/sound/sound_bank.hpp"

namespace rl {

class Engine;
class Log;
class SoundCues;

class SdlAudio {
 public:
  explicit SdlAudio(Log& log);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Master volume 0..1 and mute (M); both apply at once.
  void set_volume(float volume);
  void set_muted(bool muted);
  float volume() const { return volume_; }
  // Pauses the sound card (the game lost focus or is paused) or resumes it.
  void set_paused(bool paused);

  // After each frame: the sources' voices and the front end's own sounds to the mixer.
  void sync(Engine& engine);
  // The music made apart from the frames (AudioFeed::make_music_apart), and that making.
  void make_music_apart(bool apart) {
    if (feed_) feed_->make_music_apart(apart);
  }
  bool make_music(double seconds) { return feed_ && feed_->make_music(seconds); }

 private:
  static void callback(void* self, std::uint8_t* stream, int bytes);
  void apply_gain();

  Log& log_;
  std::uint32_t device_ = 0;
  int channels_ = 2;
  std::unique_ptr<AudioMixer> mixer_;
  SoundBank bank_;
  std::size_t bank_warned_ = 0;  // refused clips already logged
  std::unique_ptr<AudioFeed> feed_;
  SoundCues* cues_ = nullptr;  // added to the engine on the first sync
  bool cues_failed_ = false;
  float volume_ = 1.0f;
  bool muted_ = false;
};

}  // namespace rl
