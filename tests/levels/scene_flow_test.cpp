// The scene flow on the trace, row by row: each button behind the network gate, the
// scene it loads and when, and the advert it asks for; the gate's no-internet panel; the menu's
// double press.

#include <gtest/gtest.h>

#include "level_fixture.hpp"
#include "platform/ui/ui_service.hpp"

namespace rl::testing {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// A scene holding one scene-flow controller of kind `kind` on an object, its no-internet panel
// and a button bound to `method`.
json controller_scene(const std::string& kind, const std::string& method) {
  json fields = json::object();
  fields["PanelInternet"] = LevelHarness::ref("internet");
  json objects = json::array();
  json controller = LevelHarness::object("flow", "Controller");
  controller["components"] = json::array();
  if (kind == "Menu")
    controller["components"].push_back(
        LevelHarness::comp("AudioSource", {{"clip", "audio/test.json"}}));
  controller["components"].push_back(LevelHarness::comp(kind, fields));
  objects.push_back(controller);
  objects.push_back(LevelHarness::object("internet", "PanelInternet"));
  json button = LevelHarness::object(
      "button", "TheButton",
      json::array({LevelHarness::comp(
          "UiButton", {{"on_click", json::array({{{"object", LevelHarness::ref("flow")},
                                                  {"component", kind},
                                                  {"method", method}}})}})}));
  objects.push_back(button);
  return json{{"objects", objects}};
}

json menu_scene() {
  json s = controller_scene("Menu", "StartButton");
  s["objects"].push_back(
      LevelHarness::object("ads", "Ads", json::array({LevelHarness::comp("orvaneadsRVB")})));
  return s;
}

struct Row {
  const char* from;
  const char* kind;
  const char* method;
  const char* loads;
  double after;        // seconds from the press to the load
  const char* advert;  // placement asked for at the press, or nullptr
};

const Row kRows[] = {
    {"Menu", "Menu", "StartButton", "Game1", 6.0, "InterstitialOrvane"},
    {"Win1", "Win1", "nextLevel", "Game2", 0.0, "InterstitialOrvane"},
    {"Win2", "Win2", "nextLevel", "Game3", 0.0, "InterstitialOrvane"},
    {"Win3", "Win3", "nextLevel", "Game4", 0.0, "InterstitialOrvane"},
    {"Game1", "Over1", "Restart", "Game11", 0.0, nullptr},
    {"Game11", "Over11", "Restart", "Game1", 0.0, "RewardOrvane"},
    {"Game2", "Over2", "Restart", "Game22", 0.0, "RewardOrvane"},
    {"Game22", "Over22", "Restart", "Game2", 0.0, "RewardOrvane"},
    {"Game3", "Over3", "Restart", "Game3", 0.0, "RewardOrvane"},
    {"Game4", "Over4", "Restart", "Game4", 0.0, "RewardOrvane"},
};

struct Press {
  std::vector<std::string> scenes;   // loaded after the press
  double load_after = -1.0;          // seconds from the press to the first load
  std::vector<std::string> adverts;  // placements asked for
  bool panel_shown = false;
  int sounds = 0;  // start sounds played
  int errors = 0;  // errors logged (the test advert service fails every video it is asked for)
};

// `from_menu` false: the tested scene is the first one, as a level opened from the command line,
// so no ad controller came before it.
Press press(const Row& row, Reachability network, int times = 1, bool from_menu = true) {
  LevelHarness h;
  std::map<std::string, json> scenes{{"Menu", menu_scene()}};
  if (std::string(row.from) != "Menu") scenes[row.from] = controller_scene(row.kind, row.method);
  // The ad controller comes from the menu and stays; then the tested scene.
  h.install_scenes(scenes, from_menu ? "Menu" : row.from);
  h.step(kDt);
  if (from_menu && std::string(row.from) != "Menu") {
    h.engine.load_scene_now(row.from);
    h.step(kDt);
  }
  h.set_network(network);
  const std::size_t before = h.lines.size();
  for (int i = 0; i < times; ++i) {
    h.engine.system<UiService>()->click(row.method);
    h.step(kDt);
  }
  const double pressed = h.engine.time() - kDt * (times - 1);
  while (h.engine.time() < pressed + 8.0) h.step(kDt);
  Press p;
  for (std::size_t i = before; i < h.lines.size(); ++i) {
    const json& e = h.lines[i];
    if (e["event"] == "scene") p.scenes.push_back(e["name"]);
    if (e["event"] == "ad" && e["action"] == "show") p.adverts.push_back(e["placement"]);
    if (e["event"] == "active" && e["object"] == "PanelInternet" && e["value"] == true)
      p.panel_shown = true;
    if (e["event"] == "audio" && e["object"] == "Controller" && e["action"] == "play") ++p.sounds;
    if (e["event"] == "log" && e["level"] == "error") ++p.errors;
  }
  // When the first load happened, counted in frames from the press.
  for (std::size_t i = before; i < h.lines.size(); ++i) {
    if (h.lines[i]["event"] == "scene") {
      const auto frames =
          h.lines[i]["frame"].get<std::int64_t>() - h.lines[before]["frame"].get<std::int64_t>();
      p.load_after = static_cast<double>(frames) * kDt;
      break;
    }
  }
  return p;
}

TEST(SceneFlow, EveryButtonOnline) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.kind) + "." + row.method);
    for (Reachability net : {Reachability::lan, Reachability::carrier}) {
      const Press p = press(row, net);
      ASSERT_EQ(p.scenes.size(), 1u);
      EXPECT_EQ(p.scenes[0], row.loads);
      EXPECT_NEAR(p.load_after, row.after, 1.5 * kDt);
      if (row.advert) {
        EXPECT_EQ(p.adverts, std::vector<std::string>{row.advert});
      } else {
        EXPECT_TRUE(p.adverts.empty());
      }
      EXPECT_FALSE(p.panel_shown);
    }
  }
}

