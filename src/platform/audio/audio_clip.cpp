#include "platform/audio/audio_clip.hpp"

#include <array>
#include <cmath>
#include <utility>

namespace rl {

namespace {

float read_number(const nlohmann::json& j, const std::string& file, const char* key, float min,
                  float max, float fallback, bool required) {
  if (!j.contains(key)) {
    if (required) throw LoadError(file, std::string("/") + key, "missing (seconds, above 0)");
    return fallback;
  }
  const nlohmann::json& v = j[key];
  if (!v.is_number()) throw LoadError(file, std::string("/") + key, "expected a number");
  const double d = v.get<double>();
  if (!(d >= min && d <= max))
    throw LoadError(file, std::string("/") + key,
                    "out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
  return static_cast<float>(d);
}

constexpr std::array<std::pair<ClipKind, const char*>, 8> kKinds{{
    {ClipKind::tone, "tone"},
    {ClipKind::noise, "noise"},
    {ClipKind::click, "click"},
    {ClipKind::music, "music"},
    {ClipKind::cue, "cue"},
    {ClipKind::riser, "riser"},
    {ClipKind::thud, "thud"},
    {ClipKind::whir, "whir"},
}};

}  // namespace

const char* to_string(ClipKind kind) {
  for (const auto& [k, name] : kKinds)
    if (k == kind) return name;
  return "tone";
}

AudioClip AudioClip::load(const nlohmann::json& j, const std::string& file, AssetStore& assets) {
  if (!j.is_object())
    throw LoadError(file, "", "an audio clip file is an object {\"length\": ...}");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k != "length" && k != "kind" && k != "frequency" && k != "frequency_end" && k != "volume" &&
        k != "tempo" && k != "mode" && k != "hold" && k != "comment")
      throw LoadError(file, "/" + k,
                      "unknown key (a clip has length, kind, frequency, frequency_end, volume, "
                      "tempo, mode, hold)");
  }
  AudioClip c;
  c.path = file;
  c.length = read_number(j, file, "length", 0.0f, 3600.0f, 0.0f, true);
  if (c.length <= 0.0f) throw LoadError(file, "/length", "a clip lasts more than 0 seconds");
  c.frequency = read_number(j, file, "frequency", 1.0f, 20000.0f, 440.0f, false);
  c.frequency_end = read_number(j, file, "frequency_end", 0.0f, 20000.0f, 0.0f, false);
  c.volume = read_number(j, file, "volume", 0.0f, 1.0f, 1.0f, false);
  c.tempo = read_number(j, file, "tempo", 20.0f, 300.0f, 100.0f, false);
  if (j.contains("kind")) {
    const nlohmann::json& k = j["kind"];
    const std::string s = k.is_string() ? k.get<std::string>() : std::string();
    bool known = false;
    for (const auto& [kind, name] : kKinds) {
      if (s == name) {
        c.kind = kind;
        known = true;
      }
    }
    if (!known)
      throw LoadError(file, "/kind",
                      "expected \"tone\", \"noise\", \"click\", \"music\", \"cue\", "
                      "\"riser\", \"thud\" or \"whir\"");
  }
  if (j.contains("mode")) {
    const nlohmann::json& m = j["mode"];
    const std::string s = m.is_string() ? m.get<std::string>() : std::string();
    if (s == "major")
      c.mode = MusicMode::major;
    else if (s == "minor")
      c.mode = MusicMode::minor;
    else
      throw LoadError(file, "/mode", "expected \"major\" or \"minor\"");
  }
  if (j.contains("hold")) {
    const nlohmann::json& h = j["hold"];
    if (!h.is_string() || h.get<std::string>().empty())
      throw LoadError(file, "/hold", "expected the path of a clip (\"audio/....json\")");
    // A hold clip sounds on its own: one with a hold of its own is refused before it is loaded
    // (whether or not it was loaded before), so holds never nest and never loop.
    const std::string hold = h.get<std::string>();
    if (assets.read_json(hold, file, "/hold").contains("hold"))
      throw LoadError(hold, "/hold", "a hold clip sounds on its own: it has no hold of its own");
    c.hold = assets.load<AudioClip>(hold, file, "/hold");
  }
  return c;
}

}  // namespace rl
