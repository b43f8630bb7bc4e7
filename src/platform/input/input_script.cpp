/*
 * Turns a JSON list of timed inputs into checked entries and plays them into the engine's input
 * service. Each field is checked as it is read, and a bad one throws with its JSON path, so no
 * partly read script reaches a driver. The driver walks the entries with a single index: before
 * each frame it works out the scene time that frame will have, applies the due entries in order
 * and stops at the first that must wait. It holds the stick and action values itself and writes
 * them again with every applied entry.
 */
#include "platform/input/input_script.hpp"
#include "platform/due_time.hpp"
#include "platform/json_file.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/engine.hpp"

namespace rl {

namespace {

// Checks the fields of one entry. It keeps a reference to the file name, so it must not outlive
// the string it was given.
class EntryReader {
 public:
  EntryReader(const std::string& file, std::string prefix, std::size_t index)
      : file_(file), prefix_(std::move(prefix)), index_(index) {}

  // Builds the path from prefix, index and key: key t of entry 3 gives "/entries/3/t" in the
  // object form and "/3/t" in a bare list. An empty key names the entry itself.
  [[noreturn]] void fail(std::string_view key, const std::string& reason) const {
    std::string path = prefix_ + "/" + std::to_string(index_);
    if (!key.empty()) path += "/" + std::string(key);
    throw LoadError(file_, path, "entry " + std::to_string(index_) + ": " + reason);
  }

  Vec2 stick(const nlohmann::json& v, std::string_view key) const {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
      fail(key, "expected [x, y] with each axis from -1 to 1");
    for (int i = 0; i < 2; ++i) {
      // The range is tested on the double, before narrowing, so 1.00000001 is refused instead of
      // being rounded to 1.0f.
      const double a = v[static_cast<std::size_t>(i)].get<double>();
      if (!std::isfinite(a) || a < -1.0 || a > 1.0)
        fail(key, "stick axes run from -1 to 1 (got " + v.dump() + ")");
    }
    return Vec2(v[0].get<float>(), v[1].get<float>());
  }
  bool flag(const nlohmann::json& v, std::string_view key) const {
    if (!v.is_boolean()) fail(key, "expected true or false");
    return v.get<bool>();
  }
  std::string name(const nlohmann::json& v, std::string_view key) const {
    if (!v.is_string() || v.get<std::string>().empty()) fail(key, "expected a non-empty string");
    return v.get<std::string>();
  }

 private:
  const std::string& file_;
  std::string prefix_;
  std::size_t index_;
};

}  // namespace

InputScript parse_input_script(const nlohmann::json& j, const std::string& file,
                               const std::vector<std::string>& known_scenes) {
  const nlohmann::json* list = &j;
  std::string prefix;
  if (j.is_object()) {
    // Unknown keys are refused so that a misspelt one cannot pass unnoticed; "comment" is accepted
    // and ignored.
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "entries" && it.key() != "comment")
        throw LoadError(file, "/" + it.key(), "unknown key (an input script has \"entries\")");
    if (!j.contains("entries")) throw LoadError(file, "/entries", "missing the list of entries");
    list = &j["entries"];
    prefix = "/entries";
  }
  if (!list->is_array())
    throw LoadError(file, prefix, "an input script is a list of entries {\"t\": seconds, ...}");

  InputScript script;
  script.file = file;
  script.entries.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& o = (*list)[i];
    EntryReader r(file, prefix, i);
    if (!o.is_object()) r.fail("", "an entry is an object {\"t\": seconds, ...}");
    InputScriptEntry e;
    bool has_t = false;
    for (auto it = o.begin(); it != o.end(); ++it) {
      const std::string& k = it.key();
      const nlohmann::json& v = it.value();
      if (k == "t") {
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0.0)
          r.fail(k, "t is a number of seconds, 0 or more");
        e.t = v.get<double>();
        has_t = true;
      } else if (k == "scene") {
        e.scene = r.name(v, k);
        if (!known_scenes.empty() &&
            std::find(known_scenes.begin(), known_scenes.end(), e.scene) == known_scenes.end())
          r.fail(k, "no scene \"" + e.scene + "\" in the build");
      } else if (k == "device") {
        InputDeviceKind kind;
        if (!v.is_string() || !input_device_from_name(v.get<std::string>(), kind))
          r.fail(k, "expected \"touch\", \"physical\" or \"none\"");
        e.device = kind;
      } else if (k == "left") {
        e.left = r.stick(v, k);
      } else if (k == "right") {
        e.right = r.stick(v, k);
      } else if (k == "action1") {
        e.action1 = r.flag(v, k);
      } else if (k == "action2") {
        e.action2 = r.flag(v, k);
      } else if (k == "click") {
        e.click = r.name(v, k);
      } else if (k == "network") {
        // A value that is no string becomes an empty one, so the single test below refuses it too.
        const std::string n = v.is_string() ? v.get<std::string>() : std::string();
        if (n != "none" && n != "carrier" && n != "lan")
          r.fail(k, "expected \"none\", \"carrier\" or \"lan\"");
        e.network = n;
      } else {
        r.fail(k, "unknown field \"" + k +
                      "\" (an entry has t, scene, device, left, right, action1, action2, click, "
                      "network)");
      }
    }
    // Needs its own flag, because the default t of 0 is a valid time and would hide the omission.
    if (!has_t) r.fail("t", "missing t (seconds since the scene loaded)");
    if (i > 0) {
      const InputScriptEntry& before = script.entries.back();
      // Only neighbours with the same scene field are compared, since time starts again with each
      // scene. An entry at 2.0 followed by one at 1.0 is refused when neither names a scene, but
      // passes when the second names a scene and the first does not.
      if (before.scene == e.scene && e.t < before.t) {
        std::ostringstream m;
        m << "t " << e.t << " is lower than t " << before.t << " of entry " << (i - 1)
          << (e.scene.empty() ? std::string() : " in the same scene \"" + e.scene + "\"");
        r.fail("t", m.str());
      }
    }
    script.entries.push_back(std::move(e));
  }
  return script;
}

