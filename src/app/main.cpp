// redlight: the game's executable. Headless, it runs the same loop and scenes with no window,
// as fast as it can, driven by an input script or the autoplay player, writing a trace.

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/headless.hpp"
#include "app/input_recording.hpp"
#include "app/run_link.hpp"
#include "app/timeline/timeline_command.hpp"
#include "app/windowed/settings.hpp"
#include "app/windowed/windowed.hpp"
#include "platform/assets.hpp"
#include "platform/file_identity.hpp"
#include "platform/load_error.hpp"

namespace {

namespace fs = std::filesystem;

// A flag's number, refused unless finite and in [lo, hi] (NaN passes every comparison check, and
// a value beyond what the run can count would overflow its frame count).
CLI::Validator number_in(double lo, double hi, const std::string& what, bool above_lo = false) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        double v = 0.0;
        const char* end = text.data() + text.size();
        const auto r = std::from_chars(text.data(), end, v);
        const bool ok = r.ec == std::errc() && r.ptr == end && std::isfinite(v) &&
                        (above_lo ? v > lo : v >= lo) && v <= hi;
        return ok ? std::string() : "expected " + what;
      },
      what);
}

// Whole numbers 0..2^64-1, written as digits only ("-1" must not wrap around).
CLI::Validator whole_number() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::uint64_t v = 0;
        const char* end = text.data() + text.size();
        const auto r = std::from_chars(text.data(), end, v);
        return r.ec == std::errc() && r.ptr == end && !text.empty() && text[0] != '+'
                   ? std::string()
                   : "expected a whole number from 0 to 18446744073709551615";
      },
      "N");
}

