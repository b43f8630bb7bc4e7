/*
 * Turns a played run into a JSON document and back, and plays it into an engine again. The
 * recorder compares the input devices before and after each frame's input and stores the changes
 * with the frame's delta; the replay applies the entries of a frame and hands back its delta.
 * Between the two, the reading code checks the document strictly, either whole or with its long
 * arrays streamed, and throws LoadError with the file and the JSON path of the fault. Entries must
 * stay in frame order throughout, because the replay walks them once, from front to back.
 */
#include "app/input_recording.hpp"

#include "levels/scene_exit.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/game_version.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/engine.hpp"
#include "platform/file_write.hpp"
#include "platform/fingerprint.hpp"
#include "platform/json_file.hpp"
#include "platform/load_error.hpp"
#include "platform/network/network_reachability.hpp"
#include "platform/number_text.hpp"
#include "platform/ui/ui_service.hpp"

namespace rl {

using nlohmann::json;

namespace {

// These names are the JSON keys read_entry looks for, so the two must change together. The return
// after the switch is reached only by a value outside the enum.
const char* kind_key(RecordedEntry::Kind k) {
  switch (k) {
    case RecordedEntry::Kind::left:
      return "left";
    case RecordedEntry::Kind::right:
      return "right";
    case RecordedEntry::Kind::action1:
      return "action1";
    case RecordedEntry::Kind::action2:
      return "action2";
    case RecordedEntry::Kind::active:
      return "active";
    case RecordedEntry::Kind::click_at:
      return "click_at";
    case RecordedEntry::Kind::close_advert:
      return "close_advert";
    case RecordedEntry::Kind::to_menu:
      return "to_menu";
  }
  return "left";
}

// Written as a two-element array, the form Reader::pair takes back.
json vec(const Vec2& v) {
  return json::array({v.x, v.y});
}

// Typed access to JSON values, where each failed check ends in a LoadError that names the file and
// a path such as /entries/3/frame. It keeps a reference to the file name, so the caller's string
// must outlive it.
class Reader {
 public:
  explicit Reader(const std::string& file) : file_(file) {}
  [[noreturn]] void fail(const std::string& path, const std::string& reason) const {
    throw LoadError(file_, path, reason);
  }
  // The contains() test comes first because operator[] on a const object must not be given a
  // missing key. It is also false for a value that is not an object, which is then reported as a
  // missing member.
  const json& member(const json& o, const char* key, const std::string& path) const {
    if (!o.contains(key)) fail(path + "/" + key, std::string("missing \"") + key + "\"");
    return o[key];
  }
  // Both bounds are allowed values. The isfinite test is needed because NaN compares false with
  // either bound and would pass the range checks.
  double number(const json& v, const std::string& path, double lo, double hi) const {
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo ||
        v.get<double>() > hi) {
      std::ostringstream m;
      m << "expected a number from " << lo << " to " << hi;
      fail(path, m.str());
    }
    return v.get<double>();
  }
  Vec2 pair(const json& v, const std::string& path, double lo, double hi) const {
    if (!v.is_array() || v.size() != 2) fail(path, "expected [x, y]");
    return Vec2(static_cast<float>(number(v[0], path + "/0", lo, hi)),
                static_cast<float>(number(v[1], path + "/1", lo, hi)));
  }
  bool flag(const json& v, const std::string& path) const {
    if (!v.is_boolean()) fail(path, "expected true or false");
    return v.get<bool>();
  }
  std::string text(const json& v, const std::string& path) const {
    if (!v.is_string() || v.get<std::string>().empty()) fail(path, "expected a non-empty string");
    return v.get<std::string>();
  }
  // Refuses keys outside the list, so a misspelt optional key is reported instead of being
  // silently ignored. The value must already be known to be an object, since it.key() works on
  // nothing else.
  void only(const json& o, const std::string& path, std::initializer_list<const char*> keys) const {
    for (auto it = o.begin(); it != o.end(); ++it) {
      bool known = false;
      for (const char* k : keys) known = known || it.key() == k;
      if (!known) {
        std::string list;
        for (const char* k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
        fail(path + "/" + it.key(), "unknown key (expected " + list + ")");
      }
    }
  }

 private:
  const std::string& file_;
};

// The last frame an entry may name in a recording of `frames` frames.
double last_frame(std::uint64_t frames) {
  return static_cast<double>(frames == 0 ? 0 : frames - 1);
}

// `frames`: the recording's frame count, when its deltas were read before its entries.
RecordedEntry read_entry(const json& e, const std::string& path, const Reader& r,
                         std::optional<std::uint64_t> frames) {
  if (!e.is_object()) r.fail(path, "an entry is an object {\"frame\": N, ...}");
  RecordedEntry out;
  // When the frame count is not known yet, the limit is 2^53, up to which a double holds whole
  // numbers exactly; RecordingChecks::finish then applies the real limit. A value of 12.5 passes
  // the range and is refused by the floor test below.
  const double frame = r.number(r.member(e, "frame", path), path + "/frame", 0.0,
                                frames ? last_frame(*frames) : 9007199254740992.0);
  if (frame != std::floor(frame)) r.fail(path + "/frame", "expected a whole frame number");
  out.frame = static_cast<std::uint64_t>(frame);
  if (e.contains("device")) {
    r.only(e, path, {"frame", "device", "left", "right", "action1", "action2"});
    if (!e["device"].is_string() ||
        !input_device_from_name(e["device"].get<std::string>(), out.device))
      r.fail(path + "/device", "expected \"touch\", \"physical\" or \"none\"");
    // With the keys already limited to the list above, a size of 3 means frame, device and exactly
    // one control. That is why the last branch can read action2 without looking for it.
    if (e.size() != 3) r.fail(path, "a device entry holds one of left, right, action1, action2");
    if (e.contains("left")) {
      out.kind = RecordedEntry::Kind::left;
      out.stick = r.pair(e["left"], path + "/left", -1.0, 1.0);
    } else if (e.contains("right")) {
      out.kind = RecordedEntry::Kind::right;
      out.stick = r.pair(e["right"], path + "/right", -1.0, 1.0);
    } else if (e.contains("action1")) {
      out.kind = RecordedEntry::Kind::action1;
      out.held = r.flag(e["action1"], path + "/action1");
    } else {
      out.kind = RecordedEntry::Kind::action2;
      out.held = r.flag(e["action2"], path + "/action2");
    }
  } else if (e.contains("active")) {
    r.only(e, path, {"frame", "active"});
    out.kind = RecordedEntry::Kind::active;
    if (!e["active"].is_string() ||
        !input_device_from_name(e["active"].get<std::string>(), out.device))
      r.fail(path + "/active", "expected \"touch\", \"physical\" or \"none\"");
  } else if (e.contains("click_at")) {
    r.only(e, path, {"frame", "click_at", "screen"});
    out.kind = RecordedEntry::Kind::click_at;
    // The click point shares the stick field. It may lie outside the screen, even at negative
    // coordinates, while each screen side must be at least 1.
    out.stick = r.pair(e["click_at"], path + "/click_at", -1e5, 1e5);
    out.screen = r.pair(r.member(e, "screen", path), path + "/screen", 1.0, 1e5);
  } else if (e.contains("close_advert")) {
    r.only(e, path, {"frame", "close_advert"});
    out.kind = RecordedEntry::Kind::close_advert;
    // The key stands for an event, so false has no meaning and is refused instead of being taken
    // as no event.
    if (!r.flag(e["close_advert"], path + "/close_advert"))
      r.fail(path + "/close_advert", "expected true");
  } else if (e.contains("to_menu")) {
    r.only(e, path, {"frame", "to_menu"});
    out.kind = RecordedEntry::Kind::to_menu;
    if (!r.flag(e["to_menu"], path + "/to_menu")) r.fail(path + "/to_menu", "expected true");
  } else {
    r.fail(path,
           "an entry has \"device\" with a value, \"active\", \"click_at\", \"close_advert\" or "
           "\"to_menu\"");
  }
  return out;
}

// The game a format 2 header names, its fingerprint checked against the rest.
RecordingGame read_game(const json& h, const Reader& r) {
  RecordingGame g;
  g.version = r.text(r.member(h, "game", "/recording"), "/recording/game");
  // Narrowed to float before the fingerprint is taken, because RecordingGame::fingerprint hashes
  // the text of the float and not that of the JSON number.
  g.fixed_step = static_cast<float>(
      r.number(r.member(h, "fixed_step", "/recording"), "/recording/fixed_step", 1e-4, 1.0));
  const json& files = r.member(h, "files", "/recording");
  if (!files.is_object())
    r.fail("/recording/files", "expected {\"ASSET PATH\": \"FINGERPRINT\", ...}");
  if (files.size() > kMaxRecordedFiles)
    r.fail("/recording/files", "names more than " + std::to_string(kMaxRecordedFiles) + " files");
  for (auto it = files.begin(); it != files.end(); ++it) {
    const std::string path = "/recording/files/" + it.key();
    std::uint64_t f = 0;
    if (it.key().empty()) r.fail(path, "an empty asset path");
    if (!it->is_string() || !parse_fingerprint(it->get<std::string>(), f))
      r.fail(path, "expected a fingerprint of 16 hex digits");
    g.files[it.key()] = f;
  }
  const json& given = r.member(h, "fingerprint", "/recording");
  std::uint64_t f = 0;
  if (!given.is_string() || !parse_fingerprint(given.get<std::string>(), f))
    r.fail("/recording/fingerprint", "expected a fingerprint of 16 hex digits");
  if (f != g.fingerprint())
    r.fail("/recording/fingerprint",
           "is not the fingerprint of the recording's game, fixed_step and files");
  return g;
}

// Where the engine stood as a level run's scene began to load.
SceneStart read_start(const json& o, const std::string& path, const Reader& r) {
  if (!o.is_object()) r.fail(path, "expected {\"frame\": N, \"time\": T, ...}");
  r.only(o, path, {"frame", "in_frame", "time", "app_time", "accumulator", "random"});
  SceneStart s;
  const json& frame = r.member(o, "frame", path);
  if (!frame.is_number_unsigned()) r.fail(path + "/frame", "expected a whole number, 0 or more");
  s.frame = frame.get<std::uint64_t>();
  s.in_frame = r.flag(r.member(o, "in_frame", path), path + "/in_frame");
  // Game time is at most a few days; a clock beyond that would lose the frames' precision.
  constexpr double kMaxClock = 1e7;
  s.time = r.number(r.member(o, "time", path), path + "/time", 0.0, kMaxClock);
  s.app_time = r.number(r.member(o, "app_time", path), path + "/app_time", 0.0, kMaxClock);
  s.accumulator = r.number(r.member(o, "accumulator", path), path + "/accumulator", 0.0, 1.0);
  const json& random = r.member(o, "random", path);
  if (!random.is_array() || random.size() != 4)
    r.fail(path + "/random", "expected the generator's state, four whole numbers");
  for (std::size_t i = 0; i < 4; ++i) {
    const json& v = random[i];
    // The limit is checked on the 64-bit value, so the cast below cannot drop bits.
    if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 0xffffffffu)
      r.fail(path + "/random/" + std::to_string(i), "expected a whole number from 0 to 4294967295");
    s.random[i] = static_cast<std::uint32_t>(v.get<std::uint64_t>());
  }
  return s;
}

}  // namespace

