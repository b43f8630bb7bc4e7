#include "platform/audio/audio_clip.hpp"

#include <array>
#include <cmath>
#include <string>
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

constexpr std::array<std::pair<ClipKind, const char*>, 11> kKinds{{
    {ClipKind::tone, "tone"},
    {ClipKind::noise, "noise"},
    {ClipKind::click, "click"},
    {ClipKind::music, "music"},
    {ClipKind::cue, "cue"},
    {ClipKind::riser, "riser"},
    {ClipKind::thud, "thud"},
    {ClipKind::whir, "whir"},
    {ClipKind::tick, "tick"},
    {ClipKind::sting, "sting"},
    {ClipKind::cheer, "cheer"},
}};

// `"a", "b" or "c"` of a table's names, for the error of a value not among them.
template <class Table>
std::string one_of(const Table& table) {
  std::string out;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) out += i + 1 == table.size() ? " or " : ", ";
    out += std::string("\"") + table[i].second + "\"";
  }
  return out;
}

// The value of a string key that must be one of a table's names.
template <class Table, class Value>
void read_name(const nlohmann::json& j, const std::string& file, const char* key,
               const Table& table, Value& out) {
  const nlohmann::json& v = j[key];
  const std::string s = v.is_string() ? v.get<std::string>() : std::string();
  for (const auto& [value, name] : table) {
    if (s == name) {
      out = value;
      return;
    }
  }
  throw LoadError(file, std::string("/") + key, "expected " + one_of(table));
}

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
        k != "hold" && k != "score" && k != "comment")
      throw LoadError(file, "/" + k,
                      "unknown key (a clip has length, kind, frequency, frequency_end, volume, "
                      "hold, score)");
  }
  AudioClip c;
  c.path = file;
  if (j.contains("score")) {
    // A written piece lasts as long as its score: a length of its own could only disagree.
    if (j.contains("length"))
      throw LoadError(file, "/length", "a clip with a score lasts as long as the score");
    if (j.contains("kind") && j["kind"] != "music")
      throw LoadError(file, "/kind", "a clip with a score is music");
    c.kind = ClipKind::music;
    c.score = std::make_shared<const MusicScore>(MusicScore::load(j["score"], file));
    c.length = c.score->seconds();
  } else {
    c.length = read_number(j, file, "length", 0.0f, 3600.0f, 0.0f, true);
    if (c.length <= 0.0f) throw LoadError(file, "/length", "a clip lasts more than 0 seconds");
  }
  c.frequency = read_number(j, file, "frequency", 1.0f, 20000.0f, 440.0f, false);
  c.frequency_end = read_number(j, file, "frequency_end", 0.0f, 20000.0f, 0.0f, false);
  c.volume = read_number(j, file, "volume", 0.0f, 1.0f, 1.0f, false);
  if (j.contains("kind")) read_name(j, file, "kind", kKinds, c.kind);
  if (c.kind == ClipKind::music && !c.score)
    throw LoadError(file, "/score", "missing: music is written as a score");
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
