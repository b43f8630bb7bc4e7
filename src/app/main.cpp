// redlight: the game's executable. Headless, it runs the same loop and scenes with no window,
// as fast as it can, driven by an input script or the autoplay player, writing a trace.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/headless.hpp"
#include "app/timeline/timeline_command.hpp"
#include "app/windowed/windowed.hpp"

int main(int argc, char** argv) {
  CLI::App app{"redlight: run across the field while the watcher rests"};
  rl::HeadlessOptions opt;
  app.add_flag("--headless", opt.headless, "Run without a window");
  auto* scene =
      app.add_option("--scene", opt.scene, "Start in this scene instead of the first of the build");
  auto* seconds = app.add_option("--seconds", opt.seconds, "Seconds of game time to run")
                      ->check(CLI::PositiveNumber);
  auto* dt = app.add_option("--dt", opt.dt, "Seconds of game time per frame")
                 ->check(CLI::Range(1e-4, 1.0));
  auto* seed = app.add_option("--seed", opt.seed, "Seed of the random generator");
  auto* trace =
      app.add_option("--trace", opt.trace, "Write the trace to FILE (- for standard output)");
  app.add_flag("--trace-camera", opt.trace_camera, "Add the camera pose to the trace every 0.1 s")
      ->needs(trace);
  app.add_flag("--trace-poses", opt.trace_poses,
               "Add the player's, the agents' and the robot's poses every 0.1 s to the trace")
      ->needs(trace);
  auto* input = app.add_option("--input", opt.input, "Play the input script FILE (headless)")
                    ->check(CLI::ExistingFile);
  auto* autoplay =
      app.add_flag("--autoplay", opt.autoplay, "Let the autoplay player play the whole game")
          ->excludes(input);
  auto* ads =
      app.add_option("--ads", opt.ads, "How video adverts end: finish, skip, fail or unsupported")
          ->check(CLI::IsMember({"finish", "skip", "fail", "unsupported"}));
  auto* ad_seconds =
      app.add_option("--ad-seconds", opt.ad_seconds, "Seconds a video advert lasts (default 5)")
          ->check(CLI::NonNegativeNumber);
  auto* offline = app.add_flag("--offline", opt.offline, "Start with no network reachable");
  auto* record = app.add_option("--record-input", opt.record_input,
                                "Write what the player does and every frame's delta to FILE")
                     ->excludes(autoplay);
  // A replay runs as it was recorded: its own seed, scene, deltas, input and advert settings.
  auto* replay = app.add_option("--replay", opt.replay,
                                "Play a recording made with --record-input back (headless)")
                     ->check(CLI::ExistingFile)
                     ->excludes(input)
                     ->excludes(autoplay)
                     ->excludes(record)
                     ->excludes(scene)
                     ->excludes(seconds)
                     ->excludes(dt)
                     ->excludes(seed)
                     ->excludes(ads)
                     ->excludes(ad_seconds)
                     ->excludes(offline);
  // Level timelines: the plan of --scene, with the run of --input, --autoplay, --replay or a trace.
  rl::timeline::TimelineOptions timeline;
  auto* timeline_file = app.add_option(
      "--timeline", timeline.file,
      "Draw the level's timeline to FILE.svg or FILE.png (headless), with the run when one plays");
  app.add_option("--from-trace", timeline.from_trace,
                 "Draw the run of a saved trace (--trace output) on the timeline")
      ->check(CLI::ExistingFile)
      ->needs(timeline_file)
      ->excludes(input)
      ->excludes(autoplay)
      ->excludes(replay);
  // The windowed front end (the default when a display exists).
  rl::WindowedOptions win;
  bool windowed = false;
  std::string size;
  std::vector<std::string> shots;
  app.add_flag("--windowed", windowed, "Open a window (the default when a display exists)");
  app.add_option("--size", size, "Window size in points, WxH (default 1280x720)")
      ->check([](const std::string& v) {
        int w = 0, h = 0;
        char end = 0;
        return std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &end) == 2 && w >= 160 && h >= 120 &&
                       w <= 16384 && h <= 16384
                   ? std::string()
                   : std::string("expected WxH of at least 160x120, e.g. 1280x720");
      });
  app.add_flag("--fullscreen", win.fullscreen, "Start in fullscreen (F11 or Alt+Enter toggles)");
  app.add_option("--screenshot", shots,
                 "Save the frame at scene time T (or SCENE@T) as FILE.png and go on; repeatable")
      ->expected(2)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("T FILE");
  app.add_option("--frames", win.frames, "Quit after N rendered frames")
      ->check(CLI::PositiveNumber);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);  // prints the reason and the usage
    return 2;
  }
  opt.seconds_given = app.count("--seconds") > 0;
  if (!size.empty()) std::sscanf(size.c_str(), "%dx%d", &win.width, &win.height);
  for (std::size_t i = 0; i + 1 < shots.size(); i += 2) {
    rl::ScreenshotRequest shot;
    if (!rl::parse_screenshot_time(shots[i], shot)) {
      std::cerr << "--screenshot: \"" << shots[i] << "\" is not a time T or SCENE@T\n";
      return 2;
    }
    shot.file = shots[i + 1];
    win.screenshots.push_back(shot);
  }
  if (!timeline.file.empty()) return rl::timeline::run_timeline(opt, timeline);
  // Replays play headless; the autoplay player plays in a window when there is one.
  if (!opt.headless && opt.replay.empty() && (windowed || rl::display_available())) {
    // Captures and frame counts want the same frames on every run: fixed steps of --dt.
    win.fixed_step = app.count("--dt") > 0 || !win.screenshots.empty() || win.frames > 0;
    return rl::run_windowed(opt, win);
  }
  return rl::run_headless(opt);
}