InputScript load_input_script(const std::filesystem::path& path,
                              const std::vector<std::string>& known_scenes) {
  const std::string file = path.string();
  const nlohmann::json j = read_json_file(path, file, kMaxJsonFileBytes, kMaxInputScriptDepth);
  return parse_input_script(j, file, known_scenes);
}

// ---------------------------------------------------------------- driver

InputScriptDriver::InputScriptDriver(Engine& engine, InputScript script)
    : engine_(engine), script_(std::move(script)) {
  // Starts from the device already active, so a script that never names one drives that device.
  // Without an input service the touch default stays.
  if (InputService* input = engine_.system<InputService>()) device_ = input->active();
}

void InputScriptDriver::before_frame(float dt) {
  // Nothing can be touched under an advert: what is due waits for the first frame after it (a
  // held scene passes no scene time meanwhile, and one loaded under the advert still sees its
  // first frame afterwards).
  if (engine_.hold_asked()) return;
  InputService* input = engine_.system<InputService>();
  const std::uint64_t loads = input ? input->scene_loads() : 0;
  // The coming frame's scene time: 0 in a scene's first frame, else one delta on. A scene's first
  // frame is the first one since its load (scene time reads 0 both before and after it).
  const bool fresh =
      engine_.scene_time() == 0.0 && (!loads_at_last_frame_ || *loads_at_last_frame_ != loads);
  // With frames of 0.02 s, the first frame after a load gets 0. Before the second, scene time
  // still reads 0 but the load count is unchanged, so it gets 0.02.
  const double now = fresh ? 0.0 : engine_.scene_time() + static_cast<double>(dt);
  // The early return for a hold skips this, so a load during the hold still shows as a difference
  // afterwards.
  loads_at_last_frame_ = loads;
  // What applies here belongs to the coming frame: trace it with that frame's number and time.
  if (engine_.trace().on())
    engine_.trace().set_context(engine_.frame_count(), now, engine_.scene_name());

  // Several entries may apply in one frame. One that must wait also blocks those behind it, even
  // if they are due, which keeps the script's order.
  while (next_ < script_.entries.size()) {
    const InputScriptEntry& e = script_.entries[next_];
    if (!e.scene.empty() && e.scene != engine_.scene_name()) break;
    if (!is_due(e.t, now)) break;
    apply(e, next_);
    ++next_;
  }
}

void InputScriptDriver::apply(const InputScriptEntry& e, std::size_t index) {
  InputService* input = engine_.system<InputService>();
  if (e.device) {
    // State is kept per device, so without this the old device's sticks and actions would stay
    // held. The driver's own values are not cleared: with left at [0, 1], a switch from touch to
    // physical centres touch and gives physical [0, 1].
    if (input && *e.device != device_) input->release_all(device_);
    device_ = *e.device;
  }
  if (e.left) left_ = *e.left;
  if (e.right) right_ = *e.right;
  if (e.action1) action1_ = *e.action1;
  if (e.action2) action2_ = *e.action2;
  if (input) {
    // Written in full even for an entry with only a click; the service ignores values that did not
    // change, so this adds no trace events. With device none the stick and action setters do
    // nothing, but the values stay held here for the next device.
    input->set_active_device(device_);
    input->set_left_stick(device_, left_);
    input->set_right_stick(device_, right_);
    input->set_action1(device_, action1_);
    input->set_action2(device_, action2_);
  } else if (e.device || e.left || e.right || e.action1 || e.action2) {
    // Only entries with device input fail without a service; click and network go through the
    // hooks and still work.
    engine_.log().error(script_.file + ": entry " + std::to_string(index) +
                        ": no input library is installed");
  }

  if (!e.click.empty()) {
    // Traced before the hook runs, so the click comes ahead of whatever the hook traces, and it is
    // recorded even when no hook is set.
    if (engine_.trace().on()) engine_.trace().event("input").field("click", e.click);
    if (on_click)
      on_click(e.click);
    else
      engine_.log().error(script_.file + ": entry " + std::to_string(index) +
                          ": nothing handles \"click\" in this run");
  }
  if (!e.network.empty()) {
    if (engine_.trace().on()) engine_.trace().event("input").field("network", e.network);
    if (on_network)
      on_network(e.network);
    else
      engine_.log().error(script_.file + ": entry " + std::to_string(index) +
                          ": nothing handles \"network\" in this run");
  }
}

}  // namespace rl
