#include "app/input_recording.hpp"

#include "levels/scene_exit.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/adverts/advert_service.hpp"
#include "platform/engine.hpp"
#include "platform/file_write.hpp"
#include "platform/json_file.hpp"
#include "platform/load_error.hpp"
#include "platform/network/network_reachability.hpp"
#include "platform/ui/ui_service.hpp"

namespace rl {

using nlohmann::json;

namespace {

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

json vec(const Vec2& v) {
  return json::array({v.x, v.y});
}

class Reader {
 public:
  explicit Reader(const std::string& file) : file_(file) {}
  [[noreturn]] void fail(const std::string& path, const std::string& reason) const {
    throw LoadError(file_, path, reason);
  }
  const json& member(const json& o, const char* key, const std::string& path) const {
    if (!o.contains(key)) fail(path + "/" + key, std::string("missing \"") + key + "\"");
    return o[key];
  }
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

RecordedEntry read_entry(const json& e, const std::string& path, const Reader& r,
                         std::uint64_t frames) {
  if (!e.is_object()) r.fail(path, "an entry is an object {\"frame\": N, ...}");
  RecordedEntry out;
  const double frame = r.number(r.member(e, "frame", path), path + "/frame", 0.0,
                                static_cast<double>(frames == 0 ? 0 : frames - 1));
  if (frame != std::floor(frame)) r.fail(path + "/frame", "expected a whole frame number");
  out.frame = static_cast<std::uint64_t>(frame);
  if (e.contains("device")) {
    r.only(e, path, {"frame", "device", "left", "right", "action1", "action2"});
    if (!e["device"].is_string() ||
        !input_device_from_name(e["device"].get<std::string>(), out.device))
      r.fail(path + "/device", "expected \"touch\", \"physical\" or \"none\"");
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
    out.stick = r.pair(e["click_at"], path + "/click_at", -1e5, 1e5);
    out.screen = r.pair(r.member(e, "screen", path), path + "/screen", 1.0, 1e5);
  } else if (e.contains("close_advert")) {
    r.only(e, path, {"frame", "close_advert"});
    out.kind = RecordedEntry::Kind::close_advert;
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
    if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 0xffffffffu)
      r.fail(path + "/random/" + std::to_string(i), "expected a whole number from 0 to 4294967295");
    s.random[i] = static_cast<std::uint32_t>(v.get<std::uint64_t>());
  }
  return s;
}

}  // namespace

InputRecording parse_input_recording(const json& j, const std::string& file,
                                     const std::vector<std::string>& known_scenes) {
  const Reader r(file);
  if (!j.is_object())
    r.fail("", "a recording is an object {\"recording\": {...}, \"deltas\": [...], ...}");
  r.only(j, "", {"recording", "deltas", "entries", "script", "comment"});
  InputRecording out;
  out.file = file;

  const json& h = r.member(j, "recording", "");
  if (!h.is_object()) r.fail("/recording", "expected {\"seed\": N, \"scene\": NAME, ...}");
  r.only(h, "/recording", {"seed", "scene", "ads", "ad_seconds", "offline", "start", "time_left"});
  const json& seed = r.member(h, "seed", "/recording");
  if (!seed.is_number_unsigned()) r.fail("/recording/seed", "expected a whole number, 0 or more");
  out.header.seed = seed.get<std::uint64_t>();
  out.header.scene = r.text(r.member(h, "scene", "/recording"), "/recording/scene");
  if (!known_scenes.empty() &&
      std::find(known_scenes.begin(), known_scenes.end(), out.header.scene) == known_scenes.end())
    r.fail("/recording/scene", "no scene \"" + out.header.scene + "\" in the build");
  if (h.contains("ads")) {
    out.header.ads = r.text(h["ads"], "/recording/ads");
    AdBehaviour b;
    if (!parse_ad_behaviour(out.header.ads, b))
      r.fail("/recording/ads", "expected \"finish\", \"skip\", \"fail\" or \"unsupported\"");
  }
  if (h.contains("ad_seconds"))
    out.header.ad_seconds = r.number(h["ad_seconds"], "/recording/ad_seconds", 0.0, kMaxAdSeconds);
  if (h.contains("offline")) out.header.offline = r.flag(h["offline"], "/recording/offline");
  if (h.contains("start")) out.header.start = read_start(h["start"], "/recording/start", r);
  if (h.contains("time_left"))
    out.header.time_left =
        static_cast<float>(r.number(h["time_left"], "/recording/time_left", -1e6, 1e6));

  const json& deltas = r.member(j, "deltas", "");
  if (!deltas.is_array()) r.fail("/deltas", "expected an array of frame deltas in seconds");
  out.deltas.reserve(deltas.size());
  for (std::size_t i = 0; i < deltas.size(); ++i)
    out.deltas.push_back(
        static_cast<float>(r.number(deltas[i], "/deltas/" + std::to_string(i), 0.0, 1.0)));

  if (j.contains("entries")) {
    const json& entries = j["entries"];
    if (!entries.is_array()) r.fail("/entries", "expected an array of entries");
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string path = "/entries/" + std::to_string(i);
      out.entries.push_back(read_entry(entries[i], path, r, out.deltas.size()));
      if (i > 0 && out.entries[i].frame < out.entries[i - 1].frame)
        r.fail(path + "/frame",
               "frame " + std::to_string(out.entries[i].frame) + " comes before frame " +
                   std::to_string(out.entries[i - 1].frame) + " of entry " + std::to_string(i - 1));
    }
  }
  if (j.contains("script") && !j["script"].is_null()) {
    // Checked as the script it is; its messages name the recording and the path inside it.
    try {
      (void)parse_input_script(j["script"], file, known_scenes);
    } catch (const LoadError& e) {
      throw LoadError(file, "/script" + e.path(), e.reason());
    }
    out.script = j["script"];
  }
  return out;
}