// Chains the version, the step and then each path with its file's fingerprint, every part hashed
// on top of the last. The result depends on the order, so equal files must be walked in the same
// order. With the zero byte, the parts "ab" and "c" hash as other bytes than "a" and "bc".
std::uint64_t RecordingGame::fingerprint() const {
  // Each part ends in a zero byte, so no two different sets of parts run together alike.
  auto part = [](std::uint64_t h, std::string_view text) {
    // The length is given because a string_view made from the literal alone would stop at the zero
    // and be empty.
    return rl::fingerprint(std::string_view("\0", 1), rl::fingerprint(text, h));
  };
  char step[kNumberTextMax];
  std::uint64_t h = part(kFingerprintStart, version);
  h = part(h, std::string_view(step, number_text(step, fixed_step)));
  for (const auto& [path, file] : files) h = part(part(h, path), fingerprint_text(file));
  return h;
}

// Lists the files the engine has read so far, so a recorder must ask for it once the run is over.
RecordingGame recording_game(const Engine& engine) {
  RecordingGame g{std::string(kGameVersion), engine.fixed_delta_time(), {}};
  // Materials only colour what is drawn: a new colour plays the same game.
  for (const auto& [path, file] : engine.assets().files_read())
    if (!path.starts_with("materials/")) g.files.emplace(path, file);
  return g;
}

