// redlight in a browser. The page turns its URL parameters into this command line (index.html
// lists them); the browser's animation frames drive the windowed front end's frames. The game,
// the engine and the renderer are the desktop's; only this start and the loop differ.

#include <emscripten.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/headless.hpp"
#include "app/stored_text.hpp"
#include "app/windowed/frame_cost_log.hpp"
#include "app/windowed/windowed.hpp"

namespace {

// The page's side (index.html): what it shows around the canvas.
EM_JS(void, page_failed, (const char* message), { Module.redlightFailed(UTF8ToString(message)); });
EM_JS(void, page_state, (const char* json),
      { Module.redlightState(JSON.parse(UTF8ToString(json))); });
EM_JS(void, page_reports,
      (double reports, double report_ms, double events, double input, double engine, double after),
      {
        Module.redlightReports(reports, report_ms, [ events, input, engine, after ]);
      });
EM_JS(void, page_costs, (const char* json),
      { Module.redlightCosts(JSON.parse(UTF8ToString(json))); });
EM_JS(void, page_finished, (int status), { Module.redlightFinished(status); });
EM_JS(void, page_texts, (const char* json),
      { Module.redlightTexts(JSON.parse(UTF8ToString(json))); });
EM_JS(void, page_vibrate, (int ms), { Module.redlightVibrate(ms); });
// What the page holds when the game starts: its holds (bits: hidden 1, upright 2, context lost
// 4), whether the browser is online, whether the device can vibrate.
EM_JS(int, page_holds, (), { return Module.redlightStart().holds; });
EM_JS(int, page_online, (), { return Module.redlightStart().online ? 1 : 0; });
EM_JS(int, page_can_vibrate, (), { return Module.redlightStart().vibrate ? 1 : 0; });
EM_JS(void, page_share, (const char* fragment), { Module.redlightShare(UTF8ToString(fragment)); });
EM_JS(void, page_replay_left, (), { Module.redlightReplayLeft(); });

constexpr int kContextLost = 4;

struct BrowserRun {
  std::unique_ptr<rl::WindowedGame> game;
  bool fast = false;  // fixed steps, as many per animation frame as fit, the last one drawn
  // What the page was last told: the places to tap, the scene and the pause.
  std::vector<rl::WindowedGame::Tappable> tappables, told_tappables;
  std::string told_scene;
  bool told_paused = false, told = false;
  long long reports = 0;  // the state reports before this one, and their time
  double report_ms = 0.0;
  rl::WindowedGame::FrameCost cost;  // the last animation frame's own work, drawing left out
  // With ?fast, the costs of the run's first frames part by part (drawing left out), told to
  // the page once counted.
  rl::FrameCostLog costs;
  bool costs_told = false;
};

BrowserRun run;

// With ?fast, steps go on until this much time is spent, then one is drawn: a browser drawing
// on the CPU takes a tenth of a second to show a phone-sized frame, so shorter runs of steps
// would leave the page mostly presenting.
constexpr double kFastBudgetMs = 100.0;

// Tells the page the scene, the pause and the places to tap, when they change (the JSON is
// built only then: most frames change none of them).
void tell_page() {
  // The cost of these reports so far and of the frame before, for the benchmark.
  page_reports(static_cast<double>(run.reports), run.report_ms, 1000.0 * run.cost.events,
               1000.0 * run.cost.input, 1000.0 * run.cost.engine, 1000.0 * run.cost.after);
  run.game->tappables(run.tappables);
  const bool paused = run.game->paused();
  if (run.told && paused == run.told_paused && run.tappables == run.told_tappables &&
      run.game->scene() == run.told_scene)
    return;
  run.told = true;
  run.told_paused = paused;
  run.told_tappables = run.tappables;
  run.told_scene = run.game->scene();
  nlohmann::json taps = nlohmann::json::array();
  for (const auto& t : run.tappables)
    taps.push_back({{"name", t.name}, {"rect", {t.min_x, t.min_y, t.max_x, t.max_y}}});
  // A level played: the page keeps the screen awake.
  const bool level = run.game->in_level();
  const std::string state = nlohmann::json{
      {"scene", run.told_scene},
      {"level", level},
      {"paused", paused},
      {"tappable",
       std::move(taps)}}.dump();
  page_state(state.c_str());
}

void animation_frame() {
  bool going = true;
  if (run.fast) {
    // A new scene ends the batch with its first frame drawn: the page hears of every scene.
    const double start = emscripten_get_now();
    const std::string scene = run.game->scene();
    do {
      const bool last = emscripten_get_now() - start >= kFastBudgetMs || run.game->scene() != scene;
      going = run.game->frame(last);
      run.costs.add(run.game->last_frame_cost());
      if (last) break;
    } while (going);
  } else {
    going = run.game->frame();
  }
  run.cost = run.game->last_frame_cost();
  const double telling = emscripten_get_now();
  tell_page();
  run.report_ms += emscripten_get_now() - telling;
  ++run.reports;
  if (run.fast && run.costs.complete() && !run.costs_told) {
    run.costs_told = true;
    page_costs(run.costs.json().c_str());
  }
  if (!going) {
    emscripten_cancel_main_loop();
    page_finished(run.game->finish());
  }
}

// The settings live in the browser's storage (app/stored_text.hpp); the game reads and writes
// them as its settings file, which the start fills from the storage and every save copies back.
constexpr const char* kSettingsFile = "/home/web_user/.config/redlight/settings.json";
constexpr const char* kSettingsName = "settings.json";
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

void restore_settings() {
  std::string error;
  const std::optional<std::string> text =
      rl::read_stored_text(kSettingsName, kMaxSettingsBytes, error);
  if (!error.empty()) std::fprintf(stderr, "redlight: settings: %s\n", error.c_str());
  if (!text) return;
  std::filesystem::create_directories(std::filesystem::path(kSettingsFile).parent_path());
  std::ofstream(kSettingsFile, std::ios::binary) << *text;
}

void store_settings() {
  std::ifstream in(kSettingsFile, std::ios::binary);
  if (!in) return;  // nothing written yet: the defaults
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  if (!rl::write_stored_text(kSettingsName, text, error))
    std::fprintf(stderr, "redlight: settings kept only until the page closes: %s\n", error.c_str());
}

}  // namespace

