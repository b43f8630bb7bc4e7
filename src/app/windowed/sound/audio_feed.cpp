#include "app/windowed/sound/audio_feed.hpp"

#include <algorithm>
#include <cmath>

#include "app/windowed/sound/audio_mixer.hpp"
#include "app/windowed/sound/sound_bank.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"

namespace rl {

namespace {
// The front end's own voices take ids far above the engine's, which count up from 1.
constexpr std::uint64_t kOwnIds = std::uint64_t{1} << 62;
}  // namespace

AudioFeed::AudioFeed(AudioMixer& mixer, SoundBank& bank) : mixer_(mixer), bank_(bank) {
  known_.reserve(AudioService::kReservedVoices);
  seen_.reserve(AudioService::kReservedVoices);
  music_.reserve(8);
}

void AudioFeed::warm(const AudioClip& clip) {
  bank_.get(clip);
  if (clip.hold) bank_.get(*clip.hold);
}

void AudioFeed::keep_music(std::initializer_list<const AudioClip*> keep) {
  std::array<const AudioClip*, 8> pieces{};
  std::size_t n = 0;
  pieces[n++] = music_clip_;
  for (const AudioClip* clip : keep)
    if (clip && n < pieces.size()) pieces[n++] = clip;
  bank_.retire_pieces({pieces.data(), n});
}

void AudioFeed::note_restart(const Handle& source, const AudioClip& clip, double start,
                             float volume) {
  Hold* slot = nullptr;
  for (Hold& h : holds_)
    if (h.source == source && h.clip == &clip) slot = &h;
  if (!slot) {
    // A free slot, else the one restarted longest ago.
    slot = &*std::min_element(holds_.begin(), holds_.end(), [](const Hold& a, const Hold& b) {
      return a.last_start < b.last_start;
    });
    if (slot->voice != 0) mixer_.stop(slot->voice, kHoldFade);
    *slot = Hold{.source = source, .clip = &clip};
  }
  if (slot->voice == 0 && start - slot->last_start <= kRestartGap) {
    slot->voice = kOwnIds + ++next_own_;
    mixer_.play(bank_.get(*clip.hold), 1.0f, std::clamp(volume * clip.hold->volume, 0.0f, 1.0f),
                false, 0.0f, slot->voice, true);
  }
  slot->last_start = start;
}

void AudioFeed::sync(const AudioService& service, double now) {
  // Pieces of music are made ahead of the sound card, a quarter faster than it plays them (after
  // a long stall, a second's worth at most at once).
  const std::uint64_t mixed = mixer_.mixed_frames();
  const double heard = std::min(kMostHeard, static_cast<double>(mixed - mixed_) / mixer_.rate());
  mixed_ = mixed;
  bank_.work(kMakeAhead * heard + kMakeSlack);
  bank_.release([&](const SoundBuffer& sound) { return mixer_.may_read(sound); });
  seen_.clear();
  for (const AudioVoice& v : service.voices()) {
    seen_.push_back(v.id);
    if (std::binary_search(known_.begin(), known_.end(), v.id) || !v.clip) continue;
    const bool music = v.clip->kind == ClipKind::music;
    if (music && hushed_) continue;  // never heard: it is not started
    const AudioClip& clip = music && override_ ? *override_ : *v.clip;
    const SoundBuffer& sound = bank_.get(clip);
    // A voice that began before now (a frame's worth) starts from its beginning anyway: the
    // mixer cannot seek backwards in time it never heard.
    const auto delay = static_cast<float>(std::max(0.0, v.start - now));
    const float volume = music && override_ ? v.volume * clip.volume / v.clip->volume : v.volume;
    mixer_.play(sound, std::abs(v.pitch), std::clamp(volume, 0.0f, 1.0f), v.loop, delay, v.id, true,
                0.0f, music ? kMusicFadeIn : 0.0f);
    if (music && music_.size() < music_.capacity()) music_.push_back(v.id);
    if (!v.one_shot && v.clip->hold) note_restart(v.source, *v.clip, v.start, v.volume);
  }
  std::sort(seen_.begin(), seen_.end());
  for (std::uint64_t id : known_)
    if (!std::binary_search(seen_.begin(), seen_.end(), id)) mixer_.stop(id);
  known_.swap(seen_);
  std::erase_if(music_, [&](std::uint64_t id) {
    return !std::binary_search(known_.begin(), known_.end(), id);
  });
  // A hold ends in the first frame its source did not restart the clip.
  for (Hold& h : holds_) {
    if (h.voice != 0 && h.last_start < now - 1e-6) {
      mixer_.stop(h.voice, kHoldFade);
      h.voice = 0;
    }
  }
}

void AudioFeed::play(const AudioClip& clip, float volume, float pan, float pitch) {
  ++played_;
  last_played_ = &clip;
  if (listener_) listener_(clip);
  mixer_.play(bank_.get(clip), pitch, std::clamp(volume * clip.volume, 0.0f, 1.0f), false, 0.0f,
              kOwnIds + ++next_own_, true, pan);
}

void AudioFeed::play_music(const AudioClip& clip, float volume, float fade_in) {
  if (music_clip_ == &clip && music_voice_ != 0) return;
  if (music_voice_ != 0) mixer_.stop(music_voice_, 0.5f);
  music_voice_ = kOwnIds + ++next_own_;
  music_clip_ = &clip;
  music_volume_ = volume;
  mixer_.play(bank_.get(clip), 1.0f, std::clamp(volume * clip.volume, 0.0f, 1.0f), true, 0.0f,
              music_voice_, true, 0.0f, fade_in);
}

void AudioFeed::stop_music(float fade_seconds) {
  if (music_voice_ != 0) mixer_.stop(music_voice_, fade_seconds);
  music_voice_ = 0;
  music_clip_ = nullptr;
}

void AudioFeed::set_music_volume(float volume, float seconds) {
  if (music_voice_ == 0 || !music_clip_ || volume == music_volume_) return;
  music_volume_ = volume;
  mixer_.set_volume(music_voice_, std::clamp(volume * music_clip_->volume, 0.0f, 1.0f), seconds);
}

void AudioFeed::hush_music(bool hushed, float fade) {
  if (hushed && !hushed_) {
    for (std::uint64_t id : music_) mixer_.stop(id, fade);
    music_.clear();
    stop_music(fade);
  }
  hushed_ = hushed;
}

}  // namespace rl
