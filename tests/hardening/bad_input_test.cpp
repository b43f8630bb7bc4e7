// The executable against files, flags and disks a user or a modder could hand it: each case is
// a small fixture (files in a scratch folder, "X" a copy of the game's assets that the run
// uses), a command, the exit code and a line of the message. Nothing may crash, hang, wipe an
// input, leave a broken output behind or report a failure as success, and no raw control byte
// from a file or a flag reaches the terminal.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "hardening/game_run.hpp"
#include "platform/json_file.hpp"

namespace rl::testing {
namespace {

namespace fs = std::filesystem;

fs::path game_binary() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "redlight";
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string nested(const std::string& open, const std::string& close, int depth,
                   const std::string& inside = "") {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inside;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// A scene of one object with one component, for the physical-size cases.
std::string one_component(const std::string& type, const std::string& fields,
                          const std::string& object_extra = "") {
  return R"({"objects": [{"name": "Thing")" + object_extra + R"(, "components": [{"type": ")" +
         type + R"(", "fields": )" + fields + "}]}]}";
}

// A walkable floor of `size` at `position`, and an agent that asks the mesh to be built.
std::string floor_scene(const std::string& size, const std::string& position = "[0, 0, 0]") {
  return R"({"objects": [{"name": "Floor", "position": )" + position +
         R"(, "components": [{"type": "NavSurface", "fields": {"size": )" + size +
         R"(}}]}, {"name": "Runner", "components": [{"type": "NavAgent", "fields": {}}]}]})";
}

// Seven templates, each with twenty copies of the next: 20^6 objects if nothing stopped it.
std::vector<std::pair<std::string, std::string>> fan_out_templates() {
  std::vector<std::pair<std::string, std::string>> files;
  for (int k = 0; k < 7; ++k) {
    std::string children;
    for (int i = 0; k < 6 && i < 20; ++i)
      children += std::string(i ? "," : "") + R"({"template": "templates/fan)" +
                  std::to_string(k + 1) + R"(.json"})";
    files.push_back({"X/templates/fan" + std::to_string(k) + ".json",
                     R"({"object": {"name": "F", "children": [)" + children + "]}}"});
  }
  files.push_back({"X/scenes/Field.json", R"({"objects": [{"template": "templates/fan0.json"}]})"});
  return files;
}

std::string objects_20000_deep() {
  std::string s = R"({"name": "n"})";
  std::string open, close;
  for (int i = 0; i < 20000; ++i) {
    open += R"({"name": "n", "children": [)";
    close += "]}";
  }
  return R"({"objects": [)" + open + s + close + "]}";
}

struct Case {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // paths relative to the case folder
  std::string args;     // after the executable; run in the case folder, "X" holds the assets
  int exit;             // expected exit code
  std::string message;  // a piece of what it prints
  std::vector<std::string> kept = {};  // fixture files that must come out unchanged
  std::string before = "";             // shell run first (limits of the run's disk)
};

constexpr const char* kRecording =
    R"({"recording": {"seed": 1, "scene": "Field"}, "deltas": [0.02, 0.02]})";
constexpr const char* kScript = R"({"entries": [{"t": 0.1, "left": [0, 1]}]})";
// `ulimit -f` with SIGXFSZ ignored: writes past 8 blocks fail with EFBIG, as on a full disk.
constexpr const char* kFullDisk = "trap '' XFSZ; ulimit -f 8;";
// A window on SDL's offscreen driver, its settings file in the case's folder (the GL driver's
// own allocations at exit are no leak of the game's).
constexpr const char* kWindow =
    "export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=\"$PWD/cfg\" "
    "ASAN_OPTIONS=detect_leaks=0;";

