/*
 * Opens the sound card through SDL and ties together the mixer that its callback pulls from, the
 * bank of sounds and the feed between the two. These depend on the rate the card really runs at,
 * so they are built after it opens; without a card mixer_ and feed_ stay null and sync() returns
 * at once. Each frame sync() passes the engine's audio state to the feed, through SoundCues when
 * that system could be added.
 */
#include "app/windowed/sound/sdl_audio.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/windowed/sound/sound_cues.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"

namespace rl {

SdlAudio::SdlAudio(Log& log) : log_(log), bank_(48000) {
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
  // Only the rate may differ from what was asked; SDL converts the rest, so the callback can count
  // on 32-bit floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    log_.warning(std::string("no sound: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  channels_ = have.channels;
  mixer_ = std::make_unique<AudioMixer>(have.freq);
  bank_ = SoundBank(have.freq);
  feed_ = std::make_unique<AudioFeed>(*mixer_, bank_);
  apply_gain();
  // SDL opens a device paused, so the callback cannot run before this line, when mixer_ and
  // channels_ are set.
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudio::callback(void* self, std::uint8_t* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  // 4096 bytes in stereo are 4096 / 4 / 2 = 512 frames.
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

void SdlAudio::sync(Engine& engine) {
  if (!feed_) return;
  if (!cues_ && !cues_failed_) {
    cues_ = engine.system<SoundCues>();
    if (!cues_) {
      try {
        cues_ = &engine.add_system<SoundCues>(engine);
      } catch (const std::exception& e) {
        log_.warning(std::string("no falls, turns or menu music: ") + e.what());
        // Remembered so that a failed add is tried and logged once, not every frame.
        cues_failed_ = true;
      }
    }
  }
  if (cues_)
    cues_->after_frame(engine, *feed_);
  else if (const AudioService* service = engine.system<AudioService>())
    feed_->sync(*service, engine.time());
  // Clips past the sound bank's room play silent: each said once.
  for (; bank_warned_ < bank_.refused().size(); ++bank_warned_)
    log_.warning("no sound for " + bank_.refused()[bank_warned_] + ": the clips' samples would " +
                 "take more than " +
                 std::to_string(bank_.max_samples() / static_cast<std::size_t>(bank_.rate())) +
                 " s of sound together");
}

}  // namespace rl