// The page's calls into the game. When it is hidden or closed:
extern "C" EMSCRIPTEN_KEEPALIVE void redlight_save_settings() {
  if (run.game) run.game->save_settings();
}

// The page holds the game (bits as page_holds()), or lets it go.
extern "C" EMSCRIPTEN_KEEPALIVE void redlight_page_hold(int bits) {
  if (!run.game) return;
  if (bits & kContextLost) run.game->context_lost();
  run.game->hold(bits != 0);
}

// The drawing context is back: 1 when the renderer made everything again.
extern "C" EMSCRIPTEN_KEEPALIVE int redlight_context_restored() {
  return run.game && run.game->context_restored() ? 1 : 0;
}

// The browser's own view of the network (navigator.onLine).
extern "C" EMSCRIPTEN_KEEPALIVE void redlight_page_online(int up) {
  if (run.game) run.game->set_link(up != 0);
}

// Every text of the last drawn frame with its size, to the page (for its tests).
extern "C" EMSCRIPTEN_KEEPALIVE void redlight_report_texts() {
  if (!run.game) return;
  std::vector<rl::WindowedGame::ShownText> texts;
  run.game->shown_texts(texts);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& t : texts) out.push_back({{"text", t.text}, {"size", t.size}});
  page_texts(out.dump().c_str());
}

// The link of the level run being played ("#run=...", empty when none is recorded), for the
// browser tests: a run played on the page, replayed by the desktop build.
extern "C" EMSCRIPTEN_KEEPALIVE const char* redlight_run_link() {
  static std::string link;
  link = run.game ? run.game->level_run_link() : std::string();
  return link.c_str();
}

int main(int argc, char** argv) {
  // The page's URL parameters, as the command line the page made of them: the same checks and
  // messages as the desktop's flags; a refusal is shown on the page and starts no game.
  rl::CommandLine line;
  const rl::CommandLineOutcome outcome =
      rl::parse_command_line(argc, argv, rl::CommandLineBuild::browser, {}, line);
  if (!outcome.run) {
    std::fprintf(stderr, "%s\n", outcome.message.c_str());
    page_failed(outcome.message.c_str());
    return outcome.exit_code;
  }
  rl::HeadlessOptions opt = line.game;
  run.fast = line.fast;
  restore_settings();
  rl::WindowedOptions win;
  win.settings_file = kSettingsFile;
  win.settings_saved = store_settings;
  win.can_quit = false;  // a page cannot close itself
  if (page_can_vibrate()) win.vibrate = page_vibrate;
  win.replay_left = page_replay_left;
  win.fixed_step = run.fast || line.dt_given;
  // The canvas fills the page: its size comes from the page, not from here.
  run.game = rl::WindowedGame::start(opt, win);
  if (!run.game) {
    page_failed(opt.replay.empty() ? "the game could not start (the console says why)"
                                   : "the run in this link cannot be played here:");
    return 1;
  }
  run.game->set_link(page_online() != 0);
  redlight_page_hold(page_holds());
  // Share run shows the link on the page, to copy or to share.
  run.game->on_share([](const std::string& fragment) {
    page_share(fragment.c_str());
    return std::string("Link shown");
  });
  emscripten_set_main_loop(animation_frame, 0, false);
  return 0;
}
