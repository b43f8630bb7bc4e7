#pragma once
// What the mixer is told to play, on the game thread, once per frame: the voices of the game's
// audio sources (the AudioService's, started with the delay until their start and stopped when
// they go) and the front end's own sounds (one-shots and one music track) that no source of the
// game plays. Used by the sound card's feed and by the offline mixdown alike; knows no SDL.
//
// A clip with a hold clip (AudioClip::hold) that a source restarts frame after frame sounds its
// hold clip instead from the second restart on; the hold fades out in the first frame without a
// restart, and the clip then plays through as usual.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/handle.hpp"

namespace rl {

class AudioMixer;
class AudioService;
class SoundBank;
struct AudioClip;

class AudioFeed {
 public:
  // Restarts closer together than this (seconds) count as "frame after frame".
  static constexpr double kRestartGap = 0.25;
  static constexpr float kHoldFade = 0.08f;  // seconds over which a hold fades out
  // A piece of music comes in over this: its head holds what rings over from its end, so it
  // does not start from silence.
  static constexpr float kMusicFadeIn = 0.05f;
  // Each sync makes this many seconds of the music being made for each second the sound card
  // played since the last (up to kMostHeard), and a little more: the making keeps ahead of the
  // hearing, which starts half a second behind (SoundBank::kFirstSeconds).
  static constexpr double kMakeAhead = 1.25;
  static constexpr double kMakeSlack = 0.001;
  static constexpr double kMostHeard = 1.0;

  AudioFeed(AudioMixer& mixer, SoundBank& bank);

  // Starts and stops mixer voices to match the service's voices at game time `now`, and makes
  // more of the music the bank is making.
  void sync(const AudioService& service, double now);

  // A one-shot of the front end's own; `pan` -1 left to 1 right.
  void play(const AudioClip& clip, float volume, float pan = 0.0f, float pitch = 1.0f);
  // Loops `clip` as the front end's music, coming in over `fade_in` seconds; the same clip again
  // goes on where it is.
  void play_music(const AudioClip& clip, float volume, float fade_in = kMusicFadeIn);
  void stop_music(float fade_seconds);
  // The front end's music glides to `volume` over `seconds` (ducked under an advert).
  void set_music_volume(float volume, float seconds);
  // A game source's music clip (ClipKind::music) plays `clip` in its place from now on (the music
  // of the scene's look); null plays each as it is.
  void set_music_override(const AudioClip* clip) { override_ = clip; }
  // Hushed, the game's music falls silent: what sounds fades out over `fade` seconds, and music
  // started meanwhile is not heard. Lifted, new music plays again.
  void hush_music(bool hushed, float fade = 0.3f);
  bool music_hushed() const { return hushed_; }
  const AudioClip* music() const { return music_clip_; }
  // Synthesises a clip ahead of its first play (at a scene load, not in the middle of play).
  void warm(const AudioClip& clip);
  // The pieces of music the bank keeps: `keep` (nulls skipped) and the front end's music playing
  // now; every other piece leaves it, freed once the mixer reads it no more.
  void keep_music(std::initializer_list<const AudioClip*> keep);

  SoundBank& bank() { return bank_; }
  // One-shots of the front end's own played so far, and the latest one's clip.
  std::uint64_t played() const { return played_; }
  const AudioClip* last_played() const { return last_played_; }
  // Told of each of those one-shots as it is played (the mixdown tool's list of cues).
  void on_play(std::function<void(const AudioClip&)> listener) { listener_ = std::move(listener); }

 private:
  struct Hold {
    Handle source;  // empty: a free slot
    const AudioClip* clip = nullptr;
    double last_start = -1e9;  // game time of the source's last restart of the clip
    std::uint64_t voice = 0;   // mixer id of the hold voice while it sounds, else 0
  };
  void note_restart(const Handle& source, const AudioClip& clip, double start, float volume);

  AudioMixer& mixer_;
  SoundBank& bank_;
  std::vector<std::uint64_t> known_, seen_;  // voice ids the mixer was told about (sorted)
  std::vector<std::uint64_t> music_;         // those of them that play music
  const AudioClip* override_ = nullptr;
  bool hushed_ = false;
  float music_volume_ = 1.0f;  // of the front end's own music, as last asked for
  std::array<Hold, 4> holds_{};
  std::uint64_t next_own_ = 0;  // the front end's own voice ids count up from kOwnIds
  std::uint64_t music_voice_ = 0;
  const AudioClip* music_clip_ = nullptr;
  std::uint64_t played_ = 0;
  const AudioClip* last_played_ = nullptr;
  std::function<void(const AudioClip&)> listener_;
  std::uint64_t mixed_ = 0;  // the mixer's frames at the last sync
};

}  // namespace rl
