#pragma once
// A sound emitter on a scene object: one main voice (play restarts it, stop ends it) plus any
// number of overlapping one-shots. Game code calls it from its hooks; the AudioService keeps the
// voices that sound, for the windowed front end's mixer to read. Headless, only the state exists:
// is_playing() follows the clip's length over the pitch.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/assets.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/component.hpp"
#include "platform/engine.hpp"

namespace rl {

class AudioSource;
class TypeRegistry;

// One sounding clip. `start` is the game time at which it begins (later than now for a delayed
// play); it sounds until `start + clip->length / |pitch|` unless it loops.
struct AudioVoice {
  std::uint64_t id = 0;  // unique per voice; a mixer tells new voices apart by it
  Handle source;         // the AudioSource it belongs to
  const AudioClip* clip = nullptr;
  float pitch = 1.0f;
  float volume = 1.0f;  // source volume × one-shot scale × clip volume
  bool loop = false;
  bool one_shot = false;
  double start = 0.0;  // game time, seconds

  double end() const;  // game time the voice falls silent (infinity when it loops)
};

// The engine service that holds every voice that sounds or waits to. It drops finished voices
// and those of destroyed sources in its frame step (phase 7 of the frame).
class AudioService : public System {
 public:
  static constexpr std::size_t kReservedVoices = 128;
  AudioService() { voices_.reserve(kReservedVoices); }

  void frame(Engine& engine) override;
  void scene_unloading(Engine& engine) override;

  const std::vector<AudioVoice>& voices() const { return voices_; }

  // Used by AudioSource.
  std::uint64_t add(const AudioVoice& voice);
  void remove(std::uint64_t id);
  void remove_source(Handle source);

 private:
  std::vector<AudioVoice> voices_;
  std::uint64_t next_id_ = 1;
};

class AudioSource : public Component {
 public:
  static constexpr const char* kKindName = "AudioSource";
  static void register_type(TypeRegistry& registry);

  // --- settings (scene fields) ---
  Asset<AudioClip> clip;       // what play() plays; none plays nothing
  float pitch = 1.0f;          // playback rate; 2 plays twice as fast (half as long)
  bool loop = false;           // the main voice repeats until stopped
  float volume = 1.0f;         // 0..1
  bool play_on_awake = false;  // play() whenever the component becomes active and enabled

  // Starts `clip` from its beginning now; a main voice already playing restarts.
  void play();
  // Starts `clip` from its beginning `seconds` from now (restarting like play()).
  void play_delayed(float seconds);
  // Ends the main voice and every one-shot of this source.
  void stop();
  // Plays `one` once over whatever sounds already, at `volume_scale` (0..1) of the source volume.
  void play_one_shot(const Asset<AudioClip>& one, float volume_scale = 1.0f);

  // The main voice waits to start or sounds (a looping one until stopped).
  bool is_playing() const;
  // Game time the main voice began (or will begin); meaningful while is_playing().
  double started_at() const { return main_start_; }

  void enable() override;
  void disable() override;
  void destroyed() override;

 private:
  void start_main(double start_time, float delay);
  void trace(std::string_view action, const AudioClip* which, float delay = 0.0f) const;

  bool main_active_ = false;
  double main_start_ = 0.0;
  double main_end_ = 0.0;  // fixed when the voice starts: later pitch changes do not stretch it
  std::uint64_t main_voice_ = 0;
  // Headless state of one-shots when no AudioService is installed.
  double one_shots_end_ = 0.0;
};

}  // namespace rl
