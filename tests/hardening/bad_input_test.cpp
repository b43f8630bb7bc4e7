// The executable against files, flags and disks a user or a modder could hand it: each case is
// a small fixture (files in a scratch folder, "X" a copy of the game's assets that the run
// uses), a command, the exit code and a line of the message. Nothing may crash, hang, wipe an
// input, leave a broken output behind or report a failure as success, and no raw control byte
// from a file or a flag reaches the terminal.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "hardening/game_run.hpp"
#include "platform/fingerprint.hpp"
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
  std::string name = "";
  std::vector<std::pair<std::string, std::string>> files = {};  // relative to the case folder
  std::string args = "";     // after the executable; run in the case folder, "X" holds the assets
  int exit = 0;              // expected exit code
  std::string message = "";  // a piece of what it prints
  // Files the run may write or replace; every other file in the case's folder (the fixture, the
  // assets, earlier outputs) must come out as it went in, and nothing else may appear.
  std::vector<std::string> written = {};
  std::string before = "";  // shell run first (limits of the run's disk, files made by the game)
  std::string after = "";   // shell run afterwards in the folder: it must succeed
  std::string shell = "";   // the command itself instead of `"$GAME" args` (signals)
  std::string setup = "";   // shell run once to make the fixture's files ($GAME the game)
};

constexpr const char* kRecording =
    R"({"recording": {"seed": 1, "scene": "Field"}, "deltas": [0.02, 0.02]})";
constexpr const char* kScript = R"({"entries": [{"t": 0.1, "left": [0, 1]}]})";
// `ulimit -f` with SIGXFSZ ignored: writes past 8 blocks fail with EFBIG, as on a full disk.
constexpr const char* kFullDisk = "trap '' XFSZ; ulimit -f 8;";
// A window on SDL's offscreen driver, its settings file in the case's folder.
constexpr const char* kWindow =
    "export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=\"$PWD/cfg\";";

std::string repeated(const std::string& text, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += text;
  return s;
}

// Runs the game in the background and sends it SIG once it has begun its trace.
std::string stop_run(const std::string& sig, const std::string& args) {
  return "\"$GAME\" " + args +
         " & while ! ls t.jsonl.new-* >/dev/null 2>&1; do sleep 0.05; done; sleep 0.3; kill -" +
         sig + " $!; wait $!";
}

// The recording is JSON to its end and every line of the trace is JSON.
constexpr const char* kWhole =
    "python3 -c \"import json; json.load(open('r.json')); [json.loads(l) for l in "
    "open('t.jsonl')]\"";
// A recording of the field, then the player's start moved 30 units in the scene.
constexpr const char* kRecordThenMovePlayer =
    "\"$GAME\" --headless --scene Field --input walk.json --seconds 2 --record-input r.json && "
    "python3 -c \"import json; p = 'X/scenes/Field.json'; j = json.load(open(p)); "
    "[o.update(position=[30, 0, 0]) for o in j['objects'] if o.get('name') == 'Keldra']; "
    "json.dump(j, open(p, 'w'))\"";
