#include "platform/audio/audio_clip.hpp"

#include <cmath>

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

}  // namespace

const char* to_string(ClipKind kind) {
  switch (kind) {
    case ClipKind::tone:
      return "tone";
    case ClipKind::noise:
      return "noise";
    case ClipKind::click:
      return "click";
  }
  return "tone";
}

AudioClip AudioClip::load(const nlohmann::json& j, const std::string& file, AssetStore&) {
  if (!j.is_object())
    throw LoadError(file, "", "an audio clip file is an object {\"length\": ...}");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k != "length" && k != "kind" && k != "frequency" && k != "frequency_end" && k != "volume" &&
        k != "comment")
      throw LoadError(file, "/" + k,
                      "unknown key (a clip has length, kind, frequency, frequency_end, volume)");
  }
  AudioClip c;
  c.path = file;
  c.length = read_number(j, file, "length", 0.0f, 3600.0f, 0.0f, true);
  if (c.length <= 0.0f) throw LoadError(file, "/length", "a clip lasts more than 0 seconds");
  c.frequency = read_number(j, file, "frequency", 1.0f, 20000.0f, 440.0f, false);
  c.frequency_end = read_number(j, file, "frequency_end", 0.0f, 20000.0f, 0.0f, false);
  c.volume = read_number(j, file, "volume", 0.0f, 1.0f, 1.0f, false);
  if (j.contains("kind")) {
    const nlohmann::json& k = j["kind"];
    const std::string s = k.is_string() ? k.get<std::string>() : std::string();
    if (s == "tone")
      c.kind = ClipKind::tone;
    else if (s == "noise")
      c.kind = ClipKind::noise;
    else if (s == "click")
      c.kind = ClipKind::click;
    else
      throw LoadError(file, "/kind", "expected \"tone\", \"noise\" or \"click\"");
  }
  return c;
}

}  // namespace rl
