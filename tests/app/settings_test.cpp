// Settings between runs, and the front end's command-line values.

#include "app/windowed/settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/windowed/windowed.hpp"
#include "platform/load_error.hpp"
#include "platform/log.hpp"
#include "temp_assets.hpp"

namespace rl {
namespace {

TEST(Settings, BadDocumentsNameTheFieldAndReason) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"([1])", "settings.json: expected an object {\"volume\": ..., ...}"},
      {R"({"volume": 2})", "settings.json: /volume: expected a number from 0 to 1"},
      {R"({"volume": "loud"})", "settings.json: /volume: expected a number from 0 to 1"},
      {R"({"muted": 1})", "settings.json: /muted: expected true or false"},
      {R"({"colour": 1})",
       "settings.json: /colour: unknown setting (there are volume, muted, fullscreen)"},
  };
  for (const Case& c : cases) {
    try {
      Settings::parse(nlohmann::json::parse(c.json), "settings.json");
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  const Settings s = Settings::parse(
      nlohmann::json::parse(R"({"volume": 0.25, "muted": true, "fullscreen": true})"), "s.json");
  EXPECT_FLOAT_EQ(s.volume, 0.25f);
  EXPECT_TRUE(s.muted);
  EXPECT_TRUE(s.fullscreen);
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