// The first line of a trace of Game1.
const std::string kTraceStart =
    R"({"frame":0,"t":0,"scene":"Game1","event":"scene","name":"Game1"})"
    "\n";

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
       {}},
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
       {},
       kFullDisk},
      {"screenshot on a full disk keeps the earlier one",
       {{"shot.png", "an earlier screenshot"}},
       "--size 320x180 --screenshot 0.05 shot.png --frames 10",
       1,
       "screenshot: cannot write shot.png: File too large",
       {},
       std::string(kWindow) + kFullDisk},
      {.name = "screenshot into a missing folder",
       .args = "--size 320x180 --screenshot 0.05 nowhere/shot.png --frames 10",
       .exit = 1,
       .message = "screenshot: cannot write nowhere/shot.png: No such file or directory",
       .before = kWindow},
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
       {}},
      {"recording as its replay's trace",
       {{"r.json", kRecording}},
       "--headless --replay r.json --trace ./r.json",
       2,
       "--trace ./r.json is the recording it replays (--replay)",
       {}},
      {"trace into the assets",
       {{"X/scenes/Game1.json", R"({"objects": []})"}},
       "--headless --trace X/scenes/Game1.json",
       2,
       "lies in the assets folder",
       {}},
      {"input script as the recording",
       {{"w.json", kScript}},
       "--headless --scene Field --input w.json --record-input w.json",
       2,
       "--record-input w.json is the input script (--input) of the run",
       {}},
      {"settings file as the trace",
       {{"cfg/redlight/settings.json", R"({"volume": 0.5})"}},
       "--frames 2 --trace cfg/redlight/settings.json",
       2,
       "is the settings file of the run",
       {},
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
      {.name = "100 MB input script",
       .args = "--headless --scene Field --input big.json",
       .exit = 1,
       .message = "big.json: larger than 16 MiB",
       .setup = "truncate -s 100M big.json"},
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
      // Timelines, drawn from a plan, a run and a saved trace (the sanitizer build runs these too).
      {.name = "a level's plan drawn",
       .args = "--timeline plan.svg --scene Game1",
       .message = "drew Game1 to plan.svg",
       .written = {"plan.svg"},
       .after = "grep -q '</svg>' plan.svg && ! grep -qi nan plan.svg"},
      {.name = "an autoplay run drawn",
       .args = "--timeline auto.png --autoplay",
       .message = "drew Game1 with the run to auto.png",
       .written = {"auto.png"}},
      {.name = "a saved trace drawn",
       .args = "--timeline t.svg --from-trace t.jsonl",
       .message = "drew Game1 with the run to t.svg",
       .written = {"t.svg"},
       .setup = "\"$GAME\" --headless --scene Game1 --seconds 55 --trace t.jsonl"},
      // Outputs compared by the file they name, however they are spelled or linked.
      {.name = "trace as a hard link to an asset",
       .args = "--headless --seconds 0.1 --trace link.trace",
       .exit = 2,
       .message = "--trace link.trace lies in the assets folder",
       .setup = "ln X/scenes/Menu.json link.trace"},
      {.name = "trace named from inside the assets",
       .exit = 2,
       .message = "--trace new.trace lies in the assets folder",
       .shell = "cd X/scenes && \"$GAME\" --headless --seconds 0.1 --trace new.trace"},
      {.name = "trace and recording spelled differently",
       .args = walk + " --trace t.trace --record-input ./t.trace",
       .exit = 2,
       .message = "--record-input and --trace name the same file ./t.trace"},
      {.name = "two screenshots spelled differently",
       .args = "--size 320x180 --screenshot 0 a.png --screenshot 0 ./a.png --frames 3",
       .exit = 2,
       .message = "--screenshot and --screenshot name the same file ./a.png",
       .before = kWindow},
      // Memory: readers refuse before they hold more than they state.
      {.name = "settings file of many tiny values",
       .files = {{"cfg/redlight/settings.json",
                  "{\"volume\": 0.5, \"x\": [" + repeated("{},", 21000) + "{}]}"}},
       .args = "--size 320x180 --frames 2",
       .message = "too large to hold: its values would take more than 1 MiB of memory",
       .before = kWindow},
      {.name = "64 MiB recording of empty entries",
       .args = "--headless --replay r.json",
       .exit = 1,
       .message = "r.json: /entries/0/frame: missing \"frame\"",
       .setup = "python3 -c \"import sys; n = (64 * 2**20 - 100) // 3; "
                "open('r.json', 'w').write('{\\\"recording\\\": {\\\"seed\\\": 1, "
                "\\\"scene\\\": \\\"Menu\\\"}, \\\"deltas\\\": [0.02], \\\"entries\\\": [' + "
                "'{},' * (n - 1) + '{}]}')\""},
      {.name = "hour-long sound clips",
       .args = "--size 320x180 --frames 20",
       .message = "the clips' samples would take more than 349 s of sound together",
       .before = kWindow,
       .setup = "for f in X/audio/*.json; do python3 -c \"import json, sys; j = "
                "json.load(open(sys.argv[1])); 'score' in j or j.update(length=3600); "
                "json.dump(j, open(sys.argv[1], 'w'))\" $f; done"},
      // --from-trace reads as every reader does.
      {.name = "trace from a device",
       .args = "--timeline t.svg --from-trace /dev/zero",
       .exit = 1,
       .message = "--from-trace: /dev/zero: is not a regular file"},
      {.name = "trace from a pipe",
       .args = "--timeline t.svg --from-trace pipe",
       .exit = 1,
       .message = "--from-trace: pipe: is not a regular file",
       .setup = "mkfifo pipe"},
      {.name = "2 GB sparse trace",
       .args = "--timeline t.svg --from-trace big.jsonl",
       .exit = 1,
       .message = "--from-trace: big.jsonl: larger than 64 MiB",
       .setup = "truncate -s 2G big.jsonl"},
      // A file-size limit: the write fails with its reason, nothing is left beside.
      {.name = "recording past a file-size limit",
       .args = walk + " --seconds 200 --record-input r.json",
       .exit = 1,
       .message = "cannot write r.json: File too large",
       .before = "ulimit -f 100;"},
      {.name = "trace past a file-size limit",
       .args = walk + " --seconds 200 --trace t.jsonl",
       .exit = 1,
       .message = "cannot write the trace to t.jsonl: File too large",
       .before = "ulimit -f 100;"},
      {.name = "timeline past a file-size limit",
       .args = "--timeline plan.png --scene Game1",
       .exit = 1,
       .message = "--timeline: cannot write plan.png: File too large",
       .before = "ulimit -f 8;"},
      // Stopped by a signal: the recording and the trace written whole, the shell's exit code.
      {.name = "SIGINT while recording",
       .exit = 130,
       .message = "stopped by SIGINT",
       .written = {"r.json", "t.jsonl"},
       .after = kWhole,
       .shell = stop_run("INT", walk + " --seconds 1000000 --record-input r.json --trace t.jsonl")},
      {.name = "SIGTERM while recording",
       .exit = 143,
       .message = "stopped by SIGTERM",
       .written = {"r.json", "t.jsonl"},
       .after = kWhole,
       .shell =
           stop_run("TERM", walk + " --seconds 1000000 --record-input r.json --trace t.jsonl")},
      {.name = "SIGHUP while autoplaying",
       .exit = 129,
       .message = "stopped by SIGHUP",
       .written = {"t.jsonl"},
       .after = "python3 -c \"import json; [json.loads(l) for l in open('t.jsonl')]\"",
       .shell = stop_run("HUP", "--headless --autoplay --dt 0.001 --trace t.jsonl")},
      {.name = "SIGHUP in a window while recording",
       .exit = 129,
       .message = "stopped by SIGHUP",
       .written = {"r.json", "t.jsonl"},
       .before = kWindow,
       .after = kWhole,
       .shell = stop_run("HUP",
                         "--size 320x180 --scene Field --input walk.json --record-input "
                         "r.json --trace t.jsonl")},
      {.name = "SIGINT in a window while recording",
       .exit = 130,
       .message = "stopped by SIGINT",
       .written = {"r.json", "t.jsonl"},
       .before = kWindow,
       .after = kWhole,
       .shell = stop_run("INT",
                         "--size 320x180 --scene Field --input walk.json --record-input "
                         "r.json --trace t.jsonl")},
      // What is printed must reach standard output.
      {.name = "autoplay's lines into a full device",
       .args = "--headless --autoplay --scene Game4 >/dev/full",
       .exit = 1,
       .message = "cannot write to standard output: No space left on device"},
      {.name = "autoplay's lines with standard output closed",
       .args = "--headless --autoplay --scene Game4 >&-",
       .exit = 1,
       .message = "cannot write to standard output: Bad file descriptor"},
      {.name = "autoplay's lines on standard error into a full device",
       .args = "--headless --autoplay --scene Game4 --trace - >/dev/null 2>/dev/full",
       .exit = 1},
      // A trace drawn must hold what a trace can.
      {.name = "trace with a speed of 1e300",
       .files = {{"t.jsonl", kTraceStart +
                                 R"({"frame":2,"t":0.1,"scene":"Game1","event":"anim",)"
                                 R"("object":"Keldra","param":"ForwardSpeed","value":1e300})"
                                 "\n"}},
       .args = "--timeline t.svg --from-trace t.jsonl",
       .exit = 1,
       .message = "t.jsonl line 2: \"value\" is not a number from -1000000 to 1000000"},
      {.name = "trace line with a duplicate key",
       .files = {{"t.jsonl",
                  R"({"frame":0,"t":0,"t":9,"scene":"Game1","event":"scene","name":"Game1"})"
                  "\n"}},
       .args = "--timeline t.svg --from-trace t.jsonl",
       .exit = 1,
       .message = "t.jsonl line 1: /t: duplicate key \"t\""},
      // A replay knows the game it was recorded with.
      {.name = "replay of a recording whose scene changed",
       .args = "--headless --replay r.json",
       .exit = 1,
       .message = "r.json: scenes/Field.json has changed since it was recorded, so its replay "
                  "would play another game; --replay-anyway replays it all the same",
       .setup = kRecordThenMovePlayer},
      {.name = "replay anyway of a recording whose scene changed",
       .args = "--headless --replay r.json --replay-anyway --trace t.jsonl",
       .message = "scenes/Field.json has changed since it was recorded; replaying it all the same",
       .written = {"t.jsonl"},
       .setup = kRecordThenMovePlayer},
      {.name = "replay of a recording without a version",
       .files = {{"r.json", kRecording}},
       .args = "--headless --replay r.json",
       .message = "note: r.json: it is a recording without a format version"},
      {.name = "replay of a recording tagged with its version",
       .files = {{"r.json", R"({"recording": {"version": 1, "seed": 1, "scene": "Field"},
                                "deltas": [0.02, 0.02]})"}},
       .args = "--headless --replay r.json",
       .message = "note: r.json: it is a recording without a format version"},
      // Messages: the reason, the file at fault, and no raw byte from outside.
      {.name = "escape bytes in an unknown flag",
       .args = "--headless \"$(printf '\\033[2J')\" --bogus",
       .exit = 2,
       .message = "The following arguments were not expected: --bogus \\x1b[2J"},
      {.name = "escape bytes in the name of a trace to draw",
       .args = "--timeline t.svg --from-trace \"$(printf 'x\\033]0;title\\007')\"",
       .exit = 2,
       .message = "--from-trace: cannot read x\\x1b]0;title\\x07: No such file or directory"},
      {.name = "recording naming an unknown scene",
       .files = {{"r.json", R"({"recording": {"seed": 1, "scene": "Nope"}, "deltas": [0.02]})"}},
       .args = "--headless --replay r.json",
       .exit = 1,
       .message = "r.json: /recording/scene: no scene \"Nope\" in the build"},
      {.name = "input script that is a loop of links",
       .args = "--headless --input loop",
       .exit = 2,
       .message = "--input: cannot read loop: Too many levels of symbolic links",
       .setup = "ln -s loop loop"},
      {.name = "UTF-16 input script",
       .files = {{"s.json", std::string("\xff\xfe{\0\"\0}\0", 8)}},
       .args = "--headless --scene Field --input s.json",
       .exit = 1,
       .message = "s.json: is UTF-16 text; a JSON file is UTF-8"},
      // Small faults.
      {.name = "bytes after a NUL in a scene",
       .files = {{"X/scenes/Field.json", std::string("{\"objects\": []}\0garbage", 23)}},
       .args = "--headless --scene Field",
       .exit = 1,
       .message = "scenes/Field.json: a NUL byte at line 1, column 16: a JSON file is text"},
      {.name = "bytes after a NUL in a trace",
       .files = {{"t.jsonl", kTraceStart + std::string("{}\0{}\n", 6)}},
       .args = "--timeline t.svg --from-trace t.jsonl",
       .exit = 1,
       .message = "t.jsonl line 2: a NUL byte at line 1, column 3"},
      {.name = "timeline over a read-only file",
       .files = {{"ro.svg", "an earlier picture"}},
       .args = "--timeline ro.svg --scene Game1",
       .exit = 1,
       .message = "--timeline: cannot write ro.svg: the file is read-only",
       .setup = "chmod 444 ro.svg"},
      {.name = "trace over a read-only file",
       .files = {{"ro.jsonl", "an earlier trace"}},
       .args = "--headless --seconds 0.1 --trace ro.jsonl",
       .exit = 1,
       .message = "cannot write the trace to ro.jsonl: the file is read-only",
       .setup = "chmod 444 ro.jsonl"},
      {.name = "timeline through a link",
       .files = {{"real.svg", "an earlier picture"}},
       .args = "--timeline link.svg --scene Game1",
       .message = "drew Game1 to link.svg",
       .written = {"real.svg"},
       .after = "test -L link.svg && grep -q '</svg>' real.svg",
       .setup = "ln -s real.svg link.svg"},
  };
  for (Case& k : c) {
    if ((k.args + k.shell + k.setup).find("walk.json") != std::string::npos)
      k.files.push_back(
          {"walk.json", read_text(fs::path(REDLIGHT_SOURCE_DIR) / "tests/player/walk.json")});
  }
  return c;
}