// Stops at the first difference, in the order version, fixed step, files, and explains it in why.
// A true result with text in why means the recording could not be compared; a true result with why
// empty means that all of it matched.
bool recording_plays_this_game(const InputRecording& recording, const Engine& engine,
                               std::string& why) {
  why.clear();
  const auto& game = recording.header.game;
  if (!game) {
    why =
        "it is a recording without a format version (from before recordings named their "
        "game): replayed without checking that it was made with these game files";
    return true;
  }
  if (game->version != kGameVersion) {
    why = "it was recorded by version " + game->version + " of the game, and this is version " +
          std::string(kGameVersion);
    return false;
  }
  // Compared exactly, without a tolerance: to_json writes the step's shortest text, which reads
  // back as the same float.
  if (game->fixed_step != engine.fixed_delta_time()) {
    char a[kNumberTextMax], b[kNumberTextMax];
    why = "it was recorded with fixed steps of " +
          std::string(a, number_text(a, game->fixed_step)) + " s, and this game takes " +
          std::string(b, number_text(b, engine.fixed_delta_time())) + " s";
    return false;
  }
  for (const auto& [path, file] : game->files) {
    try {
      // Only a match goes on to the next file. A changed file and an unreadable one both set why
      // and fall through to the return below.
      if (engine.assets().file_fingerprint(path) == file) continue;
      why = path + " has changed since it was recorded";
    } catch (const LoadError& e) {
      why = path + ", which its run read, cannot be read now (" + e.reason() + ")";
    }
    return false;
  }
  return true;
}

