#include "app/headless.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>

#include "app/autoplay.hpp"
#include "app/setup/pose_trace.hpp"
#include "app/setup/setup.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/camera/camera_placement.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_script.hpp"
#include "platform/network/network_reachability.hpp"
#include "platform/ui/ui_service.hpp"

namespace rl {

void configure_services(Engine& engine, const HeadlessOptions& options) {
  if (AdvertService* ads = engine.system<AdvertService>()) {
    AdvertSettings settings = ads->settings();
    parse_ad_behaviour(options.ads, settings.behaviour);
    settings.video_seconds = static_cast<float>(options.ad_seconds);
    ads->configure(settings);
  }
  if (options.offline)
    if (NetworkReachability* network = engine.system<NetworkReachability>())
      network->set(Reachability::none);
}

namespace {

// The whole game played by the autoplay player, until it is done (or --seconds, if given).
int run_autoplay(Engine& engine, const HeadlessOptions& options) {
  // Its lines go to standard error when the trace takes standard output.
  Autoplay autoplay(engine, options.trace == "-" ? stderr : stdout);
  const auto wall_start = std::chrono::steady_clock::now();
  const float dt = static_cast<float>(options.dt);
  const double limit = options.seconds_given ? options.seconds : 1800.0;
  const auto frames = static_cast<long long>(limit / options.dt + 0.5);
  for (long long i = 0; i < frames && !autoplay.finished(); ++i) {
    autoplay.before_frame();
    engine.frame(dt);
    autoplay.after_frame();
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  autoplay.print_summary(wall, usage.ru_maxrss);
  return autoplay.succeeded() ? 0 : 1;
}

}  // namespace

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
  configure_services(engine, options);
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
  if (options.autoplay) return run_autoplay(engine, options);
  const float dt = static_cast<float>(options.dt);
  const auto frames = static_cast<long long>(options.seconds / options.dt + 0.5);
  for (long long i = 0; i < frames; ++i) {
    if (script) script->before_frame(dt);
    engine.frame(dt);
  }
  return 0;
}

}  // namespace rl