// An output that is one of the run's inputs would be emptied before it is read, and one that is
// another output or a file of the assets would be overwritten: refused before anything is
// opened, the files compared by device and inode (any spelling, links and hard links included).
// The second value is what the message calls the output.
bool outputs_clash(const std::vector<std::pair<std::string, std::string>>& outputs,
                   const std::vector<std::pair<std::string, std::string>>& inputs,
                   const fs::path& assets) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const auto& [flag, file] = outputs[i];
    for (const auto& [in_flag, in_file] : inputs) {
      if (!in_file.empty() && rl::same_file(file, in_file)) {
        std::cerr << "redlight: " << flag << " " << rl::printable(file) << " is the " << in_flag
                  << " of the run; choose another file\n";
        return true;
      }
    }
    if (rl::lies_in_folder(file, assets)) {
      std::cerr << "redlight: " << flag << " " << rl::printable(file)
                << " lies in the assets folder " << rl::printable(assets.string())
                << "; choose a file outside it\n";
      return true;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (rl::same_file(file, outputs[j].second)) {
        std::cerr << "redlight: " << flag << " and " << outputs[j].first << " name the same file "
                  << rl::printable(file) << "\n";
        return true;
      }
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"redlight: run across the field while the watcher rests"};
  rl::HeadlessOptions opt;
  app.add_flag("--headless", opt.headless,
               "Run without a window (the default when there is no display)");
  auto* scene =
      app.add_option("--scene", opt.scene, "Start in this scene instead of the first of the build");
  auto* seconds =
      app.add_option("--seconds", opt.seconds,
                     "Seconds of game time to run (default 60 headless; --autoplay runs to "
                     "the end of the game and a window until closed unless given)")
          ->check(number_in(0.0, 1e6, "a number of seconds above 0 and at most 1000000", true));
  auto* dt = app.add_option("--dt", opt.dt,
                            "Seconds of game time per frame (default 1/60 headless; in a window "
                            "the display's frame time unless given)")
                 ->check(number_in(1e-4, 1.0, "a number of seconds from 0.0001 to 1"));
  std::string seed_text;
  auto* seed = app.add_option("--seed", seed_text, "Seed of the random generator (default 1)")
                   ->check(whole_number());
  auto* trace =
      app.add_option("--trace", opt.trace, "Write the trace to FILE (- for standard output)");
  app.add_flag("--trace-camera", opt.trace_camera, "Add the camera pose to the trace every 0.1 s")
      ->needs(trace);
  app.add_flag("--trace-poses", opt.trace_poses,
               "Add the player's, the agents' and the robot's poses every 0.1 s to the trace")
      ->needs(trace);
  auto* input =
      app.add_option("--input", opt.input,
                     "Play the input script FILE instead of the keyboard, controller or touch")
          ->check(CLI::ExistingFile);
  auto* autoplay =
      app.add_flag("--autoplay", opt.autoplay, "Let the autoplay player play the whole game")
          ->excludes(input);
  auto* ads = app.add_option("--ads", opt.ads,
                             "How video adverts end: finish (default), skip, fail or unsupported")
                  ->check(CLI::IsMember({"finish", "skip", "fail", "unsupported"}));
  auto* ad_seconds =
      app.add_option("--ad-seconds", opt.ad_seconds, "Seconds a video advert lasts (default 5)")
          ->check(number_in(0.0, rl::kMaxAdSeconds, "a number of seconds from 0 to 1000000"));
  auto* offline = app.add_flag("--offline", opt.offline, "Start with no network reachable");
  auto* record = app.add_option("--record-input", opt.record_input,
                                "Write what the player does and every frame's delta to FILE")
                     ->excludes(autoplay);
  // A replay runs as it was recorded: its own seed, scene, deltas, input and advert settings.
  auto* replay = app.add_option("--replay", opt.replay,
                                "Play a recording made with --record-input, or a run's link, "
                                "back (headless)")
                     ->check(CLI::Validator(
                         [](std::string& v) {
                           return rl::is_run_link(v) ? std::string() : CLI::ExistingFile(v);
                         },
                         "FILE|LINK"))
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
  app.add_flag("--replay-anyway", opt.replay_anyway,
               "Replay a recording made with other game files all the same (it will diverge)")
      ->needs(replay);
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
  // A recording or a run's link turned into a link to the game's page, printed.
  std::string share, page = rl::default_share_page();
  auto* share_flag = app.add_option("--share", share,
                                    "Print the link to the page that plays the run recorded in "
                                    "FILE (or given as a link)")
                         ->check(CLI::Validator(
                             [](std::string& v) {
                               return rl::is_run_link(v) ? std::string() : CLI::ExistingFile(v);
                             },
                             "FILE|LINK"));
  app.add_option("--page", page,
                 "With --share: the page's address (default $REDLIGHT_PAGE, or the address "
                 "make serve-web serves: http://localhost:8080/)")
      ->needs(share_flag);
  // The windowed front end (the default when a display exists).
  rl::WindowedOptions win;
  bool windowed = false;
  std::string size;
  std::vector<std::string> shots;
  auto* windowed_flag =
      app.add_flag("--windowed", windowed, "Open a window (the default when a display exists)");
  auto* size_flag =
      app.add_option("--size", size, "Window size in points, WxH (default 1280x720)")
          ->check([](const std::string& v) {
            int w = 0, h = 0;
            char end = 0;
            return std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &end) == 2 && w >= 160 && h >= 120 &&
                           w <= 16384 && h <= 16384
                       ? std::string()
                       : std::string("expected WxH of at least 160x120, e.g. 1280x720");
          });
  auto* fullscreen_flag = app.add_flag("--fullscreen", win.fullscreen,
                                       "Start in fullscreen (F11 or Alt+Enter toggles)");
  auto* shot_flag =
      app.add_option(
             "--screenshot", shots,
             "Save the frame at scene time T (or SCENE@T) as FILE.png and go on; repeatable")
          ->expected(2)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
          ->type_name("T FILE");
  auto* frames_flag =
      app.add_option("--frames", win.frames, "Quit after N rendered frames")
          ->check(CLI::Range(1, 1000000000).description("a whole number from 1 to 1000000000"));
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);  // prints the reason and the usage
    return 2;
  }
  if (!share.empty()) {
    for (const CLI::Option* o : app.get_options()) {
      if (o->count() > 0 && o != share_flag && o->get_name() != "--page") {
        std::cerr << "redlight: --share prints a link and plays nothing: " << o->get_name()
                  << " does nothing with it\n";
        return 2;
      }
    }
    return rl::print_share_link(share, page);
  }
  if (!seed_text.empty())
    std::from_chars(seed_text.data(), seed_text.data() + seed_text.size(), opt.seed);
  opt.seconds_given = app.count("--seconds") > 0;

  // Headless (asked for, a replay, or no display): the window's flags would do nothing.
  // A replay plays headless unless --windowed asks to watch it.
  const bool headless = opt.headless || (!opt.replay.empty() && !windowed) ||
                        !timeline.file.empty() || (!windowed && !rl::display_available());
  if (headless) {
    const char* why = "without a display (set SDL_VIDEODRIVER=offscreen for one)";
    if (opt.headless)
      why = "with --headless";
    else if (!opt.replay.empty())
      why = "with --replay (a replay plays headless unless --windowed is given)";
    else if (!timeline.file.empty())
      why = "with --timeline (it draws headless)";
    for (CLI::Option* o : {windowed_flag, size_flag, fullscreen_flag, shot_flag, frames_flag}) {
      if (o->count() > 0) {
        std::cerr << "redlight: " << o->get_name() << " does nothing " << why << "\n";
        return 2;
      }
    }
  }

  if (!size.empty()) std::sscanf(size.c_str(), "%dx%d", &win.width, &win.height);
  for (std::size_t i = 0; i + 1 < shots.size(); i += 2) {
    rl::ScreenshotRequest shot;
    if (!rl::parse_screenshot_time(shots[i], shot)) {
      std::cerr << "--screenshot: \"" << rl::printable(shots[i])
                << "\" is not a time T or SCENE@T\n";
      return 2;
    }
    shot.file = shots[i + 1];
    win.screenshots.push_back(shot);
  }

  std::vector<std::pair<std::string, std::string>> outputs, inputs;
  if (!opt.trace.empty() && opt.trace != "-") outputs.push_back({"--trace", opt.trace});
  if (!opt.record_input.empty()) outputs.push_back({"--record-input", opt.record_input});
  if (!timeline.file.empty()) outputs.push_back({"--timeline", timeline.file});
  for (const rl::ScreenshotRequest& s : win.screenshots)
    outputs.push_back({"--screenshot", s.file});
  inputs.push_back({"input script (--input)", opt.input});
  if (!rl::is_run_link(opt.replay))
    inputs.push_back({"recording it replays (--replay)", opt.replay});
  inputs.push_back({"trace it draws (--from-trace)", timeline.from_trace});
  if (!headless) inputs.push_back({"settings file", rl::Settings::default_path().string()});
  if (outputs_clash(outputs, inputs, rl::default_assets_root())) return 2;

  if (!timeline.file.empty()) return rl::timeline::run_timeline(opt, timeline);
  if (!headless) {
    // Captures and frame counts want the same frames on every run: fixed steps of --dt.
    win.fixed_step = app.count("--dt") > 0 || !win.screenshots.empty() || win.frames > 0;
    win.share_page = rl::default_share_page();
    return rl::run_windowed(opt, win);
  }
  return rl::run_headless(opt);
}
