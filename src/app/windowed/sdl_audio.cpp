/*
 * Plays the game's voices through an SDL output device. SDL pulls sound by calling callback() on
 * its own thread, which has the mixer fill each block, while sync() compares the service's voice
 * ids with those of its previous call and passes on the differences. The mixer exists only once a
 * device has opened; without one, volume and mute are still remembered but nothing plays.
 */
#include "app/windowed/sdl_audio.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/audio_source.hpp"
#include "platform/log.hpp"

namespace rl {

SdlAudio::SdlAudio(Log& log) : log_(log), bank_(48000) {
  known_.reserve(AudioService::kReservedVoices);
  seen_.reserve(AudioService::kReservedVoices);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_.warning(std::string("no sound: ") + SDL_GetError());
    return;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;  // about 11 ms a block
  want.callback = &SdlAudio::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    log_.warning(std::string("no sound: ") + SDL_GetError());
    // The destructor skips its cleanup while device_ is 0, so the subsystem is released here.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  channels_ = have.channels;
  mixer_ = std::make_unique<AudioMixer>(have.freq);
  // The device may run at another rate than the 48000 asked for, so the bank is rebuilt to match
  // the mixer.
  bank_ = SoundBank(have.freq);
  apply_gain();
  // SDL opens devices paused, so no callback runs before mixer_ and channels_ are set.
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) {
    // Closing comes before the members are destroyed, because the callback uses the mixer.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudio::callback(void* self, std::uint8_t* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  // A stereo block of 4096 bytes is 4096 / 4 / 2 = 512 frames.
  const int frames = bytes / static_cast<int>(sizeof(float)) / audio->channels_;
  audio->mixer_->mix(reinterpret_cast<float*>(stream), frames, audio->channels_);
}

void SdlAudio::apply_gain() {
  if (mixer_) mixer_->set_gain(muted_ ? 0.0f : volume_);
}

void SdlAudio::set_volume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  apply_gain();
}

void SdlAudio::set_muted(bool muted) {
  muted_ = muted;
  apply_gain();
}

void SdlAudio::set_paused(bool paused) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudio::sync(const AudioService& service, double now) {
  if (!mixer_) return;
  seen_.clear();
  for (const AudioVoice& v : service.voices()) {
    seen_.push_back(v.id);
    if (std::binary_search(known_.begin(), known_.end(), v.id) || !v.clip) continue;
    const SoundBuffer& sound = bank_.get(*v.clip);
    // A voice that began before now (a frame's worth) starts from its beginning anyway: the
    // mixer cannot seek backwards in time it never heard.
    const auto delay = static_cast<float>(std::max(0.0, v.start - now));
    mixer_->play(sound, std::abs(v.pitch), v.volume, v.loop, delay, v.id, true);
  }
  std::sort(seen_.begin(), seen_.end());
  // If known_ holds 3 and 5 and seen_ holds 5 and 8, voice 3 stops here. The swap then leaves a
  // sorted list for the next call's binary search.
  for (std::uint64_t id : known_)
    if (!std::binary_search(seen_.begin(), seen_.end(), id)) mixer_->stop(id);
  known_.swap(seen_);
}

}  // namespace rl
