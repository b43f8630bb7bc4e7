// Replays: a recording (what the player did and every frame's delta) plays back to the same
// trace, byte for byte; the headless executable gives the same trace every time it runs a script,
// the optimised and the sanitizer builds give the same trace, and a windowed run's recording
// replays headless to the windowed run's own trace. Faulty recordings are refused with the file,
// the field and the reason.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <random>

#include "app/input_recording.hpp"
#include "hardening/game_run.hpp"
#include "hardening/random_scripts.hpp"
#include "levels/scene_exit.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/input/input_service.hpp"
#include "temp_assets.hpp"

namespace rl::testing {
namespace {

namespace fs = std::filesystem;

// How many numbered scripts the comparison of the optimised and the sanitizer builds plays; the
// tests that use one build take a few fixed numbers instead.
constexpr int kScripts = 50;

// Binary mode keeps the bytes as written, since traces are compared byte for byte. A file that
// can't be opened reads as an empty string, so two lost traces would compare equal; the minimum
// sizes checked beside several comparisons rule that out.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Finds the game of the same build as this test through the running test's own path: two
// directories up, then src/redlight. A test at build/x/tests/t gives build/x/src/redlight. Moving
// the test executable to another depth breaks this.
fs::path game_binary() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "redlight";
}

// Runs `binary` with `args` (output to `log`); returns its exit status.
int run(const fs::path& binary, const std::string& args, const fs::path& log,
        const std::string& env = "") {
  // Paths are put in single quotes, while `args` and `env` go in as raw shell text, so callers
  // quote the paths inside them. `env` must be NAME=value words, as it stands before the program's
  // name. The log takes both stdout and stderr.
  const std::string command = "REDLIGHT_ASSETS='" + real_assets().string() + "' " + env + " '" +
                              binary.string() + "' " + args + " >'" + log.string() + "' 2>&1";
  // On Linux this is the wait status, not the plain exit code: 0 still means success, but an exit
  // code of 2 comes back as 512, so a caller that wants the code itself shifts right by 8.
  return std::system(command.c_str());
}

// --- recordings made in the process ---

// Feeds the input library the way the windowed front end does (physical, then touch, then the
// active device), from a seeded random source, with presses on the screen and advert closes.
struct FakeWindow {
  explicit FakeWindow(std::uint32_t seed) : dice(seed) {}
  // Tells the recorder about clicks and advert closes alone; sticks, buttons and the active device
  // go just to `input`, which the test hands to the recorder before and after this call. All
  // choices come from `dice`, so a seed gives the same sequence again.
  void feed(InputService& input, InputRecorder& rec, UiService& ui, AdvertService& ads) {
    if (dice.chance(0.02)) {
      const Vec2 at{static_cast<float>(dice.uniform(0, 1280)),
                    static_cast<float>(dice.uniform(0, 720))};
      // A click goes into the recording only when the UI reports that it took it, with the same
      // position and screen size. At a chance of 0.02, a run of 2400 frames tries about 48 clicks.
      if (ui.click_at(at, {1280, 720})) rec.click_at(at, {1280, 720});
    }
    // The dice are thrown first, so close_video() is called on about one frame in a hundred, and
    // the close is recorded only if it returned true.
    if (dice.chance(0.01) && ads.close_video()) rec.close_advert();
    // The values below stay as they are until the next lucky throw, so a stick is held for about
    // 20 frames on average (1 / 0.05) and the jump button for about 33.
    if (dice.chance(0.05)) physical = {static_cast<float>(dice.uniform(-1, 1)), 0.5f};
    if (dice.chance(0.05)) touch = {0.0f, static_cast<float>(dice.uniform(-1, 1))};
    if (dice.chance(0.03)) jump = !jump;
    input.set_left_stick(InputDeviceKind::physical, physical);
    input.set_right_stick(InputDeviceKind::physical, Vec2{0.0f});
    input.set_action1(InputDeviceKind::physical, false);
    input.set_action2(InputDeviceKind::physical, jump);
    input.set_left_stick(InputDeviceKind::touch, touch);
    if (dice.chance(0.01))
      input.set_active_device(input.active() == InputDeviceKind::touch ? InputDeviceKind::physical
                                                                       : InputDeviceKind::touch);
  }
  ScriptDice dice;
  Vec2 physical{0.0f}, touch{0.0f};
  bool jump = false;
};

TEST(Recording, AWindowLikeRunWithJitteryFramesReplaysToTheSameTrace) {
  const std::vector<std::string> scenes = shipped_level_scenes();
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const std::string& scene = scenes[i];
    SCOPED_TRACE(scene);
    RecordingHeader header;
    // Each scene gets its own seed, 40 for the first and 41 for the second, and the header carries
    // it to the replay.
    header.seed = 40 + static_cast<std::uint64_t>(i);
    header.scene = scene;
    InputRecorder recorder(header, std::nullopt);
    std::string recorded;
    {
      // The block ends the recorded game before the replay's game is made; just the recorder and
      // the copied trace outlive it.
      GameRun run(header.seed);
      run.engine.load_scene_now(scene);
      FakeWindow window(static_cast<std::uint32_t>(i));
      // The frame lengths have their own generator, so they don't shift when the fake window
      // throws its dice more or fewer times in a frame.
      std::mt19937 jitter(static_cast<std::uint32_t>(i));
      auto* input = run.engine.system<InputService>();
      for (int f = 0; f < 2400; ++f) {
        // The order in a frame matters: begin_frame() comes before the input changes, frame()
        // after them and before the engine runs, so clicks, advert closes and the step to the menu
        // fall between the two and belong to the frame about to run.
        recorder.begin_frame(input);
        window.feed(*input, recorder, *run.engine.system<UiService>(),
                    *run.engine.system<AdvertService>());
        // The pause menu's Menu button, in every other run.
        if (i % 2 == 1 && f == 1500) {
          SceneExit::leave_to_menu(run.engine);
          recorder.to_menu();
        }
        // The generator gives 0 to 2^32 - 1, so the quotient runs from 0 to 1 and the delta from
        // 0.005 to 0.05 s; a quotient of 0.5 gives 0.0275 s. 2400 such frames make about 66 s of
        // game time.
        const float dt = 0.005f + 0.045f * static_cast<float>(jitter() / 4294967296.0);
        recorder.frame(dt, input);
        run.engine.frame(dt);
      }
      // Must come before the trace is read, as in the replay below, so that both traces are taken
      // at the same point.
      run.engine.flush_failure_counts();
      recorded = run.engine.trace().memory();
    }
    // Through the file format and back.
    const InputRecording back =
        parse_input_recording(json::parse(to_json(recorder.recording()).dump()), "rec.json");
    // Exact equality is meant: a delta rounded on its way through JSON would change the replay's
    // timing. The test stops here, as comparing traces would then say nothing.
    ASSERT_EQ(back.deltas, recorder.recording().deltas);
    // Guards against a recording that caught next to no input, with which an idle replay could
    // pass.
    ASSERT_GT(back.entries.size(), 10u);
    // Seed, scene and input all come from the parsed copy, not from the variables above, so the
    // recording alone has to be enough to repeat the run.
    GameRun replay(back.header.seed);
    replay.engine.load_scene_now(back.header.scene);
    // Made after the scene is loaded, the point at which recording began. before_frame() is called
    // ahead of each engine frame and returns the delta to run it with.
    InputReplay player(replay.engine, back);
    while (!player.finished()) replay.engine.frame(player.before_frame());
    replay.engine.flush_failure_counts();
    EXPECT_TRUE(recorded == replay.engine.trace().memory()) << "the replay's trace differs";
  }
}