namespace {

// The checks of a recording, for its whole document (parse_input_recording) and for a file read
// with its deltas and entries streamed (load_input_recording): each delta and entry as it comes,
// then the rest once the document is read. Both give the same messages.
class RecordingChecks {
 public:
  explicit RecordingChecks(const std::string& file) : r_(file) { out_.file = file; }

  void delta(std::size_t i, const json& v) {
    out_.deltas.push_back(
        static_cast<float>(r_.number(v, "/deltas/" + std::to_string(i), 0.0, 1.0)));
  }
  // Fixes the frame count, from which point entry() can refuse a frame past the end at once.
  void deltas_done() { frames_ = out_.deltas.size(); }
  void entry(std::size_t i, const json& e) {
    const std::string path = "/entries/" + std::to_string(i);
    out_.entries.push_back(read_entry(e, path, r_, frames_));
    // Equal frames are allowed and keep their order in the file. A frame that goes backwards would
    // stall InputReplay::before_frame, which waits at the first entry not yet due.
    if (i > 0 && out_.entries[i].frame < out_.entries[i - 1].frame)
      r_.fail(path + "/frame",
              "frame " + std::to_string(out_.entries[i].frame) + " comes before frame " +
                  std::to_string(out_.entries[i - 1].frame) + " of entry " + std::to_string(i - 1));
  }

