#pragma once
// Input scripts: what a headless run's player does, as a JSON list of timed entries.
//
//   {"entries": [
//     {"t": 0.5, "device": "touch", "left": [0, 1]},
//     {"t": 2.0, "left": [0, 0], "action2": true},
//     {"t": 1.0, "scene": "Win1", "click": "NextLevel"},
//     {"t": 0.0, "network": "none"}
//   ]}
//
// (a bare list [ ... ] reads the same). "t" is seconds since the current scene loaded; every
// other field is optional. Entries are taken in order: each waits until its scene (when it names
// one) is the current scene and that scene's time has reached its t, then applies, and the next
// one waits. A value holds until a later entry changes it. Stick values are what the input
// library reports (after the dead zone). A bad script is refused whole before anything runs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/input/input_service.hpp"
#include "platform/load_error.hpp"
#include "platform/math.hpp"

namespace rl {

struct InputScriptEntry {
  double t = 0.0;     // seconds since its scene loaded
  std::string scene;  // empty: whatever scene is current
  std::optional<InputDeviceKind> device;
  std::optional<Vec2> left;   // each axis -1..1
  std::optional<Vec2> right;  // each axis -1..1
  std::optional<bool> action1;
  std::optional<bool> action2;
  std::string click;    // a UI button to press, by name; empty: none
  std::string network;  // "none", "carrier" or "lan"; empty: unchanged
};

struct InputScript {
  std::string file;  // for messages
  std::vector<InputScriptEntry> entries;
};

// Reads and checks a script. With `known_scenes` not empty, an entry naming another scene is
// refused. Throws LoadError naming the file, the entry ("/entries/3/t") and the reason.
InputScript parse_input_script(const nlohmann::json& j, const std::string& file,
                               const std::vector<std::string>& known_scenes = {});
InputScript load_input_script(const std::filesystem::path& path,
                              const std::vector<std::string>& known_scenes = {});

// Plays a script into the engine's InputService. Call before_frame(dt) right before every
// engine.frame(dt): it applies every entry that falls due in the coming frame, in order. Device
// fields go to the input library; "click" and "network" go to the hooks below, set by whoever owns
// the UI and the reachability service (an entry that needs an unset hook logs an error).
class InputScriptDriver {
 public:
  InputScriptDriver(Engine& engine, InputScript script);

  std::function<void(std::string_view button)> on_click;
  std::function<void(std::string_view reachability)> on_network;

  void before_frame(float dt);
  // Every entry applied.
  bool finished() const { return next_ >= script_.entries.size(); }
  std::size_t applied() const { return next_; }

 private:
  void apply(const InputScriptEntry& e, std::size_t index);

  Engine& engine_;
  InputScript script_;
  std::size_t next_ = 0;
  // Values held from earlier entries, written to the active device whenever an entry applies.
  InputDeviceKind device_ = InputDeviceKind::touch;
  Vec2 left_{0.0f}, right_{0.0f};
  bool action1_ = false, action2_ = false;
  // Scene loads seen at the last frame this driver prepared; none yet at first.
  std::optional<std::uint64_t> loads_at_last_frame_;
};

}  // namespace rl
