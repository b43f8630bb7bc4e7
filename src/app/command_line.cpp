/*
 * Turns argv into a CommandLine in stages, and most stages can end it with a message. CLI11 first
 * checks flags one at a time, through validators that return an empty text for a good value and
 * the complaint otherwise, and checks which flags need or exclude each other. The number texts are
 * then converted, and a browser build or a --share returns at that point. What is left for the
 * desktop comes last: window or headless, the screenshot list, and clashes between the files read
 * and written.
 */
#include "app/command_line.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/input_recording.hpp"
#include "app/run_link.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/assets.hpp"
#include "platform/file_identity.hpp"
#include "platform/load_error.hpp"
#include "platform/number_text.hpp"

namespace rl {

namespace {

constexpr int kRefused = 2;

// The whole of `text` as a decimal number; false for anything else (an empty text, "1e", " 1",
// "0x10"). strtod, as the browser's library has no from_chars for doubles.
bool whole_double(const std::string& text, double& v) {
  // strtod by itself skips leading white space and reads hexadecimal, so both are turned away
  // first. It also reads "inf" and "nan", which pass this function: the range is the caller's to
  // check.
  if (text.empty() || text.find_first_of("xX \t\n\v\f\r") != std::string::npos) return false;
  char* end = nullptr;
  v = std::strtod(text.c_str(), &end);
  // A number that stops early leaves `end` short of the text's end: "1e" is read as 1 and stops at
  // the "e". `v` has been written even then.
  return end == text.c_str() + text.size();
}

// The whole of `text` as digits only ("-1" and "+1" must not wrap or slip through).
bool whole_unsigned(const std::string& text, std::uint64_t& v) {
  const char* end = text.data() + text.size();
  // from_chars reports a number past 64 bits as an error instead of wrapping it, and takes no
  // minus sign for an unsigned type. Comparing its end pointer refuses "12a", where only the "12"
  // was read.
  const auto r = std::from_chars(text.data(), end, v);
  return !text.empty() && text[0] != '+' && r.ec == std::errc() && r.ptr == end;
}

// A flag's number of seconds, refused unless finite and in [lo, hi] (or (lo, hi]): NaN passes
// every comparison check, and a value beyond what the run can count would overflow its frame
// count.
CLI::Validator seconds_in(double lo, double hi, bool above_lo = false) {
  // The phrase is built once and copied into the validator, which outlives this call. For
  // --seconds it reads "a number of seconds above 0 and at most 1000000".
  const std::string what = "a number of seconds " +
                           (above_lo ? "above " + range_number(lo) + " and at most "
                                     : "from " + range_number(lo) + " to ") +
                           range_number(hi);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        double v = 0.0;
        const bool ok =
            whole_double(text, v) && std::isfinite(v) && (above_lo ? v > lo : v >= lo) && v <= hi;
        return ok ? std::string() : "expected " + what;
      },
      "S");
}

// A whole number in [lo, hi], written as digits only.
CLI::Validator whole_in(std::uint64_t lo, std::uint64_t hi) {
  const std::string what =
      "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        std::uint64_t v = 0;
        return whole_unsigned(text, v) && v >= lo && v <= hi ? std::string() : "expected " + what;
      },
      "N");
}

// A file the run reads: it must open, or the message says why (a missing file, a loop of links,
// no permission). Its contents are the reader's to check.
std::string readable(const std::string& file) {
  // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer yet. The descriptor
  // is closed at once, as only the opening is tested.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "cannot read " + file + ": " + std::strerror(errno);
  ::close(fd);
  return {};
}

CLI::Validator readable_file() {
  return CLI::Validator([](std::string& file) { return readable(file); }, "FILE");
}

// The run's link or else a readable recording file.
CLI::Validator link_or_file(bool files) {
  return CLI::Validator(
      [files](std::string& v) {
        // The link test comes first, so a link is never looked up as a file name. With `files`
        // false, as in the browser build, anything else is refused.
        if (is_run_link(v)) return std::string();
        return files ? readable(v) : std::string("expected a run's link (#run=...)");
      },
      files ? "FILE|LINK" : "LINK");
}

CLI::Validator window_size() {
  return CLI::Validator(
      [](std::string& v) {
        int w = 0, h = 0;
        char end = 0;
        // The "%c" catches leftovers: "1280x720" fills two fields and passes, while "1280x720p"
        // fills three and "1280" only one, so both are refused.
        return std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &end) == 2 && w >= 160 && h >= 120 &&
                       w <= 16384 && h <= 16384
                   ? std::string()
                   : std::string("expected WxH from 160x120 to 16384x16384, e.g. 1280x720");
      },
      "WxH");
}

