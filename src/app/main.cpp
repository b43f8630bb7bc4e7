// redlight: the game's executable. Headless, it runs the same loop and scenes with no window,
// as fast as it can, driven by an input script or the autoplay player, writing a trace.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "app/command_line.hpp"
#include "app/run_link.hpp"
#include "app/timeline/timeline_command.hpp"
#include "app/windowed/settings.hpp"
#include "app/windowed/windowed.hpp"
#include "platform/signals.hpp"

namespace {

int run(int argc, char** argv) {
  rl::CommandLine line;
  const rl::CommandLineOutcome outcome = rl::parse_command_line(
      argc, argv, rl::CommandLineBuild::desktop,
      {.display = rl::display_available(), .settings_file = rl::Settings::default_path().string()},
      line);
  if (!outcome.run) {
    (outcome.exit_code == 0 ? std::cout : std::cerr) << outcome.message << "\n";
    return outcome.exit_code;
  }
  if (!line.share.empty()) return rl::print_share_link(line.share, line.page);
  if (!line.timeline.empty())
    return rl::timeline::run_timeline(line.game, {line.timeline, line.from_trace});
  if (line.headless) return rl::run_headless(line.game);
  rl::WindowedOptions win;
  win.width = line.width;
  win.height = line.height;
  win.fullscreen = line.fullscreen;
  win.frames = line.frames;
  for (const rl::CommandLine::Shot& s : line.screenshots)
    win.screenshots.push_back({s.scene, s.t, s.file});
  // Captures and frame counts want the same frames on every run: fixed steps of --dt.
  win.fixed_step = line.dt_given || !win.screenshots.empty() || win.frames > 0;
  win.share_page = rl::default_share_page();
  return rl::run_windowed(line.game, win);
}

}  // namespace

namespace {

// What the run printed on standard output (autoplay's lines and summary, a trace to "-") must
// have reached it: a full disk or a closed stream behind it is a failure, not a success.
int checked_stdout(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  // The reason of a write that failed earlier is gone with its errno: one more line asks again
  // (it fails as they did, so nothing reaches the stream that was not meant to).
  std::clearerr(stdout);
  errno = 0;
  const bool failed = std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0;
  std::cerr << "redlight: cannot write to standard output: "
            << (failed && errno ? std::strerror(errno) : "a write failed") << "\n";
  return status == 0 ? 1 : status;
}

// Standard error carries the run's messages, and autoplay's lines when a trace takes standard
// output: a failed write there is a failure too (with nowhere left to say so but the exit code).
int checked_outputs(int status) {
  status = checked_stdout(status);
  const bool lost = std::fflush(stderr) != 0 || std::ferror(stderr) || !std::cerr;
  return lost && status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
  rl::install_process_guards();
  try {
    return checked_outputs(run(argc, argv));
  } catch (const std::bad_alloc&) {
    // The readers say which file was too large; this is what is left: no memory for the game.
    std::cerr << "redlight: out of memory\n";
    return 1;
  }
}
