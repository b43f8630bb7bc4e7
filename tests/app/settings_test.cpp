// Settings between runs, and the front end's command-line values.

#include "app/windowed/settings.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/windowed/windowed.hpp"
#include "platform/json_file.hpp"
#include "platform/load_error.hpp"
#include "platform/log.hpp"
#include "temp_assets.hpp"

namespace rl {
namespace {

std::string read_text(const std::filesystem::path& p);

TEST(Settings, BadDocumentsNameTheFieldAndReason) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"([1])", "settings.json: expected an object {\"volume\": ..., ...}"},
      {R"({"volume": 2})", "settings.json: /volume: expected a number from 0 to 1"},
      {R"({"volume": "loud"})", "settings.json: /volume: expected a number from 0 to 1"},
      {R"({"muted": 1})", "settings.json: /muted: expected true or false"},
      {R"({"ghosts": "off"})", "settings.json: /ghosts: expected true or false"},
      {R"({"colour": 1})",
       "settings.json: /colour: unknown setting (there are volume, muted, fullscreen, vibration, "
       "ghosts)"},
      {R"({"vibration": "yes"})", "settings.json: /vibration: expected true or false"},
      {R"({"volume": 1e309})", "settings.json: /volume: a number beyond the range of a double"},
      {R"({"volume": 0.5, "volume": 0.2})", "settings.json: /volume: duplicate key \"volume\""},
  };
  for (const Case& c : cases) {
    try {
      Settings::parse(parse_json_text(c.json, "settings.json"), "settings.json");
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  const Settings s = Settings::parse(
      nlohmann::json::parse(
          R"({"volume": 0.25, "muted": true, "fullscreen": true, "ghosts": false})"),
      "s.json");
  EXPECT_FLOAT_EQ(s.volume, 0.25f);
  EXPECT_TRUE(s.muted);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_FALSE(s.ghosts);
  EXPECT_TRUE(Settings{}.ghosts) << "ghosts show unless turned off";
  EXPECT_TRUE(s.vibration) << "on unless the file says otherwise";
  EXPECT_FALSE(
      Settings::parse(nlohmann::json::parse(R"({"vibration": false})"), "s.json").vibration);
}

// A file that cannot be read says why on the settings screen (the field and the reason, not the
// file's name), is left alone, and is written over only once the player resets the settings.
TEST(Settings, AnUnreadableFileIsShownAndReplacedOnlyByAReset) {
  testing::TempAssets dir;
  Log log;
  const auto path = dir.root() / "settings.json";
  const std::string broken = R"({"volume": "loud"})";
  std::ofstream(path) << broken;
  Settings s = Settings::load(path, log);
  EXPECT_EQ(s.problem(), "/volume: expected a number from 0 to 1");
  s.volume = 0.4f;
  EXPECT_FALSE(s.save(path, log));
  EXPECT_EQ(read_text(path), broken);

  s.reset();
  EXPECT_EQ(s.problem(), "");
  EXPECT_FLOAT_EQ(s.volume, Settings{}.volume);
  ASSERT_TRUE(s.save(path, log));
  const Settings back = Settings::load(path, log);
  EXPECT_EQ(back.problem(), "");
  EXPECT_FLOAT_EQ(back.volume, Settings{}.volume);
  EXPECT_FALSE(back.changed());

  // Saved once, a setting changed again is saved again (a browser page saves at every change).
  s.muted = true;
  ASSERT_TRUE(s.save(path, log));
  EXPECT_TRUE(Settings::load(path, log).muted);
  EXPECT_FALSE(s.changed());
  std::ofstream(path) << "{not json";
  EXPECT_EQ(Settings::load(path, log).problem().rfind("malformed JSON", 0), 0u);
}

TEST(Settings, MissingOrBrokenFilesGiveDefaultsAndSavedOnesComeBack) {
  testing::TempAssets dir;
  Log log;
  LogCapture capture;
  log.add_sink(capture.sink());
  const auto path = dir.root() / "redlight" / "settings.json";

  Settings fresh = Settings::load(path, log);  // missing: defaults, quietly
  EXPECT_FLOAT_EQ(fresh.volume, Settings{}.volume);
  EXPECT_TRUE(capture.lines.empty());

  fresh.volume = 0.5f;
  fresh.muted = true;
  ASSERT_TRUE(fresh.save(path, log));
  const Settings back = Settings::load(path, log);
  EXPECT_FLOAT_EQ(back.volume, 0.5f);
  EXPECT_TRUE(back.muted);

  for (const char* broken : {"{not json", R"({"volume": -1})"}) {
    std::ofstream(path) << broken;
    capture.lines.clear();
    const Settings s = Settings::load(path, log);
    EXPECT_FLOAT_EQ(s.volume, Settings{}.volume) << broken;
    ASSERT_EQ(capture.count(LogLevel::warning), 1u) << broken;
    EXPECT_TRUE(capture.contains(path.string())) << broken;
  }
  std::filesystem::remove(path);
  std::filesystem::create_directories(path);  // a folder where the file should be
  capture.lines.clear();
  EXPECT_FLOAT_EQ(Settings::load(path, log).volume, Settings{}.volume);
  EXPECT_EQ(capture.count(LogLevel::warning), 1u);
}

std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `save` in a child process whose files may not grow past 16 bytes (SIGXFSZ ignored, so a
// write past it fails as on a full disk); returns what save returned.
bool save_on_a_full_disk(const std::function<bool()>& save) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(save() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The file the player keeps is never lost: it is written only when a setting changed, never over
// a file that could not be read, never over a read-only one, through a link to its target, and
// a failed write leaves the old file whole.
TEST(Settings, TheFileIsWrittenOnlyWhenItSafelyCanBe) {
  namespace fs = std::filesystem;
  testing::TempAssets dir;
  Log log;
  LogCapture capture;
  log.add_sink(capture.sink());
  const fs::path path = dir.root() / "settings.json";
  const std::string good = "{\"volume\": 0.3}\n";
  struct Case {
    const char* name;
    std::function<void()> make;  // the file as it is before the run
    bool change;                 // the player changes the volume during the run
    bool saved;                  // what save() returns
    std::function<void()> check;
  };
  auto unchanged = [&](const std::string& text) {
    return [&, text] { EXPECT_EQ(read_text(path), text); };
  };
  Case cases[] = {
      {"nothing changed", [&] { std::ofstream(path) << good; }, false, true, unchanged(good)},
      {"malformed", [&] { std::ofstream(path) << "{\"volume\": 0.3,"; }, true, false,
       unchanged("{\"volume\": 0.3,")},
      {"a value out of range", [&] { std::ofstream(path) << "{\"volume\": 1e309}"; }, true, false,
       unchanged("{\"volume\": 1e309}")},
      {"unreadable: a folder",
       [&] {
         fs::remove(path);
         fs::create_directories(path);
       },
       true, false, [&] { EXPECT_TRUE(fs::is_directory(path)); }},
      {"read-only",
       [&] {
         fs::remove_all(path);
         std::ofstream(path) << good;
         chmod(path.c_str(), 0444);
       },
       true, false, unchanged(good)},
      {"a symbolic link",
       [&] {
         fs::remove(path);
         std::ofstream(dir.root() / "real.json") << good;
         fs::create_symlink("real.json", path);
       },
       true, true,
       [&] {
         EXPECT_TRUE(fs::is_symlink(path));
         EXPECT_NE(read_text(dir.root() / "real.json").find("0.5"), std::string::npos);
       }},
      {"changed",
       [&] {
         fs::remove(path);
         std::ofstream(path) << good;
       },
       true, true, [&] { EXPECT_NE(read_text(path).find("0.5"), std::string::npos); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    Settings s = Settings::load(path, log);
    if (c.change) s.volume = 0.5f;
    EXPECT_EQ(s.save(path, log), c.saved);
    c.check();
    for (const auto& e : fs::directory_iterator(dir.root()))
      EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();
  }
  // A full disk: the old file stays whole and the failure is reported.
  fs::remove(path);
  std::ofstream(path) << good;
  Settings s = Settings::load(path, log);
  s.volume = 0.5f;
  EXPECT_FALSE(save_on_a_full_disk([&] { return s.save(path, log); }));
  EXPECT_EQ(read_text(path), good);
  for (const auto& e : fs::directory_iterator(dir.root()))
    EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();
}

// Two games running at once, each saving what its player changed: neither loses the other's
// setting, whichever saves last; and an unfinished copy a killed game left beside the file goes.
TEST(Settings, TwoGamesKeepEachOthersChanges) {
  namespace fs = std::filesystem;
  testing::TempAssets dir;
  Log log;
  const fs::path path = dir.root() / "settings.json";
  std::ofstream(path) << "{\"volume\": 0.3}\n";
  const fs::path stale = dir.root() / "settings.json.new-123456";
  std::ofstream(stale) << "{\"vol";
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));

  Settings first = Settings::load(path, log);
  Settings second = Settings::load(path, log);
  first.muted = true;
  ASSERT_TRUE(first.save(path, log));
  second.fullscreen = true;
  second.vibration = false;
  second.ghosts = false;
  ASSERT_TRUE(second.save(path, log));
  // The first game goes on: a later change of its own keeps the second's fullscreen.
  first.volume = 0.6f;
  ASSERT_TRUE(first.save(path, log));

  const Settings now = Settings::load(path, log);
  EXPECT_TRUE(now.muted);
  EXPECT_TRUE(now.fullscreen);
  EXPECT_FALSE(now.vibration);
  EXPECT_FALSE(now.ghosts);
  EXPECT_FLOAT_EQ(now.volume, 0.6f);
  EXPECT_FALSE(fs::exists(stale));

  // A game saving over a file that stopped reading while it ran leaves it alone.
  std::ofstream(path) << "{\"volume\": ";
  first.muted = false;
  EXPECT_FALSE(first.save(path, log));
  EXPECT_EQ(read_text(path), "{\"volume\": ");
}

TEST(Settings, PlaceFollowsTheEnvironment) {
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old_xdg ? old_xdg : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(Settings::default_path(), std::filesystem::path("/tmp/cfg/redlight/settings.json"));
  setenv("XDG_CONFIG_HOME", "", 1);
  const char* home = std::getenv("HOME");
  if (home && *home) {
    EXPECT_EQ(Settings::default_path(),
              std::filesystem::path(home) / ".config" / "redlight" / "settings.json");
  }
  if (old_xdg)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST(ScreenshotTime, SceneTimeOrSceneAtTime) {
  struct Case {
    const char* text;
    bool ok;
    const char* scene;
    double t;
  } cases[] = {{"2.5", true, "", 2.5}, {"Game1@11.5", true, "Game1", 11.5},
               {"0", true, "", 0.0},   {"-1", false, "", 0},
               {"@3", false, "", 0},   {"Game1@", false, "", 0},
               {"3s", false, "", 0},   {"", false, "", 0}};
  for (const Case& c : cases) {
    ScreenshotRequest r;
    EXPECT_EQ(parse_screenshot_time(c.text, r), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(r.scene, c.scene);
    EXPECT_DOUBLE_EQ(r.t, c.t);
  }
}

}  // namespace
}  // namespace rl