CommandLineOutcome refuse(std::string message) {
  return {false, kRefused, printable(message)};
}

// An output that is one of the run's inputs would be emptied before it is read, and one that is
// another output or a file of the assets would be overwritten: refused before anything is
// opened, the files compared by device and inode (any spelling, links and hard links included).
// Pairs of what the message calls the file and the file.
std::string outputs_clash(const std::vector<std::pair<std::string, std::string>>& outputs,
                          const std::vector<std::pair<std::string, std::string>>& inputs,
                          const std::filesystem::path& assets) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const auto& [flag, file] = outputs[i];
    // An input whose flag was not given has an empty name and is skipped.
    for (const auto& [in_flag, in_file] : inputs)
      if (!in_file.empty() && same_file(file, in_file))
        return flag + " " + file + " is the " + in_flag + " of the run; choose another file";
    if (lies_in_folder(file, assets))
      return flag + " " + file + " lies in the assets folder " + assets.string() +
             "; choose a file outside it";
    // Only the outputs before this one are compared, so each pair is tested once and an entry
    // never meets itself. Two screenshots saved to one file are caught here too.
    for (std::size_t j = 0; j < i; ++j)
      if (same_file(file, outputs[j].second))
        return flag + " and " + outputs[j].first + " name the same file " + file;
  }
  return {};
}

}  // namespace

std::string range_number(double v) {
  // Below 1e15 a whole number fits a long long, so the cast is exact. Infinity equals its own
  // floor but fails the size test, and ends up at number_text() below, as NaN does.
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  // Fixed notation with the fewest decimals that read back as `v` ("0.0001", not "1e-04").
  if (std::fabs(v) >= 1e-6 && std::fabs(v) < 1e15) {
    char buf[64];
    // For 0.0001 this tries "0.0", "0.00" and "0.000" before "0.0001" reads back equal. A double
    // needs at most 17 significant digits, and from 1e-6 up at most 5 zeros stand between the
    // point and the first of them, so 23 decimals are enough.
    for (int decimals = 1; decimals <= 17 + 6; ++decimals) {
      std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
      if (std::strtod(buf, nullptr) == v) return buf;
    }
  }
  char buf[kNumberTextMax];
  return std::string(buf, number_text(buf, v));
}

bool parse_scene_time(const std::string& text, std::string& scene, double& t) {
  std::string number = text;
  std::string name;
  if (const auto at = text.rfind('@'); at != std::string::npos) {
    name = text.substr(0, at);
    number = text.substr(at + 1);
    if (name.empty()) return false;
  }
  double v = 0.0;
  // `!(v >= 0.0)` is true for NaN as well, which `v < 0.0` would let through; the upper bound
  // refuses infinity. The outputs are written only after this, so a refusal leaves them as they
  // were.
  if (!whole_double(number, v) || !(v >= 0.0) || v > 1e6) return false;
  scene = name;
  t = v;
  return true;
}