TEST(Recording, FaultyRecordingsAreRefusedWithFieldAndReason) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Messages are compared whole, so a change of wording in the parser needs the same change here.
  // Ranges follow from the case's own data: one delta means that frame 0 is the last, hence "from
  // 0 to 0". The cases without a version don't expect a complaint about a missing "game", while a
  // version 2 recording without one is refused for it.
  const Case cases[] = {
      {R"([])",
       "rec.json: a recording is an object {\"recording\": {...}, \"deltas\": [...], ...}"},
      {R"({"deltas": []})", "rec.json: /recording: missing \"recording\""},
      {R"({"recording": {"seed": 1, "scene": "Nowhere"}, "deltas": []})",
       "rec.json: /recording/scene: no scene \"Nowhere\" in the build"},
      {R"({"recording": {"seed": -1, "scene": "Game1"}, "deltas": []})",
       "rec.json: /recording/seed: expected a whole number, 0 or more"},
      {R"({"recording": {"seed": 1, "scene": "Game1"}, "deltas": [0.1, -0.5]})",
       "rec.json: /deltas/1: expected a number from 0 to 1"},
      {R"({"recording": {"seed": 1, "scene": "Game1"}, "deltas": [0.1], "entries": [{"frame": 1, "active": "touch"}]})",
       "rec.json: /entries/0/frame: expected a number from 0 to 0"},
      {R"({"recording": {"seed": 1, "scene": "Game1"}, "deltas": [0.1, 0.1], "entries": [{"frame": 1, "active": "touch"}, {"frame": 0, "active": "none"}]})",
       "rec.json: /entries/1/frame: frame 0 comes before frame 1 of entry 0"},
      {R"({"recording": {"seed": 1, "scene": "Game1"}, "deltas": [0.1], "entries": [{"frame": 0, "device": "touch", "left": [2, 0]}]})",
       "rec.json: /entries/0/left/0: expected a number from -1 to 1"},
      {R"({"recording": {"seed": 1, "scene": "Game1"}, "deltas": [0.1], "entries": [{"frame": 0, "device": "touch", "left": [0, 0], "action1": true}]})",
       "rec.json: /entries/0: a device entry holds one of left, right, action1, action2"},
      {R"({"recording": {"seed": 1, "scene": "Game1"}, "deltas": [0.1], "entries": [{"frame": 0, "click_at": [1, 2]}]})",
       "rec.json: /entries/0/screen: missing \"screen\""},
      {R"({"recording": {"seed": 1, "scene": "Game1"}, "deltas": [0.1], "script": {"entries": [{"t": -1}]}})",
       "rec.json: /script/entries/0/t: entry 0: t is a number of seconds, 0 or more"},
      {R"({"recording": {"seed": 1, "scene": "Game1"}, "deltas": [], "extra": 1})",
       "rec.json: /extra: unknown key (expected recording, deltas, entries, script, comment)"},
      // The format and the game it names.
      {R"({"recording": {"version": 3, "seed": 1, "scene": "Game1"}, "deltas": []})",
       "rec.json: /recording/version: a recording of format 3, made by a newer game (this one "
       "reads formats 1 to 2)"},
      {R"({"recording": {"version": 0, "seed": 1, "scene": "Game1"}, "deltas": []})",
       "rec.json: /recording/version: expected a whole format number, 1 or more"},
      {R"({"recording": {"version": 1, "seed": 1, "scene": "Game1", "files": {}}, "deltas": []})",
       "rec.json: /recording/files: unknown key (expected version, seed, scene, ads, ad_seconds, "
       "offline, start, time_left)"},
      {R"({"recording": {"version": 2, "seed": 1, "scene": "Game1"}, "deltas": []})",
       "rec.json: /recording/game: missing \"game\""},
      {R"({"recording": {"version": 2, "seed": 1, "scene": "Game1", "game": "1.0",
           "fixed_step": 0.02, "files": {"scenes/Game1.json": "xyz"}}, "deltas": []})",
       "rec.json: /recording/files/scenes/Game1.json: expected a fingerprint of 16 hex digits"},
      {R"({"recording": {"version": 2, "seed": 1, "scene": "Game1", "game": "1.0",
           "fixed_step": 0.02, "files": {}, "fingerprint": "0000000000000000"}, "deltas": []})",
       "rec.json: /recording/fingerprint: is not the fingerprint of the recording's game, "
       "fixed_step and files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      (void)parse_input_recording(json::parse(c.text), "rec.json", real_scene_list());
      // Reached only when the parser returned instead of throwing. An exception other than
      // LoadError isn't caught here and fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

