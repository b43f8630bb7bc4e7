#pragma once
// A sound clip: an asset file under assets/audio/ that says how long the sound lasts and how the
// windowed front end synthesises it. Headless runs only use the length (is-playing, one-shots).
//
//   {"length": 0.25, "kind": "noise", "frequency": 220, "frequency_end": 110, "volume": 0.6}
//   {"length": 1.0, "kind": "cue", "frequency": 880, "hold": "audio/cue_hold.json"}
//   {"kind": "music", "volume": 0.8, "score": {"tempo": 116, ...}}
//
// "length" (seconds, > 0) is required, but for a clip with a "score" (a written piece of music,
// platform/audio/music_score.hpp), which lasts as long as its score; the rest is optional.
// "hold" names a clip that sounds in place of this one while a source restarts it frame after
// frame (it must have no hold itself).

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/assets.hpp"
#include "platform/audio/music_score.hpp"

namespace rl {

enum class ClipKind {
  tone,   // a sine at `frequency`, gliding to `frequency_end` when that is set
  noise,  // filtered noise; `frequency` is the filter's centre
  click,  // a short decaying burst at `frequency`
  music,  // a written piece, its score (platform/audio/music_score.hpp); it loops without a seam
  cue,    // a silent head, then a two-note chime from `frequency` down to `frequency_end`
  riser,  // ticks quickening over a tone rising from `frequency` to `frequency_end`
  thud,   // a body falling on grass: a low thump gliding down from `frequency`, and a rustle
  whir,   // a motor turning: a buzzing tone gliding from `frequency` to `frequency_end`, a clunk
  tick,   // a clock's tick: a hollow wooden knock at `frequency`
  sting,  // a caught player's sting: a falling, clashing stab over a low boom
  cheer,  // a crowd cheering and clapping, swelling and dying away
};

struct AudioClip {
  static constexpr const char* kKindName = "AudioClip";

  std::string path;     // asset path the clip was loaded from ("audio/step1.json")
  float length = 0.0f;  // seconds at pitch 1
  ClipKind kind = ClipKind::tone;
  float frequency = 440.0f;                 // Hz
  float frequency_end = 0.0f;               // Hz at the clip's end; 0 keeps `frequency`
  float volume = 1.0f;                      // 0..1, multiplied with the source's volume
  std::shared_ptr<const AudioClip> hold;    // sounds while a source restarts this clip every frame
  std::shared_ptr<const MusicScore> score;  // a written piece (music), played as it is written

  static AudioClip load(const nlohmann::json& j, const std::string& file, AssetStore& assets);
};

const char* to_string(ClipKind kind);

}  // namespace rl
