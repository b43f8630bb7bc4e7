#pragma once
// The windowed run's sound: the sound card through SDL, fed by the mixer. Each frame sync() reads
// the engine's AudioService voices (what the game's audio sources play) and tells the mixer about
// the new ones (with the delay until their start) and the ones that went. With no sound card it
// says so once in the log and the game goes on silently.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/windowed/audio_mixer.hpp"
#include "app/windowed/sound_bank.hpp"

namespace rl {

class AudioService;
class Log;

class SdlAudio {
 public:
  explicit SdlAudio(Log& log);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool open() const { return device_ != 0; }
  // Master volume 0..1 and mute (M); both apply at once.
  void set_volume(float volume);
  void set_muted(bool muted);
  float volume() const { return volume_; }
  bool muted() const { return muted_; }
  // Pauses the sound card (the game lost focus or is paused) or resumes it.
  void set_paused(bool paused);

  // Starts and stops mixer voices to match the service's voices at game time `now`.
  void sync(const AudioService& service, double now);

  AudioMixer* mixer() { return mixer_.get(); }

 private:
  static void callback(void* self, std::uint8_t* stream, int bytes);
  void apply_gain();

  Log& log_;
  std::uint32_t device_ = 0;
  int channels_ = 2;
  std::unique_ptr<AudioMixer> mixer_;
  SoundBank bank_;
  std::vector<std::uint64_t> known_, seen_;  // voice ids the mixer was told about (sorted)
  float volume_ = 1.0f;
  bool muted_ = false;
};

}  // namespace rl