std::vector<Case> cases() {
  const std::string walk = "--headless --scene Field --input walk.json";
  std::vector<Case> c = {
      // Numbers beyond a double, in every reader.
      {"huge number in an input script",
       {{"s.json", R"({"entries":[{"t":1e309}]})"}},
       "--headless --scene Game1 --input s.json",
       1,
       "s.json: /entries/0/t: a number beyond the range of a double"},
      {"huge negative number in a scene",
       {{"X/scenes/Win1.json", R"({"objects": [{"name": "A", "position": [0, -1e400, 0]}]})"}},
       "--headless --scene Win1",
       1,
       "scenes/Win1.json: /objects/0/position/1: a number beyond the range of a double"},
      {"huge number in a recording",
       {{"r.json", R"({"recording": {"seed": 1, "scene": "Menu"}, "deltas": [1e309]})"}},
       "--headless --replay r.json",
       1,
       "r.json: /deltas/0: a number beyond the range of a double"},
      {"huge number in the scene list",
       {{"X/scenes/scenes.json", R"({"scenes": ["Menu"], "comment": 2e308})"}},
       "--headless",
       1,
       "scenes/scenes.json: /comment: a number beyond the range of a double"},
      {"huge number in an animator",
       {{"X/animators/robot.json", R"({"parameters": [{"name": "x", "default": 1e999}]})"}},
       "--headless --scene Game1",
       1,
       "animators/robot.json: /parameters/0/default: a number beyond the range of a double"},
      // Sizes the navigation build cannot use: refused, the agents stand, nothing crashes.
      {"zero-size navigation floor",
       {{"X/scenes/Field.json", floor_scene("[0, 1, 0]")}},
       "--headless --scene Field --seconds 0.2",
       0,
       "narrower than one cell"},
      {"tiny navigation floor",
       {{"X/scenes/Field.json", floor_scene("[1e-6, 1, 1e-6]")}},
       "--headless --scene Field --seconds 0.2",
       0,
       ""},
      {"navigation floor far away",
       {{"X/scenes/Field.json", floor_scene("[10, 1, 10]", "[1e30, 0, 0]")}},
       "--headless --scene Field --seconds 0.2",
       1,
       "scenes/Field.json: /objects/0/position: expected numbers from -100000 to 100000"},
      {"navigation floor scaled out of reach",
       {{"X/scenes/Field.json",
         R"({"objects": [{"name": "F", "scale": [1e4, 1, 1e4], "children": [{"name": "G",
            "scale": [1e4, 1, 1e4], "components": [{"type": "NavSurface", "fields":
            {"size": [10, 1, 10]}}]}]}, {"name": "R", "components": [{"type": "NavAgent",
            "fields": {}}]}]})"}},
       "--headless --scene Field --seconds 0.2",
       0,
       "lies more than 100000 units from the origin"},
      {"looping effect of 1e-10 s",
       {{"X/scenes/Field.json",
         one_component("ParticleEffect",
                       R"({"duration": 1e-10, "loop": true, "play_on_awake": true})")}},
       "--headless --scene Field --seconds 0.5",
       0,
       ""},
      // Nesting deeper than the readers hold.
      {"100,000-deep script in a recording",
       {{"r.json", R"({"recording": {"seed": 1, "scene": "Menu"}, "deltas": [0.1], "script": )" +
                       nested("[", "]", 100000) + "}"}},
       "--headless --replay r.json",
       1,
       "nested deeper than 64 levels"},
      {"100,000-deep input script recorded",
       {{"s.json", R"({"entries": [{"t": 0, "x": )" + nested("[", "]", 100000) + "}]}"},
        {"r.json", "an earlier recording"}},
       "--headless --scene Field --input s.json --record-input r.json",
       1,
       "s.json: /entries/0/x/0/0/0",
       {"r.json"}},
      {"100,000-deep value in a template",
       {{"X/templates/deep.json", R"({"object": {"name": "D", "components": [{"type": "Text",
            "fields": {"text": )" + nested("[", "]", 100000) +
                                      "}}]}}"},
        {"X/scenes/Field.json", R"({"objects": [{"template": "templates/deep.json"}]})"}},
       "--headless --scene Field",
       1,
       "templates/deep.json: /object/components/0/fields/text/0/0"},
      {"20,000 nested children",
       {{"X/scenes/Field.json", objects_20000_deep()}},
       "--headless --scene Field",
       1,
       "nested deeper than 64 levels"},
      {"templates fanning out to millions of objects", fan_out_templates(),
       "--headless --scene Field", 1, "more than 40000 objects once its templates are copied in"},
      // Writes that fail.
      {"trace to a full device",
       {},
       "--headless --seconds 0.1 --trace /dev/full",
       1,
       "cannot write the trace to /dev/full: No space left on device"},
      {"recording on a full disk keeps the earlier one",
       {{"r.json", "an earlier recording"}},
       walk + " --seconds 20 --record-input r.json",
       1,
       "cannot write r.json: File too large",
       {"r.json"},
       kFullDisk},
      {"screenshot on a full disk keeps the earlier one",
       {{"shot.png", "an earlier screenshot"}},
       "--size 320x180 --screenshot 0.05 shot.png --frames 10",
       1,
       "cannot write the screenshot shot.png",
       {"shot.png"},
       std::string(kWindow) + kFullDisk},
      {"trace on a full disk",
       {},
       "--headless --scene Field --seconds 5 --trace t.jsonl",
       1,
       "cannot write the trace to t.jsonl: File too large",
       {},
       kFullDisk},
      // Inputs named as outputs, refused before anything is opened.
      {"input script as the trace",
       {{"w.json", kScript}},
       "--headless --scene Field --input w.json --trace w.json",
       2,
       "--trace w.json is the input script (--input) of the run",
       {"w.json"}},
      {"recording as its replay's trace",
       {{"r.json", kRecording}},
       "--headless --replay r.json --trace ./r.json",
       2,
       "--trace ./r.json is the recording it replays (--replay)",
       {"r.json"}},
      {"trace into the assets",
       {{"X/scenes/Game1.json", R"({"objects": []})"}},
       "--headless --trace X/scenes/Game1.json",
       2,
       "lies in the assets folder",
       {"X/scenes/Game1.json"}},
      {"input script as the recording",
       {{"w.json", kScript}},
       "--headless --scene Field --input w.json --record-input w.json",
       2,
       "--record-input w.json is the input script (--input) of the run",
       {"w.json"}},
      {"settings file as the trace",
       {{"cfg/redlight/settings.json", R"({"volume": 0.5})"}},
       "--frames 2 --trace cfg/redlight/settings.json",
       2,
       "is the settings file of the run",
       {"cfg/redlight/settings.json"},
       kWindow},
      {"trace and recording in one file",
       {{"w.json", kScript}},
       "--headless --scene Field --input w.json --trace t.json --record-input t.json",
       2,
       "--record-input and --trace name the same file"},
      // Flags: non-finite, out of range, or doing nothing in this mode.
      {"--dt nan",
       {},
       "--headless --dt nan",
       2,
       "--dt: expected a number of seconds from 0.0001 to 1"},
      {"--seconds nan", {}, "--headless --seconds nan", 2, "--seconds: expected a number"},
      {"--seconds 1e300",
       {},
       "--headless --seconds 1e300",
       2,
       "--seconds: expected a number of seconds above 0 and at most 1000000"},
      {"--seconds 0",
       {},
       "--headless --seconds 0",
       2,
       "--seconds: expected a number of seconds above 0 and at most 1000000"},
      {"--seconds inf", {}, "--headless --seconds inf", 2, "--seconds: expected a number"},
      {"--ad-seconds nan",
       {},
       "--headless --ad-seconds nan",
       2,
       "--ad-seconds: expected a number of seconds from 0 to 1000000"},
      {"--ad-seconds beyond what a replay reads",
       {},
       "--headless --ad-seconds 2e6",
       2,
       "--ad-seconds: expected a number of seconds from 0 to 1000000"},
      {"--seed -1",
       {},
       "--headless --seed -1",
       2,
       "--seed: expected a whole number from 0 to 18446744073709551615"},
      {"--screenshot headless",
       {},
       "--headless --screenshot 1 shot.png",
       2,
       "--screenshot does nothing with --headless"},
      {"--size headless",
       {},
       "--headless --size 640x480",
       2,
       "--size does nothing with --headless"},
      {"--frames headless",
       {},
       "--headless --frames 10",
       2,
       "--frames does nothing with --headless"},
      {"--frames on a replay",
       {{"r.json", kRecording}},
       "--replay r.json --frames 10",
       2,
       "--frames does nothing with --replay"},
      // Silent acceptance.
      {"duplicate key",
       {{"X/scenes/Field.json", R"({"objects": [{"name": "A"}], "objects": []})"}},
       "--headless --scene Field",
       1,
       "scenes/Field.json: /objects: duplicate key \"objects\""},
      {"layer 2^32",
       {{"X/scenes/Field.json", R"({"objects": [{"name": "A", "layer": 4294967296}]})"}},
       "--headless --scene Field",
       1,
       "/objects/0/layer: expected a layer name or a number from 0 to 31"},
      {"float field of 1e39",
       {{"X/scenes/Field.json", one_component("Text", R"({"alpha": 1e39})")}},
       "--headless --scene Field",
       1,
       "/objects/0/components/0/fields/alpha: expected a number from -3.4e38 to 3.4e38"},
      {"collider of infinite size",
       {{"X/scenes/Field.json", one_component("BoxCollider", R"({"size": [1, 1e39, 1]})")}},
       "--headless --scene Field",
       1,
       "/objects/0/components/0/fields/size: expected numbers from -3.4e38 to 3.4e38"},
      {"collider of size -1",
       {{"X/scenes/Field.json", one_component("BoxCollider", R"({"size": [-1, 1, 1]})")}},
       "--headless --scene Field",
       1,
       "/fields/size: expected numbers from 0 to 10000; item 0 is -1"},
      {"sphere of radius 0",
       {{"X/scenes/Field.json", one_component("SphereCollider", R"({"radius": 0})")}},
       "--headless --scene Field",
       1,
       "/fields/radius: expected a number above 0 and at most 10000, not 0"},
      {"agent 1e30 tall",
       {{"X/scenes/Field.json", one_component("NavAgent", R"({"height": 1e30})")}},
       "--headless --scene Field",
       1,
       "/fields/height: expected a number above 0 and at most 100, not 1e+30"},
      {"input script from a device",
       {},
       "--headless --scene Field --input /dev/zero",
       1,
       "/dev/zero: is not a regular file"},
      {"100 MB input script",
       {},
       "--headless --scene Field --input big.json",
       1,
       "big.json: larger than 16 MiB",
       {},
       "truncate -s 100M big.json;"},
      // What is printed.
      {"escape bytes from --scene",
       {},
       "--headless --scene \"$(printf '\\033[2Jx')\"",
       1,
       "no scene \"\\x1b[2Jx\" in the build"},
      {"escape bytes from a file",
       {{"X/scenes/Field.json", "{\"objects\": [{\"name\": \"A\", \"\\u001b]0;x\\u0007\": 1}]}"}},
       "--headless --scene Field",
       1,
       "/objects/0/\\x1b]0;x\\x07: unknown key"},
      {"escape bytes in a scene name",
       {{"X/scenes/scenes.json", "{\"scenes\": [\"Menu\", \"\\u001b[2J\"]}"}},
       "--headless",
       1,
       "scenes/scenes.json: /scenes/1: a scene name has no control characters"},
      // Where assets come from: never the current folder.
      {"assets in the current folder are not used",
       {{"assets/scenes/scenes.json", R"({"scenes": ["Nowhere"]})"}},
       "--headless --seconds 0.1",
       0,
       "",
       {},
       "unset REDLIGHT_ASSETS;"},
  };
  for (Case& k : c) {
    if (k.args.find("walk.json") != std::string::npos)
      k.files.push_back(
          {"walk.json", read_text(fs::path(REDLIGHT_SOURCE_DIR) / "tests/player/walk.json")});
  }
  return c;
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("redlight-bad-" + std::to_string(rd()));
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Runs the game in `dir` (assets from dir/X unless the case's shell says otherwise); returns
  // the exit code and what it printed.
  static int run_in(const fs::path& dir, const std::string& before, const fs::path& binary,
                    const std::string& args, std::string& out) {
    const fs::path log = dir / "out.log";
    const std::string command = "cd '" + dir.string() + "' && export REDLIGHT_ASSETS='" +
                                (dir / "X").string() + "' && " + before + " '" + binary.string() +
                                "' " + args + " >'" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    out = read_text(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  fs::path root_;
};

TEST_F(BadInput, EveryCaseIsRefusedOrSurvivedWithAPlainMessage) {
  int n = 0;
  for (const Case& k : cases()) {
    SCOPED_TRACE(k.name);
    const fs::path dir = root_ / std::to_string(n++);
    fs::create_directories(dir);
    fs::copy(real_assets(), dir / "X", fs::copy_options::recursive);
    for (const auto& [file, text] : k.files) write_text(dir / file, text);
    std::string out;
    const int code = run_in(dir, k.before, game_binary(), k.args, out);
    EXPECT_EQ(code, k.exit) << out;
    EXPECT_NE(out.find(k.message), std::string::npos) << "expected \"" << k.message << "\" in\n"
                                                      << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "a raw escape byte was printed";
    for (const std::string& file : k.kept) {
      std::string want;
      for (const auto& [f, text] : k.files)
        if (f == file) want = text;
      EXPECT_EQ(read_text(dir / file), want) << file << " was changed";
    }
    // Nothing written beside a file and left there.
    for (const auto& e : fs::recursive_directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();
  }
}

// With no assets folder anywhere it looks, the game says where it looked.
TEST_F(BadInput, NoAssetsFoundNamesTheFoldersSearched) {
  const fs::path bin = root_ / "bin" / "redlight";
  fs::create_directories(bin.parent_path());
  fs::copy_file(game_binary(), bin);
  std::string out;
  EXPECT_EQ(run_in(root_, "unset REDLIGHT_ASSETS;", bin, "--headless", out), 1) << out;
  EXPECT_NE(out.find("no assets folder found"), std::string::npos) << out;
  EXPECT_NE(out.find((root_ / "bin" / "assets").string()), std::string::npos) << out;
  EXPECT_NE(out.find("REDLIGHT_ASSETS"), std::string::npos) << out;
  EXPECT_EQ(run_in(root_, "export REDLIGHT_ASSETS=/nowhere;", bin, "--headless", out), 1) << out;
  EXPECT_NE(out.find("REDLIGHT_ASSETS names /nowhere, which holds no scenes folder"),
            std::string::npos)
      << out;
}

// What a run writes into its recording, its replay reads back: the longest advert and a
// script at the depth limit.
TEST_F(BadInput, WhatARunRecordsItsReplayAccepts) {
  write_text(root_ / "s.json", R"({"comment": )" + nested("[", "]", kMaxInputScriptDepth - 1) +
                                   R"(, "entries": [{"t": 0}]})");
  std::string out;
  ASSERT_EQ(run_in(root_, "export REDLIGHT_ASSETS='" + real_assets().string() + "';", game_binary(),
                   "--headless --scene Field --seconds 0.5 --ad-seconds 1000000 --input s.json "
                   "--record-input r.json",
                   out),
            0)
      << out;
  EXPECT_EQ(run_in(root_, "export REDLIGHT_ASSETS='" + real_assets().string() + "';", game_binary(),
                   "--headless --replay r.json", out),
            0)
      << out;
}

}  // namespace
}  // namespace rl::testing
