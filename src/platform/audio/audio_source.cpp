/*
 * Times the clips that scene objects play and keeps the list of voices that sound or are due to. A
 * source works out its own start and end times from the game clock and, if a service is installed,
 * also hands it a voice, so its playing state can be told without one. The service drops a voice
 * once its end has passed or its source's handle no longer resolves. Pitch, volume and loop are
 * copied into a voice at its start, so later changes to the source do not reach it.
 */
#include "platform/audio/audio_source.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

namespace {

// A pitch of 0 would never end; the shortest rate a voice is timed by.
constexpr float kMinRate = 1e-3f;

// Only the size of the pitch counts, not its sign: a 0.5 s clip lasts 0.25 s at pitch 2 or -2, and
// 500 s at pitch 0 because of the floor.
double voice_length(const AudioClip& clip, float pitch) {
  return static_cast<double>(clip.length) /
         static_cast<double>(std::max(std::fabs(pitch), kMinRate));
}

}  // namespace

double AudioVoice::end() const {
  if (loop || !clip) return std::numeric_limits<double>::infinity();
  return start + voice_length(*clip, pitch);
}

// ---------------------------------------------------------------- AudioService

std::uint64_t AudioService::add(const AudioVoice& voice) {
  AudioVoice v = voice;
  // Ids start at 1 and are not reused, so 0 can mean "no voice" in a source's main_voice_, and
  // removing a voice that has already been dropped does nothing.
  v.id = next_id_++;
  voices_.push_back(v);
  return v.id;
}

void AudioService::remove(std::uint64_t id) {
  std::erase_if(voices_, [id](const AudioVoice& v) { return v.id == id; });
}

void AudioService::remove_source(Handle source) {
  std::erase_if(voices_, [source](const AudioVoice& v) { return v.source == source; });
}

void AudioService::frame(Engine& engine) {
  const double now = engine.time();
  std::erase_if(voices_, [now](const AudioVoice& v) {
    return v.end() <= now || HandleTable::resolve(v.source) == nullptr;
  });
}

void AudioService::scene_unloading(Engine&) {
  // The sources of the old scene are about to go; voices of kept objects stay.
  std::erase_if(voices_,
                [](const AudioVoice& v) { return HandleTable::resolve(v.source) == nullptr; });
}

// ---------------------------------------------------------------- AudioSource

void AudioSource::register_type(TypeRegistry& r) {
  r.add<AudioSource>("AudioSource")
      .field("clip", &AudioSource::clip)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("volume", &AudioSource::volume)
      .field("play_on_awake", &AudioSource::play_on_awake)
      .method<&AudioSource::play>("play")
      .method<&AudioSource::stop>("stop");
}

void AudioSource::trace(std::string_view action, const AudioClip* which, float delay) const {
  Trace& t = engine().trace();
  if (!t.on()) return;
  auto e = t.event("audio");
  e.field("object", object().name()).field("action", action);
  if (which)
    e.field("clip", which->path);
  else
    e.field("clip", std::string_view("none"));
  if (delay > 0.0f) e.field("delay", delay);
}

void AudioSource::start_main(double start_time, float delay) {
  AudioService* service = engine().system<AudioService>();
  // The old voice goes before the clip is looked at, so playing with no clip set still silences
  // the source.
  if (main_voice_ != 0 && service) service->remove(main_voice_);
  main_voice_ = 0;
  const AudioClip* c = clip.get();
  if (!c) {
    // Nothing to play: a source without a clip stays silent (and stops what it played).
    main_active_ = false;
    return;
  }
  main_active_ = true;
  main_start_ = start_time;
  main_end_ = loop ? std::numeric_limits<double>::infinity() : start_time + voice_length(*c, pitch);
  if (service) {
    AudioVoice v;
    v.source = handle();
    v.clip = c;
    v.pitch = pitch;
    v.volume = volume * c->volume;
    v.loop = loop;
    v.start = start_time;
    main_voice_ = service->add(v);
  }
  trace("play", c, delay);
}

void AudioSource::play() {
  start_main(engine().time(), 0.0f);
}

void AudioSource::play_delayed(float seconds) {
  const float delay = std::max(seconds, 0.0f);
  start_main(engine().time() + static_cast<double>(delay), delay);
}

void AudioSource::stop() {
  // Asked before the state is cleared below, so that a stop is traced only when something was
  // sounding or waiting.
  const bool was_playing = is_playing() || one_shots_end_ > engine().time();
  if (AudioService* service = engine().system<AudioService>()) service->remove_source(handle());
  main_voice_ = 0;
  main_active_ = false;
  one_shots_end_ = 0.0;
  if (was_playing) trace("stop", clip.get());
}

void AudioSource::play_one_shot(const Asset<AudioClip>& one, float volume_scale) {
  const AudioClip* c = one.get();
  if (!c) return;
  const double now = engine().time();
  // The latest end wins: a 0.2 s one-shot started during a 2 s one must not shorten the time
  // stop() counts as playing. The main voice's state is left alone, so is_playing() does not see
  // one-shots.
  one_shots_end_ = std::max(one_shots_end_, now + voice_length(*c, pitch));
  if (AudioService* service = engine().system<AudioService>()) {
    AudioVoice v;
    v.source = handle();
    v.clip = c;
    v.pitch = pitch;
    v.volume = volume * volume_scale * c->volume;
    v.one_shot = true;
    v.start = now;
    service->add(v);
  }
  trace("oneshot", c);
}

bool AudioSource::is_playing() const {
  // main_active_ stays set after a clip runs out; the comparison with the clock is what ends it.
  return main_active_ && engine().time() < main_end_;
}

void AudioSource::enable() {
  if (play_on_awake) play();
}

void AudioSource::disable() {
  // A source that stops being active falls silent, as its object no longer sounds.
  if (main_active_ || one_shots_end_ > 0.0) {
    // Clears the same state as stop() but writes no trace event.
    if (AudioService* service = engine().system<AudioService>()) service->remove_source(handle());
    main_voice_ = 0;
    main_active_ = false;
    one_shots_end_ = 0.0;
  }
}

void AudioSource::destroyed() {
  if (AudioService* service = engine().system<AudioService>()) service->remove_source(handle());
}

}  // namespace rl