  // `j`: the document, its streamed arrays (if any) empty.
  InputRecording finish(const json& j, bool streamed,
                        const std::vector<std::string>& known_scenes) {
    if (!j.is_object())
      r_.fail("", "a recording is an object {\"recording\": {...}, \"deltas\": [...], ...}");
    r_.only(j, "", {"recording", "deltas", "entries", "script", "comment"});
    read_header(r_.member(j, "recording", ""));
    const json& deltas = r_.member(j, "deltas", "");
    if (!deltas.is_array()) r_.fail("/deltas", "expected an array of frame deltas in seconds");
    if (!streamed) {
      out_.deltas.reserve(deltas.size());
      for (std::size_t i = 0; i < deltas.size(); ++i) delta(i, deltas[i]);
      deltas_done();
    }
    if (j.contains("entries")) {
      const json& entries = j["entries"];
      if (!entries.is_array()) r_.fail("/entries", "expected an array of entries");
      if (!streamed)
        for (std::size_t i = 0; i < entries.size(); ++i) entry(i, entries[i]);
    }
    // Entries streamed before the deltas: their frames checked now.
    for (std::size_t i = 0; !frames_ && i < out_.entries.size(); ++i) {
      // If the entries came first and 3 deltas followed, an entry for frame 3 is refused here, the
      // last frame being 2.
      if (out_.entries[i].frame > last_frame(out_.deltas.size())) {
        std::ostringstream m;
        m << "expected a number from 0 to " << last_frame(out_.deltas.size());
        r_.fail("/entries/" + std::to_string(i) + "/frame", m.str());
      }
    }
    // A null script counts as none.
    if (j.contains("script") && !j["script"].is_null()) out_.script = j["script"];
    check_recording_scenes(out_, known_scenes);
    return std::move(out_);
  }

 private:
  // The format is settled before the keys are checked, so a document of a later format is reported
  // as such and not as having unknown keys. Optional members that are absent leave the header's
  // own defaults in place.
  void read_header(const json& h) {
    const Reader& r = r_;
    InputRecording& out = out_;
    if (!h.is_object()) r.fail("/recording", "expected {\"seed\": N, \"scene\": NAME, ...}");
    out.header.format = 1;
    if (h.contains("version")) {
      const json& v = h["version"];
      // A signed value is tested as signed first, because -1 read as unsigned would look like a
      // huge format number. The comparison with kRecordingFormat is also made in 64 bits, before
      // the cast to int.
      if (!v.is_number_integer() || (!v.is_number_unsigned() && v.get<std::int64_t>() < 1) ||
          v.get<std::uint64_t>() < 1)
        r.fail("/recording/version", "expected a whole format number, 1 or more");
      if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(kRecordingFormat))
        r.fail("/recording/version", "a recording of format " +
                                         std::to_string(v.get<std::uint64_t>()) +
                                         ", made by a newer game (this one reads formats 1 to " +
                                         std::to_string(kRecordingFormat) + ")");
      out.header.format = static_cast<int>(v.get<std::uint64_t>());
    }
    // Format 1 may not name a game at all, and later formats must name one completely, so
    // header.game is set exactly when the format is above 1.
    if (out.header.format == 1) {
      r.only(h, "/recording",
             {"version", "seed", "scene", "ads", "ad_seconds", "offline", "start", "time_left"});
    } else {
      r.only(h, "/recording",
             {"version", "seed", "scene", "ads", "ad_seconds", "offline", "start", "time_left",
              "game", "fixed_step", "files", "fingerprint"});
      out.header.game = read_game(h, r);
    }
    const json& seed = r.member(h, "seed", "/recording");
    // Only an integer is taken, which keeps all 64 bits of the seed; by way of a double, seeds
    // above 2^53 could change.
    if (!seed.is_number_unsigned()) r.fail("/recording/seed", "expected a whole number, 0 or more");
    out.header.seed = seed.get<std::uint64_t>();
    out.header.scene = r.text(r.member(h, "scene", "/recording"), "/recording/scene");
    if (h.contains("ads")) {
      out.header.ads = r.text(h["ads"], "/recording/ads");
      AdBehaviour b;
      // Parsed only to check the word; the header keeps the text.
      if (!parse_ad_behaviour(out.header.ads, b))
        r.fail("/recording/ads", "expected \"finish\", \"skip\", \"fail\" or \"unsupported\"");
    }
    if (h.contains("ad_seconds"))
      out.header.ad_seconds =
          r.number(h["ad_seconds"], "/recording/ad_seconds", 0.0, kMaxAdSeconds);
    if (h.contains("offline")) out.header.offline = r.flag(h["offline"], "/recording/offline");
    if (h.contains("start")) out.header.start = read_start(h["start"], "/recording/start", r);
    if (h.contains("time_left"))
      out.header.time_left =
          static_cast<float>(r.number(h["time_left"], "/recording/time_left", -1e6, 1e6));
  }