// A level or win scene opened on its own has no ad controller: its buttons go on without one.
TEST(SceneFlow, EveryButtonOfASceneOpenedWithoutTheMenu) {
  for (const Row& row : kRows) {
    if (std::string(row.from) == "Menu") continue;
    SCOPED_TRACE(std::string(row.kind) + "." + row.method);
    const Press p = press(row, Reachability::lan, 1, false);
    EXPECT_EQ(p.scenes, std::vector<std::string>{row.loads});
    EXPECT_TRUE(p.adverts.empty());
    EXPECT_EQ(p.errors, 0);
  }
}

TEST(SceneFlow, EveryButtonOffline) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.kind) + "." + row.method);
    const Press p = press(row, Reachability::none);
    // The gate shows the no-internet panel and does nothing else.
    EXPECT_TRUE(p.scenes.empty());
    EXPECT_TRUE(p.adverts.empty());
    EXPECT_TRUE(p.panel_shown);
    EXPECT_EQ(p.sounds, 0);
  }
}

TEST(SceneFlow, StartPressedTwiceLoadsOnceAndAsksTwice) {
  const Press p = press(kRows[0], Reachability::lan, 2);
  EXPECT_EQ(p.scenes, std::vector<std::string>{"Game1"});
  EXPECT_EQ(p.adverts, (std::vector<std::string>{"InterstitialOrvane", "InterstitialOrvane"}));
  EXPECT_EQ(p.sounds, 2);
}

TEST(SceneFlow, StartOfflineThenOnline) {
  LevelHarness h;
  h.install_scenes({{"Menu", menu_scene()}}, "Menu");
  h.step(kDt);
  h.set_network(Reachability::none);
  h.engine.system<UiService>()->click("StartButton");
  h.step(kDt);
  EXPECT_TRUE(h.named("PanelInternet").active_self());
  EXPECT_EQ(h.engine.pending_calls(), 0u);
  h.set_network(Reachability::carrier);
  h.engine.system<UiService>()->click("StartButton");
  h.step(kDt);
  // The panel stays up until the scene changes.
  EXPECT_TRUE(h.named("PanelInternet").active_self());
  std::vector<std::string> loaded;
  for (int i = 0; i < 400 && loaded.empty(); ++i) loaded = h.step(kDt).scenes;
  EXPECT_EQ(loaded, std::vector<std::string>{"Game1"});
}

// Leaving the menu before its start call arrives drops the call.
TEST(SceneFlow, PendingStartIsDroppedWithTheMenu) {
  LevelHarness h;
  h.install_scenes({{"Menu", menu_scene()}}, "Menu");
  h.step(kDt);
  h.engine.system<UiService>()->click("StartButton");
  h.step(kDt);
  h.engine.load_scene("Win4");
  h.step(kDt);
  std::vector<std::string> loaded;
  for (int i = 0; i < 480; ++i) {
    const FrameRecord r = h.step(kDt);
    loaded.insert(loaded.end(), r.scenes.begin(), r.scenes.end());
  }
  EXPECT_TRUE(loaded.empty());
  EXPECT_EQ(h.engine.scene_name(), "Win4");
}

}  // namespace
}  // namespace rl::testing
