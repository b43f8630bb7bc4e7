#pragma once
// The game's command line, one parser for every build: the desktop executable's flags and the
// browser page's URL parameters, which the page turns into the same flags (?dt=0.02 is
// --dt 0.02), pass the same checks and get the same messages. Numbers that are not finite, lie
// beyond what a run can use or would wrap are refused, ranges written as people write them
// ("from 0.0001 to 1", never a 309-digit bound); so are a flag that does nothing in the chosen
// mode, an input that cannot be read, and an output that is one of the run's inputs, another
// output or a file of the assets. A refusal starts no game: the caller prints the message (and
// the page shows it) and exits with code 2.

#include <string>
#include <vector>

#include "app/headless.hpp"

namespace rl {

// Which flags there are: the desktop's, or the browser page's (no window, file or timeline
// flags; the trace goes to the console; --fast).
enum class CommandLineBuild { desktop, browser };

struct CommandLine {
  HeadlessOptions game;
  bool headless = false;  // no window: asked for, a replay, a timeline or no display
  bool dt_given = false;  // --dt was on the command line
  // The window's (desktop).
  bool windowed = false;
  int width = 1280, height = 720;
  bool fullscreen = false;
  struct Shot {
    std::string scene;  // empty: any scene
    double t = 0.0;     // seconds of scene time
    std::string file;
  };
  std::vector<Shot> screenshots;
  long long frames = -1;  // quit after this many frames; < 0: when the window closes
  // The timeline's (desktop).
  std::string timeline, from_trace;
  // --share (desktop): print the link to `page` that plays the run in this recording or link.
  std::string share, page;
  // The page's: fixed steps, as many per animation frame as fit.
  bool fast = false;
};

// What to do after parsing: run the game, or print `message` and exit with `exit_code` (0 for
// --help, 2 for a refusal; the message is printable() and ends without a newline).
struct CommandLineOutcome {
  bool run = false;
  int exit_code = 0;
  std::string message;
};

// Where the run stands, for the checks that depend on it.
struct CommandLineContext {
  bool display = false;       // a window can be opened (desktop)
  std::string settings_file;  // the windowed run's settings file, an input an output must not be
};

CommandLineOutcome parse_command_line(int argc, const char* const* argv, CommandLineBuild build,
                                      const CommandLineContext& context, CommandLine& out);

// Parses "T" or "SCENE@T" (T seconds of scene time, 0 to 1000000); false on anything else.
bool parse_scene_time(const std::string& text, std::string& scene, double& t);

// A number as people write it in a range: whole numbers in digits ("1000000"), others in the
// shortest decimal that reads back ("0.0001").
std::string range_number(double v);

}  // namespace rl