  Reader r_;
  InputRecording out_;
  std::optional<std::uint64_t> frames_;  // known once the deltas are read
};

}  // namespace

InputRecording parse_input_recording(const json& j, const std::string& file,
                                     const std::vector<std::string>& known_scenes) {
  return RecordingChecks(file).finish(j, false, known_scenes);
}

// An empty scene list skips the scene test, which allows a recording to be read before the build's
// scenes are known and checked again later, as replays_this_game does. The script is parsed for
// its errors alone and the result dropped.
void check_recording_scenes(const InputRecording& recording,
                            const std::vector<std::string>& known_scenes) {
  if (!known_scenes.empty() && std::find(known_scenes.begin(), known_scenes.end(),
                                         recording.header.scene) == known_scenes.end())
    throw LoadError(recording.file, "/recording/scene",
                    "no scene \"" + recording.header.scene + "\" in the build");
  if (!recording.script) return;
  // Checked as the script it is; its messages name the recording and the path inside it.
  try {
    (void)parse_input_script(*recording.script, recording.file, known_scenes);
  } catch (const LoadError& e) {
    // Puts /script in front of the path, so that the message points into the recording and not
    // into a separate script file.
    throw LoadError(recording.file, "/script" + e.path(), e.reason());
  }
}

InputRecording load_input_recording(const std::filesystem::path& path,
                                    const std::vector<std::string>& known_scenes) {
  // Declared before checks, which refers to this string until it is done.
  const std::string file = path.string();
  RecordingChecks checks(file);
  bool deltas_streamed = false;
  // The deltas and entries are checked one by one as they are read, never held as JSON values:
  // a long recording takes a few bytes a frame.
  const StreamedArrays streamed{{"deltas", "entries"},
                                [&](const std::string& key, std::size_t i, json& value) {
                                  if (key == "entries") {
                                    // When the deltas came first, their count is final by the time
                                    // an entry arrives, and repeating the call for each entry sets
                                    // the same number. When the entries come first, the flag is
                                    // still false and the frame limit waits for finish().
                                    if (deltas_streamed) checks.deltas_done();
                                    checks.entry(i, value);
                                  } else {
                                    deltas_streamed = true;
                                    checks.delta(i, value);
                                  }
                                }};
  // The text may be as long as kMaxRecordingBytes, but the memory for values is bounded through
  // kMaxJsonFileBytes, because the two long arrays are not kept as JSON.
  const json j =
      parse_json_streaming(read_text_file(path, file, kMaxRecordingBytes), file, streamed,
                           kMaxJsonDepth, kJsonMemoryPerByte * kMaxJsonFileBytes);
  return checks.finish(j, true, known_scenes);
}

// Returns the script as plain JSON, unparsed, so the recording can embed it whole and a replay
// does not need the script file. An empty path means no script.
std::optional<json> input_script_json(const std::string& path) {
  if (path.empty()) return std::nullopt;
  return read_json_file(path, path, kMaxJsonFileBytes, kMaxInputScriptDepth);
}