// --- the executables ---

class Executable : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp() keeps the test body from running, so a build without the game reports
    // skipped tests rather than failed ones.
    if (!fs::exists(game_binary())) GTEST_SKIP() << "the redlight executable is not built";
  }
  // Writes script i and returns the command line that plays it headless with a trace to `trace`.
  std::string script_args(int i, const fs::path& trace) const {
    const RandomScript s = numbered_script(i);
    const fs::path file = out_.root() / ("script" + std::to_string(i) + ".json");
    // The temporary stream is closed at the end of this statement, so the script is wholly on disk
    // before the game is started.
    std::ofstream(file) << s.script.dump();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", s.seconds);
    // The seed follows the script's number, 10 for script 3, so calls with the same `i` give
    // commands that differ just in the trace's path.
    return "--headless --scene " + std::string(s.level->scene) + " --seed " +
           std::to_string(7 + i) + " --seconds " + seconds + " --input '" + file.string() +
           "' --trace '" + trace.string() + "'";
  }
  fs::path path(const std::string& name) const { return out_.root() / name; }
  // The directory for scripts, traces, recordings and logs. gtest makes a new fixture for each
  // test, so tests don't see each other's files.
  TempAssets out_;
};

TEST_F(Executable, TheHeadlessGameWritesTheSameTraceEveryRun) {
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("script " + std::to_string(i));
    const fs::path a = path("a.jsonl"), b = path("b.jsonl");
    ASSERT_EQ(run(game_binary(), script_args(i, a), path("a.log")), 0) << read_text(path("a.log"));
    ASSERT_EQ(run(game_binary(), script_args(i, b), path("b.log")), 0) << read_text(path("b.log"));
    const std::string ta = read_text(a);
    // Without this, two runs that wrote nothing would count as equal.
    EXPECT_GT(ta.size(), 1000u);
    EXPECT_TRUE(ta == read_text(b)) << "two runs wrote different traces";
  }
}

