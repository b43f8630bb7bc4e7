#pragma once
// Helpers of the hardening tests: the project's real assets, a headless game set up in-process
// the way the executable sets it up, and the trace it wrote, line by line.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/setup/setup.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_script.hpp"
#include "platform/log.hpp"
#include "platform/network/network_reachability.hpp"
#include "platform/ui/ui_service.hpp"

namespace rl::testing {

using nlohmann::json;

inline std::filesystem::path real_assets() {
  return std::filesystem::path(REDLIGHT_SOURCE_DIR) / "assets";
}

inline json read_json_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return json::parse(s.str());
}

// The build's scene list, start scene first.
inline std::vector<std::string> real_scene_list() {
  return read_json_file(real_assets() / "scenes/scenes.json")["scenes"]
      .get<std::vector<std::string>>();
}

// One headless game: an engine with the whole game installed, the real assets and scene list,
// the log captured and the trace in memory.
struct GameRun {
  explicit GameRun(std::uint64_t seed = 1) : engine(config(seed)) {
    engine.log().add_sink(log.sink());
    engine.trace().open_memory();
    install_game(engine);
    engine.load_scene_list("scenes/scenes.json");
  }
  static EngineConfig config(std::uint64_t seed) {
    EngineConfig c;
    c.seed = seed;
    c.assets_root = real_assets();
    return c;
  }
  // Frames of `dt` until `seconds` of game time have passed.
  void run(double seconds, float dt = 1.0f / 60.0f) {
    const auto frames = static_cast<long long>(seconds / dt + 0.5);
    for (long long i = 0; i < frames; ++i) engine.frame(dt);
  }
  // Plays an input script from `scene` the way the headless front end does, frame after frame
  // of `delta(i)` seconds (frame i), until `seconds` of game time have passed. With `before` set,
  // the scene is already loaded and `before` runs right before the first frame.
  void play(const json& script, const std::string& scene, double seconds,
            const std::function<float(std::size_t)>& delta,
            const std::function<void()>& before = nullptr) {
    InputScriptDriver driver(engine,
                             parse_input_script(script, "script.json", engine.scene_list()));
    driver.on_click = [this](std::string_view button) {
      engine.system<UiService>()->click(button);
    };
    driver.on_network = [this](std::string_view name) {
      Reachability r;
      if (parse_reachability(name, r)) engine.system<NetworkReachability>()->set(r);
    };
    if (before)
      before();
    else
      engine.load_scene_now(scene);
    double t = 0.0;
    for (std::size_t i = 0; t < seconds - 1e-9; ++i) {
      const float dt = delta(i);
      driver.before_frame(dt);
      engine.frame(dt);
      t += dt;
    }
    engine.flush_failure_counts();
  }
  // The trace's lines as JSON.
  std::vector<json> trace_lines() {
    std::vector<json> out;
    std::istringstream in(engine.trace().memory());
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(json::parse(line));
    return out;
  }

  LogCapture log;  // before the engine: the engine logs into it until it is gone
  Engine engine;
};

}  // namespace rl::testing
