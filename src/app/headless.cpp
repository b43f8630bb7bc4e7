#include "app/headless.hpp"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>

#include "app/setup/pose_trace.hpp"
#include "app/setup/setup.hpp"
#include "platform/camera/camera_placement.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_script.hpp"
#include "platform/network/network_reachability.hpp"
#include "platform/ui/ui_service.hpp"

namespace rl {

int run_headless(const HeadlessOptions& options) {
  EngineConfig config;
  config.seed = options.seed;
  Engine engine(config);
  engine.log().add_sink([](LogLevel level, std::string_view message) {
    std::fprintf(stderr, "[%s] %.*s\n", to_string(level), static_cast<int>(message.size()),
                 message.data());
  });
  if (!options.trace.empty() && !engine.trace().open(options.trace)) {
    std::cerr << "redlight: cannot write the trace to " << options.trace << "\n";
    return 1;
  }
  install_game(engine);
  if (options.trace_camera) engine.system<CameraPlacement>()->set_trace_camera(true);
  if (options.trace_poses) engine.add_system<PoseTrace>(PoseTrace::game_kinds());
  std::optional<InputScriptDriver> script;
  try {
    engine.load_scene_list("scenes/scenes.json");
    // A faulty input script is refused before anything runs.
    if (!options.input.empty())
      script.emplace(engine, load_input_script(options.input, engine.scene_list()));
    engine.load_scene_now(options.scene.empty() ? engine.scene_list().front() : options.scene);
  } catch (const LoadError& e) {
    std::cerr << "redlight: " << e.what() << "\n";
    return 1;
  }
  if (script) {
    script->on_click = [&engine](std::string_view button) {
      engine.system<UiService>()->click(button);
    };
    script->on_network = [&engine](std::string_view name) {
      Reachability r;
      if (parse_reachability(name, r)) engine.system<NetworkReachability>()->set(r);
    };
  }
  const float dt = static_cast<float>(options.dt);
  const auto frames = static_cast<long long>(options.seconds / options.dt + 0.5);
  for (long long i = 0; i < frames; ++i) {
    if (script) script->before_frame(dt);
    engine.frame(dt);
  }
  return 0;
}

}  // namespace rl