CommandLineOutcome parse_command_line(int argc, const char* const* argv, CommandLineBuild build,
                                      const CommandLineContext& context, CommandLine& out) {
  const bool desktop = build == CommandLineBuild::desktop;
  CLI::App app{desktop ? "redlight: run across the field while the watcher rests"
                       : "redlight in a browser"};
  HeadlessOptions& opt = out.game;
  // Numbers are taken as text so that the validators see what was typed, and are converted after
  // the parse. A text still empty by then means its flag was not given.
  std::string seconds_text, dt_text, seed_text, ad_seconds_text, frames_text, size;
  std::vector<std::string> shots;

  CLI::Option* seconds = nullptr;
  CLI::Option* input = nullptr;
  CLI::Option* record = nullptr;
  if (desktop)
    app.add_flag("--headless", opt.headless,
                 "Run without a window (the default when there is no display)");
  auto* scene =
      app.add_option("--scene", opt.scene, "Start in this scene instead of the first of the build");
  if (desktop)
    seconds = app.add_option("--seconds", seconds_text,
                             "Seconds of game time to run (default 60 headless; --autoplay runs "
                             "to the end of the game and a window until closed unless given)")
                  ->check(seconds_in(0.0, 1e6, true));
  auto* dt = app.add_option("--dt", dt_text,
                            "Seconds of game time per frame (default 1/60 headless; in a window "
                            "the display's frame time unless given)")
                 ->check(seconds_in(1e-4, 1.0));
  auto* seed = app.add_option("--seed", seed_text, "Seed of the random generator (default 1)")
                   ->check(whole_in(0, UINT64_MAX));
  auto* trace = app.add_option("--trace", opt.trace,
                               desktop ? "Write the trace to FILE (- for standard output)"
                                       : "Write the trace to the console (-)");
  if (!desktop)
    trace->check(CLI::Validator(
        [](std::string& v) { return v == "-" ? std::string() : "expected - (the console)"; }, "-"));
  if (desktop)
    app.add_flag("--trace-camera", opt.trace_camera, "Add the camera pose to the trace every 0.1 s")
        ->needs(trace);
  app.add_flag("--trace-poses", opt.trace_poses,
               "Add the player's, the agents' and the robot's poses every 0.1 s to the trace")
      ->needs(trace);
  if (desktop)
    input = app.add_option("--input", opt.input,
                           "Play the input script FILE instead of the keyboard, controller or "
                           "touch")
                ->check(readable_file());
  auto* autoplay =
      app.add_flag("--autoplay", opt.autoplay, "Let the autoplay player play the whole game");
  if (input) autoplay->excludes(input);
  auto* ads = app.add_option("--ads", opt.ads,
                             "How video adverts end: finish (default), skip, fail or unsupported")
                  ->check(CLI::Validator(
                      [](std::string& v) {
                        // The parsed value is dropped: this only tests the text, which is what
                        // opt.ads keeps.
                        AdBehaviour b;
                        return parse_ad_behaviour(v, b)
                                   ? std::string()
                                   : std::string("expected finish, skip, fail or unsupported");
                      },
                      "MODE"));
  auto* ad_seconds =
      app.add_option("--ad-seconds", ad_seconds_text, "Seconds a video advert lasts (default 5)")
          ->check(seconds_in(0.0, kMaxAdSeconds));
  auto* offline = app.add_flag("--offline", opt.offline, "Start with no network reachable");
  if (desktop)
    record = app.add_option("--record-input", opt.record_input,
                            "Write what the player does and every frame's delta to FILE")
                 ->excludes(autoplay);
  // A replay runs as it was recorded: its own seed, scene, deltas, input and advert settings.
  auto* replay =
      app.add_option("--replay", opt.replay,
                     desktop ? "Play a recording made with --record-input, or a run's link, back "
                               "(headless)"
                             : "Play a run's link back")
          ->check(link_or_file(desktop));
  // CLI11 makes an exclusion hold both ways, so the order of the flags on the command line does
  // not matter. --trace is not in the list: a replay can still be traced.
  for (CLI::Option* o :
       {input, autoplay, record, scene, seconds, dt, seed, ads, ad_seconds, offline})
    if (o) replay->excludes(o);
  app.add_flag("--replay-anyway", opt.replay_anyway,
               "Replay a recording made with other game files all the same (it will diverge)")
      ->needs(replay);

  // Level timelines: the plan of --scene, with the run of --input, --autoplay, --replay or a trace.
  CLI::Option *timeline_file = nullptr, *windowed_flag = nullptr, *size_flag = nullptr,
              *fullscreen_flag = nullptr, *shot_flag = nullptr, *frames_flag = nullptr,
              *share_flag = nullptr, *page_flag = nullptr;
  if (desktop) {
    timeline_file = app.add_option("--timeline", out.timeline,
                                   "Draw the level's timeline to FILE.svg or FILE.png (headless), "
                                   "with the run when one plays");
    app.add_option("--from-trace", out.from_trace,
                   "Draw the run of a saved trace (--trace output) on the timeline")
        ->check(readable_file())
        ->needs(timeline_file)
        ->excludes(input)
        ->excludes(autoplay)
        ->excludes(replay);
    windowed_flag = app.add_flag("--windowed", out.windowed,
                                 "Open a window (the default when a display exists)");
    size_flag = app.add_option("--size", size, "Window size in points, WxH (default 1280x720)")
                    ->check(window_size());
    fullscreen_flag = app.add_flag("--fullscreen", out.fullscreen,
                                   "Start in fullscreen (F11 or Alt+Enter toggles)");
    // Each use takes two words and TakeAll keeps those of every use, so `shots` becomes one flat
    // list: T, FILE, T, FILE.
    shot_flag =
        app.add_option(
               "--screenshot", shots,
               "Save the frame at scene time T (or SCENE@T) as FILE.png and go on; repeatable")
            ->expected(2)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->type_name("T FILE");
    frames_flag = app.add_option("--frames", frames_text, "Quit after N rendered frames")
                      ->check(whole_in(1, 1000000000));
    // A recording or a run's link turned into a link to the game's page, printed.
    out.page = default_share_page();
    share_flag = app.add_option("--share", out.share,
                                "Print the link to the page that plays the run recorded in FILE "
                                "(or given as a link)")
                     ->check(link_or_file(true));
    page_flag = app.add_option("--page", out.page,
                               "With --share: the page's address (default $REDLIGHT_PAGE, or the "
                               "address make serve-web serves: http://localhost:8080/)")
                    ->needs(share_flag);
  } else {
    app.add_flag("--fast", out.fast, "Fixed steps of --dt, as many per animation frame as fit");
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError in CLI11, so its handler has to come first; otherwise
    // --help would count as a refusal and exit with 2.
    return {false, 0, app.help()};
  } catch (const CLI::ParseError& e) {
    if (desktop)
      return {false, kRefused,
              printable(std::string("redlight: ") + e.what()) +
                  "\nRun with --help for more information."};
    // The page names the flags as its parameters (?dt for --dt) when it shows the message.
    return refuse(std::string("redlight: ") + e.what());
  }

  // The numbers, checked above.
  double v = 0.0;
  // A flag left out leaves its text empty, which whole_double() refuses, so the option keeps the
  // value it had. Ranges are not tested again, as the validators did so during the parse.
  if (whole_double(seconds_text, v)) opt.seconds = v;
  if (whole_double(dt_text, v)) opt.dt = v;
  if (whole_double(ad_seconds_text, v)) opt.ad_seconds = v;
  std::uint64_t n = 0;
  if (whole_unsigned(seed_text, n)) opt.seed = n;
  if (whole_unsigned(frames_text, n)) out.frames = static_cast<long long>(n);
  opt.seconds_given = seconds && seconds->count() > 0;
  out.dt_given = dt->count() > 0;
  // The browser build must stop here: the code below uses the pointers of the window's flags
  // without a null test, and they are set for the desktop only.
  if (!desktop) {
    out.headless = false;
    return {true, 0, {}};
  }
  if (!out.share.empty()) {
    // Going over the options the parser knows means that a flag added later is refused with
    // --share too, with no change here. "--share run.txt --seed 3" is refused naming --seed.
    for (const CLI::Option* o : app.get_options())
      if (o->count() > 0 && o != share_flag && o != page_flag)
        return refuse("redlight: --share prints a link and plays nothing: " + o->get_name() +
                      " does nothing with it");
    return {true, 0, {}};
  }

  // Headless (asked for, a replay unless --windowed asks to watch it, a timeline, or no
  // display): the window's flags would do nothing.
  out.headless = opt.headless || (!opt.replay.empty() && !out.windowed) || !out.timeline.empty() ||
                 (!out.windowed && !context.display);
  // --windowed keeps a replay or a missing display from leading here, but not --headless or
  // --timeline; with those, --windowed is itself refused below. The reasons are tried in the order
  // of the conditions above, which leaves the missing display as the last.
  if (out.headless) {
    std::string why = "without a display (set SDL_VIDEODRIVER=offscreen for one)";
    if (opt.headless)
      why = "with --headless";
    else if (!opt.replay.empty())
      why = "with --replay (a replay plays headless unless --windowed is given)";
    else if (!out.timeline.empty())
      why = "with --timeline (it draws headless)";
    for (CLI::Option* o : {windowed_flag, size_flag, fullscreen_flag, shot_flag, frames_flag})
      if (o->count() > 0) return refuse("redlight: " + o->get_name() + " does nothing " + why);
  }
  if (!size.empty()) std::sscanf(size.c_str(), "%dx%d", &out.width, &out.height);
  for (std::size_t i = 0; i + 1 < shots.size(); i += 2) {
    CommandLine::Shot shot;
    if (!parse_scene_time(shots[i], shot.scene, shot.t))
      return refuse("redlight: --screenshot: \"" + shots[i] +
                    "\" is not a time T or SCENE@T (T seconds from 0 to 1000000)");
    shot.file = shots[i + 1];
    out.screenshots.push_back(shot);
  }

  std::vector<std::pair<std::string, std::string>> outputs, inputs;
  if (!opt.trace.empty() && opt.trace != "-") outputs.push_back({"--trace", opt.trace});
  if (!opt.record_input.empty()) outputs.push_back({"--record-input", opt.record_input});
  if (!out.timeline.empty()) outputs.push_back({"--timeline", out.timeline});
  for (const CommandLine::Shot& s : out.screenshots) outputs.push_back({"--screenshot", s.file});
  inputs.push_back({"input script (--input)", opt.input});
  // A link carries the run in its own text, so there is no file that an output could overwrite.
  if (!is_run_link(opt.replay)) inputs.push_back({"recording it replays (--replay)", opt.replay});
  inputs.push_back({"trace it draws (--from-trace)", out.from_trace});
  // The settings file counts as an input for a windowed run only.
  if (!out.headless) inputs.push_back({"settings file", context.settings_file});
  if (const std::string clash = outputs_clash(outputs, inputs, default_assets_root());
      !clash.empty())
    return refuse("redlight: " + clash);
  return {true, 0, {}};
}

}  // namespace rl
