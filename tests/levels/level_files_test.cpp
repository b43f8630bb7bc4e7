// The level files as the game reads them: the shipped ones make the catalogue the game plays (in
// level order, each win scene leading to the next level and the last one ending the game), and
// a faulty file is refused whole with its name, the JSON path and the reason: a field that is
// missing, unknown or of the wrong kind, watches or schedules out of shape, a name used twice,
// levels out of order, a retry into no level, and a name that is already a kind of the game.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/setup/setup.hpp"
#include "levels/level_catalogue.hpp"
#include "platform/engine.hpp"
#include "platform/load_error.hpp"
#include "real_levels.hpp"
#include "temp_assets.hpp"

namespace rl::testing {
namespace {

using json = nlohmann::json;
using Files = std::vector<std::pair<std::string, json>>;

// A level in the shape a designer writes one: a single layout with one runner and one finisher.
json level(int number, const std::string& code) {
  const std::string n = code.substr(1);
  json file = json::parse(R"({
    "level": 0, "win_scene": "",
    "layouts": [{
      "code": "", "scene": "", "countdown_start": 30, "watches": [20, 10], "final_cue": [2, 4],
      "retry_scene": "", "retry_advert": "rewarded", "field_length": 120, "look": {},
      "contestants": [
        {"name": "", "target": "Rebot", "lane": -4.0,
         "schedule": [["Idle", 30], ["Run", 29], ["Death", 20]]},
        {"name": "", "target": "Rebot", "lane": -2.0,
         "schedule": [["Idle", 30], ["Run", 29], ["Idle", 3]]}]}]})");
  file["level"] = number;
  file["win_scene"] = "Win" + n;
  json& layout = file["layouts"][0];
  layout["code"] = code;
  layout["scene"] = layout["retry_scene"] = "Game" + n;
  layout["contestants"][0]["name"] = "Anim1" + code;
  layout["contestants"][1]["name"] = "AnimWin" + code;
  return file;
}

Files two_levels() {
  return {{"levels/a.json", level(1, "G7")}, {"levels/b.json", level(2, "G8")}};
}

TEST(LevelFiles, TheShippedFilesMakeTheCatalogueInLevelOrder) {
  const LevelCatalogue& c = shipped_levels();
  ASSERT_FALSE(c.empty());
  int level = 0;
  for (const LevelRow& row : c.levels()) {
    EXPECT_GE(row.level, level) << row.code;
    EXPECT_LE(row.level, level + 1) << row.code << ": no level is left out";
    level = row.level;
    EXPECT_EQ(c.of_scene(row.scene), &row);
    EXPECT_EQ(c.row(row.code), &row);
    for (const ContestantTable& t : c.contestants_of(row)) {
      EXPECT_EQ(t.level, row.code);
      EXPECT_EQ(c.contestant(t.name), &t);
    }
  }
  EXPECT_EQ(c.level_count(), level);
  EXPECT_EQ(static_cast<int>(c.win_scenes().size()), level);
  EXPECT_EQ(&c.first(), &c.levels().front());
}

TEST(LevelFiles, EachWinSceneLeadsToTheNextLevelAndTheLastEndsTheGame) {
  Files files = two_levels();
  // Listed out of order: the level numbers decide.
  std::swap(files[0], files[1]);
  const LevelCatalogue c = LevelCatalogue::from_files(files);
  ASSERT_EQ(c.levels().size(), 2u);
  EXPECT_EQ(c.levels()[0].code, "G7");
  EXPECT_EQ(c.levels()[0].player, "PlayerG7");
  EXPECT_EQ(c.levels()[0].robot, "RebotG7");
  EXPECT_EQ(c.levels()[0].watch_schedule, "TimerSoundBloodG7");
  EXPECT_EQ(c.levels()[0].panels, "Manager7");
  EXPECT_EQ(c.levels()[0].over, "Over7");
  ASSERT_EQ(c.win_controllers().size(), 1u);
  EXPECT_EQ(c.win_controllers()[0].name, "Win7");
  EXPECT_EQ(c.win_controllers()[0].win_scene, "Win7");
  EXPECT_EQ(c.win_controllers()[0].next_scene, "Game8");
  EXPECT_TRUE(c.is_win_scene("Win7"));
  EXPECT_FALSE(c.is_last_win_scene("Win7"));
  EXPECT_TRUE(c.is_last_win_scene("Win8"));
  // The contestants' countdowns start at their first entry; the runner bleeds before its fall.
  const ContestantTable& runner = *c.contestant("Anim1G7");
  EXPECT_EQ(runner.countdown_start, 30.0f);
  EXPECT_TRUE(runner.is_runner());
  EXPECT_EQ(*runner.blood_window(), (Window{19.0f, 20.0f}));
  EXPECT_FALSE(c.contestant("AnimWinG7")->is_runner());
  // The windows follow from the watch tops.
  EXPECT_EQ(c.levels()[0].watch(1), (Window{7.0f, 10.0f}));
  EXPECT_EQ(c.levels()[0].check(1), (Window{9.0f, 10.0f}));
  EXPECT_EQ(c.levels()[0].cue(1), (Window{11.0f, 14.0f}));
}

struct Fault {
  const char* what;
  std::function<void(Files&)> change;
  const char* file;
  const char* path;
  const char* reason;  // the start of the reason
};

json& layout(Files& f, std::size_t file = 0) {
  return f[file].second["layouts"][0];
}
json& schedule(Files& f) {
  return layout(f)["contestants"][0]["schedule"];
}

TEST(LevelFiles, AFaultyFileIsRefusedWithItsNamePathAndReason) {
  const Fault faults[] = {
      {"a field misspelt", [](Files& f) { layout(f)["watchez"] = layout(f)["watches"]; },
       "levels/a.json", "/layouts/0/watchez", "unknown field"},
      {"a field missing", [](Files& f) { f[0].second.erase("win_scene"); }, "levels/a.json", "",
       "missing \"win_scene\""},
      {"no layouts", [](Files& f) { f[0].second["layouts"] = json::array(); }, "levels/a.json",
       "/layouts", "expected at least one item"},
      {"a number as text", [](Files& f) { layout(f)["countdown_start"] = "30"; }, "levels/a.json",
       "/layouts/0/countdown_start", "expected a number from 1"},
      {"a code out of shape", [](Files& f) { layout(f)["code"] = "L1"; }, "levels/a.json",
       "/layouts/0/code", "expected \"G\" and a number"},
      {"watches that rise",
       [](Files& f) {
         layout(f)["watches"] = json::array({10, 20});
       },
       "levels/a.json", "/layouts/0/watches/1", "watches must fall"},
      {"a cue window upside down",
       [](Files& f) {
         layout(f)["final_cue"] = json::array({4, 2});
       },
       "levels/a.json", "/layouts/0/final_cue/1", "expected a number from 4"},
      {"an unknown advert", [](Files& f) { layout(f)["retry_advert"] = "banner"; }, "levels/a.json",
       "/layouts/0/retry_advert", "expected \"none\" or \"rewarded\""},
      {"a schedule that starts running", [](Files& f) { schedule(f)[0][0] = "Run"; },
       "levels/a.json", "/layouts/0/contestants/0/schedule/0", "expected Idle first"},
      {"two Runs in a row",
       [](Files& f) {
         schedule(f)[2] = json::array({"Run", 20});
       },
       "levels/a.json", "/layouts/0/contestants/0/schedule/2", "expected Idle here"},
      {"thresholds that do not fall", [](Files& f) { schedule(f)[1][1] = 30; }, "levels/a.json",
       "/layouts/0/contestants/0/schedule/1", "thresholds must fall"},
      {"an entry after the Death",
       [](Files& f) {
         schedule(f).push_back(json::array({"Idle", 10}));
       },
       "levels/a.json", "/layouts/0/contestants/0/schedule/3", "nothing follows a Death entry"},
      {"a schedule that ends running", [](Files& f) { schedule(f).erase(2); }, "levels/a.json",
       "/layouts/0/contestants/0/schedule", "a schedule ends on Death"},
      {"a runner placed behind the start line",
       [](Files& f) { layout(f)["contestants"][0]["ahead"] = -1.5; }, "levels/a.json",
       "/layouts/0/contestants/0/ahead", "expected a number from 0"},
      {"an unknown action", [](Files& f) { schedule(f)[2][0] = "Fall"; }, "levels/a.json",
       "/layouts/0/contestants/0/schedule/2", "unknown action \"Fall\""},
      {"a contestant name used twice",
       [](Files& f) { layout(f, 1)["contestants"][0]["name"] = "Anim1G7"; }, "levels/b.json",
       "/layouts/0/contestants/0/name",
       "the class name \"Anim1G7\" is already used (levels/a.json"},
      {"a code used twice", [](Files& f) { layout(f, 1)["code"] = "G7"; }, "levels/b.json",
       "/layouts/0/code", "the code \"G7\" is already used"},
      {"two level 1s", [](Files& f) { f[1].second["level"] = 1; }, "levels/b.json", "/level",
       "level 1 is also levels/a.json"},
      {"a level left out", [](Files& f) { f[1].second["level"] = 3; }, "levels/b.json", "/level",
       "there is no level 2"},
      {"a retry into no level", [](Files& f) { layout(f)["retry_scene"] = "Game9"; },
       "levels/a.json", "/layouts/0/retry_scene", "\"Game9\" is no level scene"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    Files files = two_levels();
    fault.change(files);
    try {
      (void)LevelCatalogue::from_files(files);
      ADD_FAILURE() << "accepted";
    } catch (const LoadError& e) {
      EXPECT_EQ(e.file(), fault.file);
      EXPECT_EQ(e.path(), fault.path);
      EXPECT_EQ(e.reason().rfind(fault.reason, 0), 0u) << e.reason();
    }
  }
}

// A level file's name taking the place of a kind the game has is refused when the game is
// installed, at the place the file wrote it, before anything of the level is registered.
TEST(LevelFiles, ANameThatIsAlreadyAKindOfTheGameIsRefused) {
  for (const char* kind : {"Menu", "PlayerInput", "SceneExit"}) {
    SCOPED_TRACE(kind);
    TempAssets assets;
    json file = level(1, "G7");
    file["layouts"][0]["contestants"][1]["name"] = kind;
    assets.write("levels/level1.json", file.dump());
    EngineConfig config;
    config.assets_root = assets.root();
    Engine engine(config);
    try {
      install_game(engine);
      ADD_FAILURE() << "installed";
    } catch (const LoadError& e) {
      EXPECT_EQ(e.file(), "levels/level1.json");
      EXPECT_EQ(e.path(), "/layouts/0/contestants/1/name");
      EXPECT_NE(e.reason().find("is already a component kind of the game"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace rl::testing