json to_json(const InputRecording& rec) {
  // A recording without a game is written as format 1, because read_header refuses the game's keys
  // there and requires them in later formats.
  json h{{"version", rec.header.game ? kRecordingFormat : 1},
         {"seed", rec.header.seed},
         {"scene", rec.header.scene},
         {"ads", rec.header.ads},
         {"ad_seconds", rec.header.ad_seconds},
         {"offline", rec.header.offline}};
  if (const auto& g = rec.header.game) {
    h["game"] = g->version;
    // As the float's shortest text reads ("0.02", not the double nearest the float).
    char step[kNumberTextMax];
    // The float nearest 0.02 widens to about 0.01999999955, which is what would be written without
    // the detour through text. The std::string supplies the terminating zero strtod needs.
    h["fixed_step"] =
        std::strtod(std::string(step, number_text(step, g->fixed_step)).c_str(), nullptr);
    json files = json::object();
    for (const auto& [path, file] : g->files) files[path] = fingerprint_text(file);
    h["files"] = std::move(files);
    h["fingerprint"] = fingerprint_text(g->fingerprint());
  }
  if (const auto& s = rec.header.start)
    h["start"] = {
        {"frame", s->frame},       {"in_frame", s->in_frame},       {"time", s->time},
        {"app_time", s->app_time}, {"accumulator", s->accumulator}, {"random", s->random}};
  if (rec.header.time_left) h["time_left"] = *rec.header.time_left;
  json entries = json::array();
  for (const RecordedEntry& e : rec.entries) {
    json o{{"frame", e.frame}};
    switch (e.kind) {
      case RecordedEntry::Kind::left:
      case RecordedEntry::Kind::right:
        o["device"] = to_string(e.device);
        o[kind_key(e.kind)] = vec(e.stick);
        break;
      case RecordedEntry::Kind::action1:
      case RecordedEntry::Kind::action2:
        o["device"] = to_string(e.device);
        o[kind_key(e.kind)] = e.held;
        break;
      case RecordedEntry::Kind::active:
        o["active"] = to_string(e.device);
        break;
      case RecordedEntry::Kind::click_at:
        o["click_at"] = vec(e.stick);
        o["screen"] = vec(e.screen);
        break;
      case RecordedEntry::Kind::close_advert:
        o["close_advert"] = true;
        break;
      case RecordedEntry::Kind::to_menu:
        o["to_menu"] = true;
        break;
    }
    entries.push_back(std::move(o));
  }
  // Floats widen to double exactly and the JSON text keeps enough digits to restore them, so a
  // replay steps by the very deltas of the run.
  json j{{"recording", h}, {"deltas", rec.deltas}, {"entries", entries}};
  if (rec.script) j["script"] = *rec.script;
  return j;
}

// ---------------------------------------------------------------- recording

InputRecorder::InputRecorder(RecordingHeader header, std::optional<json> script) {
  recording_.header = std::move(header);
  recording_.script = std::move(script);
}

// Returns a copy of the state, which stays as it was while the service goes on changing.
InputRecorder::State InputRecorder::read(const InputService& input) {
  return {input.active(), input.device(InputDeviceKind::touch),
          input.device(InputDeviceKind::physical)};
}

// Call this before the frame's input is fed and frame() after it, as the difference between the
// two is what gets recorded. Without a service the earlier snapshot stays.
void InputRecorder::begin_frame(const InputService* input) {
  if (input) before_ = read(*input);
}

// Noted under the current frame number, so it must be called before frame() moves on to the next.
// Its entry then stands ahead of the device changes of the same frame, and the replay applies it
// first.
void InputRecorder::click_at(const Vec2& point, const Vec2& screen) {
  RecordedEntry e;
  e.frame = frame_;
  e.kind = RecordedEntry::Kind::click_at;
  e.stick = point;
  e.screen = screen;
  recording_.entries.push_back(e);
}

void InputRecorder::close_advert() {
  RecordedEntry e;
  e.frame = frame_;
  e.kind = RecordedEntry::Kind::close_advert;
  recording_.entries.push_back(e);
}

void InputRecorder::to_menu() {
  RecordedEntry e;
  e.frame = frame_;
  e.kind = RecordedEntry::Kind::to_menu;
  recording_.entries.push_back(e);
}