TEST_F(Executable, AHeadlessRecordingReplaysToTheSameTrace) {
  const fs::path a = path("a.jsonl"), b = path("b.jsonl"), rec = path("rec.json");
  ASSERT_EQ(
      run(game_binary(), script_args(3, a) + " --dt 0.0125 --record-input '" + rec.string() + "'",
          path("a.log")),
      0)
      << read_text(path("a.log"));
  // No script, scene, seed or delta is passed here: the replay has to take them from the
  // recording, including the 0.0125 s step set above.
  ASSERT_EQ(
      run(game_binary(), "--headless --replay '" + rec.string() + "' --trace '" + b.string() + "'",
          path("b.log")),
      0)
      << read_text(path("b.log"));
  EXPECT_TRUE(read_text(a) == read_text(b)) << "the replay wrote another trace";
  // It names the game it was made with: the level's scene and templates among its files.
  const InputRecording r = load_input_recording(rec);
  // Stops the test if the game is missing, because the lines below dereference it.
  ASSERT_TRUE(r.header.game.has_value());
  EXPECT_EQ(r.header.format, kRecordingFormat);
  // The step of 0.02 s is the game's own and stays apart from the frame delta of 0.0125 s asked
  // for on the command line.
  EXPECT_EQ(r.header.game->fixed_step, 0.02f);
  EXPECT_TRUE(r.header.game->files.contains("scenes/scenes.json"));
  EXPECT_TRUE(r.header.game->files.contains("scenes/" + r.header.scene + ".json"));
  EXPECT_TRUE(r.header.game->files.contains("templates/player.json"));
  // A replay takes its seed and scene from the recording only.
  EXPECT_EQ(
      run(game_binary(), "--headless --replay '" + rec.string() + "' --seed 3", path("c.log")) >> 8,
      2);
}

#ifdef REDLIGHT_SANITIZED_BUILD
// The optimised build's executable, for comparing with this (sanitizer) build's.
fs::path optimised_binary() {
  // A variable that is set but empty counts as not set, and the default build directory is used.
  if (const char* p = std::getenv("REDLIGHT_OPTIMISED_EXE"); p && *p) return p;
  return fs::path(REDLIGHT_SOURCE_DIR) / "build/default/src/redlight";
}

