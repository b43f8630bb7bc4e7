// redlight: the game's executable. Headless, it runs the same loop and scenes with no window,
// as fast as it can, driven by an input script or the autoplay player, writing a trace.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "app/headless.hpp"

int main(int argc, char** argv) {
  CLI::App app{"redlight: run across the field while the watcher rests"};
  rl::HeadlessOptions opt;
  app.add_flag("--headless", opt.headless, "Run without a window");
  app.add_option("--scene", opt.scene, "Start in this scene instead of the first of the build");
  app.add_option("--seconds", opt.seconds, "Seconds of game time to run")
      ->check(CLI::PositiveNumber);
  app.add_option("--dt", opt.dt, "Seconds of game time per frame")->check(CLI::Range(1e-4, 1.0));
  app.add_option("--seed", opt.seed, "Seed of the random generator");
  app.add_option("--trace", opt.trace, "Write the trace to FILE (- for standard output)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);  // prints the reason and the usage
    return 2;
  }
  return rl::run_headless(opt);
}