// Stores changes, not states: a stick pushed to (0.5, 0) in frame 7 and held there gives one entry
// for frame 7 and none afterwards. With a null service only the delta is stored.
void InputRecorder::frame(float dt, const InputService* fed) {
  if (fed) {
    const State now = read(*fed);
    auto note = [&](RecordedEntry::Kind kind, InputDeviceKind device, Vec2 stick, bool held) {
      RecordedEntry e;
      e.frame = frame_;
      e.kind = kind;
      e.device = device;
      e.stick = stick;
      e.held = held;
      recording_.entries.push_back(e);
    };
    // The order the windowed front end feeds the library in.
    for (InputDeviceKind k : {InputDeviceKind::physical, InputDeviceKind::touch}) {
      const InputDevice& was = k == InputDeviceKind::touch ? before_.touch : before_.physical;
      const InputDevice& is = k == InputDeviceKind::touch ? now.touch : now.physical;
      if (is.left_stick != was.left_stick) note(RecordedEntry::Kind::left, k, is.left_stick, false);
      if (is.right_stick != was.right_stick)
        note(RecordedEntry::Kind::right, k, is.right_stick, false);
      if (is.action1 != was.action1) note(RecordedEntry::Kind::action1, k, {}, is.action1);
      if (is.action2 != was.action2) note(RecordedEntry::Kind::action2, k, {}, is.action2);
    }
    // Noted after the sticks and buttons, so on replay the active device is set last and has the
    // final word.
    if (now.active != before_.active) note(RecordedEntry::Kind::active, now.active, {}, false);
    // Makes this frame's end the base of the next comparison, so a change is not noted twice even
    // if begin_frame gets no service.
    before_ = now;
  }
  // One delta for each call keeps frame_ equal to the index of the next delta, the number that
  // entries refer to.
  recording_.deltas.push_back(dt);
  ++frame_;
}

bool InputRecorder::save(const std::filesystem::path& path, std::string& error) const {
  // The whole text is built in memory first, so its size is known before the file is touched and a
  // recording that is too large leaves an existing file alone.
  const std::string text = to_json(recording_).dump() + "\n";
  // What the game writes its replay must read back.
  if (text.size() > kMaxRecordingBytes) {
    error = "cannot write " + path.string() + ": the recording would be larger than " +
            byte_size_text(kMaxRecordingBytes) + ", the most a replay reads";
    return false;
  }
  return write_file_replacing(path, text, error);
}

// ---------------------------------------------------------------- replay

InputReplay::InputReplay(Engine& engine, InputRecording recording)
    : engine_(engine), recording_(std::move(recording)) {
  if (recording_.script) {
    script_.emplace(engine_, parse_input_script(*recording_.script, recording_.file));
    script_->on_click = [this](std::string_view button) {
      if (auto* ui = engine_.system<UiService>()) ui->click(button);
    };
    script_->on_network = [this](std::string_view name) {
      Reachability r;
      if (parse_reachability(name, r))
        if (auto* network = engine_.system<NetworkReachability>()) network->set(r);
    };
  }
}

// Call it once before each engine frame and pass the result on as that frame's delta. It applies
// the entries due, takes the delta and then lets the embedded script act. After the last frame it
// changes nothing and returns 0.
float InputReplay::before_frame() {
  if (finished()) return 0.0f;
  InputService* input = engine_.system<InputService>();
  // Entries at frames 0, 0 and 3 give two in the first call, none in the next two and one in the
  // fourth. This relies on the sorted order that RecordingChecks::entry enforces.
  while (next_ < recording_.entries.size() && recording_.entries[next_].frame == frame_) {
    const RecordedEntry& e = recording_.entries[next_++];
    switch (e.kind) {
      case RecordedEntry::Kind::left:
        if (input) input->set_left_stick(e.device, e.stick);
        break;
      case RecordedEntry::Kind::right:
        if (input) input->set_right_stick(e.device, e.stick);
        break;
      case RecordedEntry::Kind::action1:
        if (input) input->set_action1(e.device, e.held);
        break;
      case RecordedEntry::Kind::action2:
        if (input) input->set_action2(e.device, e.held);
        break;
      case RecordedEntry::Kind::active:
        if (input) input->set_active_device(e.device);
        break;
      case RecordedEntry::Kind::click_at:
        if (auto* ui = engine_.system<UiService>()) ui->click_at(e.stick, e.screen);
        break;
      case RecordedEntry::Kind::close_advert:
        if (auto* ads = engine_.system<AdvertService>()) ads->close_video();
        break;
      case RecordedEntry::Kind::to_menu:
        SceneExit::leave_to_menu(engine_);
        break;
    }
  }
  // The index moves on only after the entries were matched against it. The script gets the
  // recorded delta, so its clock keeps pace with the replayed frames.
  const float dt = recording_.deltas[frame_++];
  if (script_) script_->before_frame(dt);
  return dt;
}

}  // namespace rl