TEST_F(Executable, TheOptimisedAndTheSanitizerBuildsWriteTheSameTraces) {
  if (!fs::exists(optimised_binary()))
    GTEST_SKIP() << "no optimised build at " << optimised_binary() << " to compare with";
  // Four scripts at a time: the sanitizer build is the slow one.
  for (int first = 0; first < kScripts; first += 4) {
    std::vector<std::future<void>> jobs;
    // The last batch is cut short: with 50 scripts it starts at 48 and holds 48 and 49.
    for (int i = first; i < std::min(first + 4, kScripts); ++i) {
      // launch::async gives each job its own thread. `i` is captured by value because the loop
      // goes on changing it while the jobs run.
      jobs.push_back(std::async(std::launch::async, [this, i] {
        const std::string n = std::to_string(i);
        // The jobs share one directory, so the script's number in each file name keeps them from
        // overwriting each other's traces and logs.
        const fs::path fast = path("o" + n + ".jsonl"), slow = path("s" + n + ".jsonl");
        const int a = run(optimised_binary(), script_args(i, fast), path("o" + n + ".log"));
        // Runs after the optimised game has ended: both calls of script_args() write the same
        // script file, which must not change under a running game.
        const int b = run(game_binary(), script_args(i, slow), path("s" + n + ".log"));
        EXPECT_EQ(a, 0) << read_text(path("o" + n + ".log"));
        EXPECT_EQ(b, 0) << read_text(path("s" + n + ".log"));
        const std::string tf = read_text(fast);
        // The script's number is in the message because a SCOPED_TRACE set in the test's thread
        // would not show for failures in a job's thread.
        EXPECT_GT(tf.size(), 1000u) << "script " << i;
        EXPECT_TRUE(tf == read_text(slow)) << "script " << i << ": the builds' traces differ";
      }));
    }
    // Waits for the whole batch before the next one starts, which holds the load to four scripts,
    // and rethrows whatever a job threw.
    for (auto& j : jobs) j.get();
  }
}
#endif

TEST_F(Executable, AWindowedRunsRecordingReplaysHeadlessToTheSameTrace) {
  // Real frame deltas of an offscreen window, with an input script playing.
  {
    const int i = 4;  // Game3, its contestants and the player
    const fs::path w = path("w.jsonl"), h = path("h.jsonl"), rec = path("rec.json");
    const RandomScript s = numbered_script(i);
    const fs::path file = path("script.json");
    std::ofstream(file) << s.script.dump();
    // The variables at the end select SDL's offscreen video and dummy audio drivers, so no display
    // or sound card is needed, and point the user's configuration directory at the test's own.
    const int status = run(
        game_binary(),
        "--windowed --scene " + std::string(s.level->scene) + " --seed 9 --seconds 5 --input '" +
            file.string() + "' --record-input '" + rec.string() + "' --trace '" + w.string() + "'",
        path("w.log"),
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
        "XDG_CONFIG_HOME='" +
            out_.root().string() + "'");
    // A failed run whose log says "cannot" is taken as a machine without an offscreen window and
    // skipped; other failures fall through to the check below.
    if (status != 0 && read_text(path("w.log")).find("cannot") != std::string::npos)
      GTEST_SKIP() << "no offscreen window here: " << read_text(path("w.log"));
    ASSERT_EQ(status, 0) << read_text(path("w.log"));
    ASSERT_EQ(run(game_binary(),
                  "--headless --replay '" + rec.string() + "' --trace '" + h.string() + "'",
                  path("h.log")),
              0)
        << read_text(path("h.log"));
    const InputRecording r = load_input_recording(rec);
    // The replay's command line names no input script, so the recording itself has to carry it.
    EXPECT_TRUE(r.script.has_value());
    EXPECT_GT(r.deltas.size(), 10u);
    const std::string tw = read_text(w);
    EXPECT_GT(tw.size(), 100u);
    EXPECT_TRUE(tw == read_text(h)) << "the replay wrote another trace than the window";
  }
}

}  // namespace
}  // namespace rl::testing