// What is in a folder, file by file: each entry's kind, mode and contents (a fingerprint of the
// bytes; size and time for a file too big to read in a test), or a link's target. Pipes and
// devices are not opened.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) continue;
    std::string what = std::to_string(st.st_mode) + " ";
    if (S_ISLNK(st.st_mode)) {
      what += "link to " + fs::read_symlink(p).string();
    } else if (S_ISREG(st.st_mode) && st.st_size <= (64 << 20)) {
      what += fingerprint_text(fingerprint(read_text(p)));
    } else if (S_ISREG(st.st_mode)) {
      what += std::to_string(st.st_size) + " bytes, changed " + std::to_string(st.st_mtime);
    }
    out[p.lexically_relative(dir).string()] = what;
  }
  return out;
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
  // Runs the game in `dir` (assets from dir/X unless the case's shell says otherwise, the game's
  // path in $GAME); returns the exit code and what it printed.
  static int run_in(const fs::path& dir, const std::string& before, const fs::path& binary,
                    const std::string& args, std::string& out, const std::string& shell = "") {
    const fs::path log = dir / "out.log";
    const std::string command = "cd '" + dir.string() + "' && export REDLIGHT_ASSETS='" +
                                (dir / "X").string() + "' GAME='" + binary.string() + "' && " +
                                before + " { " + (shell.empty() ? "\"$GAME\" " + args : shell) +
                                "; } >'" + log.string() + "' 2>&1";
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
    // The fixture as the run finds it, after the shell that sets it up.
    std::string out;
    if (!k.setup.empty()) {
      ASSERT_EQ(run_in(dir, "", game_binary(), "", out, k.setup), 0) << out;
    }
    fs::remove(dir / "out.log");
    const std::map<std::string, std::string> before = snapshot(dir);
    const int code = run_in(dir, k.before, game_binary(), k.args, out, k.shell);
    EXPECT_EQ(code, k.exit) << out;
    EXPECT_NE(out.find(k.message), std::string::npos) << "expected \"" << k.message << "\" in\n"
                                                      << out;
    // Nothing from a file or a flag reaches the terminal raw: no escape, no byte that is no
    // UTF-8 (a UTF-16 file's).
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "a raw escape byte was printed";
    EXPECT_EQ(out.find('\xff'), std::string::npos) << "a raw 0xff byte was printed";
    if (!k.after.empty()) {
      std::string checked;
      EXPECT_EQ(run_in(dir, "", game_binary(), "", checked, k.after), 0)
          << "after: " << k.after << "\n"
          << checked;
    }
    // Every input and earlier output as it was; nothing new but what the run may write.
    std::map<std::string, std::string> now = snapshot(dir);
    now.erase("out.log");
    for (const auto& [file, what] : before) {
      if (std::find(k.written.begin(), k.written.end(), file) != k.written.end()) continue;
      EXPECT_EQ(now.count(file) ? now[file] : "(gone)", what) << file << " was changed";
    }
    for (const auto& [file, what] : now)
      EXPECT_TRUE(before.count(file) ||
                  std::find(k.written.begin(), k.written.end(), file) != k.written.end())
          << file << " was left behind";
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