InputRecording load_input_recording(const std::filesystem::path& path,
                                    const std::vector<std::string>& known_scenes) {
  const std::string file = path.string();
  const json j = read_json_file(path, file, kMaxRecordingBytes);
  return parse_input_recording(j, file, known_scenes);
}

std::optional<json> input_script_json(const std::string& path) {
  if (path.empty()) return std::nullopt;
  return read_json_file(path, path, kMaxJsonFileBytes, kMaxInputScriptDepth);
}

json to_json(const InputRecording& rec) {
  json h{{"seed", rec.header.seed},
         {"scene", rec.header.scene},
         {"ads", rec.header.ads},
         {"ad_seconds", rec.header.ad_seconds},
         {"offline", rec.header.offline}};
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
  json j{{"recording", h}, {"deltas", rec.deltas}, {"entries", entries}};
  if (rec.script) j["script"] = *rec.script;
  return j;
}

// ---------------------------------------------------------------- recording

InputRecorder::InputRecorder(RecordingHeader header, std::optional<json> script) {
  recording_.header = std::move(header);
  recording_.script = std::move(script);
}

InputRecorder::State InputRecorder::read(const InputService& input) {
  return {input.active(), input.device(InputDeviceKind::touch),
          input.device(InputDeviceKind::physical)};
}

void InputRecorder::begin_frame(const InputService* input) {
  if (input) before_ = read(*input);
}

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
    if (now.active != before_.active) note(RecordedEntry::Kind::active, now.active, {}, false);
    before_ = now;
  }
  recording_.deltas.push_back(dt);
  ++frame_;
}

bool InputRecorder::save(const std::filesystem::path& path, std::string& error) const {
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

float InputReplay::before_frame() {
  if (finished()) return 0.0f;
  InputService* input = engine_.system<InputService>();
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
  const float dt = recording_.deltas[frame_++];
  if (script_) script_->before_frame(dt);
  return dt;
}

}  // namespace rl
