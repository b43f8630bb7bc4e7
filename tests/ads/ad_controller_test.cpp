// The ad controller over the simulated advert service, on the trace and the log: start-up
// (initialise in test mode, banner at the bottom centre once ready, kept across loads), the three
// outcome messages for each advert behaviour, a second controller, the banner's hide and show,
// and a game id that never shows.

#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "ads/ad_controller.hpp"
#include "app/setup/setup.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/engine.hpp"
#include "temp_assets.hpp"

namespace rl {

// The controller's result handler, reached with values of the test's choosing.
struct AdControllerProbe {
  static void handle(AdController& c, int result) { c.HandleShowResult(result); }
};

namespace {

using nlohmann::json;
constexpr float kDt = 1.0f / 60.0f;

class Ads {
 public:
  explicit Ads(AdvertSettings settings = {}) : engine(config()) {
    install_game(engine);
    engine.system<AdvertService>()->configure(settings);
    engine.log().add_sink(log.sink());
    engine.trace().open_memory();
    assets.write("scenes/Menu.json", R"({"objects": [
        {"id": "ads", "name": "Ads", "components": [{"type": "orvaneadsRVB"}]}]})");
    assets.write("scenes/Other.json", R"({"objects": []})");
    engine.set_scene_list({"Menu", "Other"});
    engine.load_scene_now("Menu");
  }
  EngineConfig config() {
    EngineConfig c;
    c.assets_root = assets.root();
    return c;
  }
  void run_for(double seconds) {
    const double end = engine.time() + seconds;
    while (engine.time() < end - 1e-9) engine.frame(kDt);
  }
  std::vector<json> ad_events(const std::string& action) const {
    std::vector<json> out;
    std::istringstream in(const_cast<Engine&>(engine).trace().memory());
    for (std::string line; std::getline(in, line);) {
      const json e = json::parse(line);
      if (e["event"] == "ad" && e["action"] == action) out.push_back(e);
    }
    return out;
  }
  AdvertService& service() { return *engine.system<AdvertService>(); }

  testing::TempAssets assets;
  LogCapture log;
  Engine engine;
};

TEST(AdController, StartInitialisesInTestModeAndShowsTheBannerWhenReady) {
  Ads a;
  a.engine.frame(kDt);
  const auto init = a.ad_events("init");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0]["test_mode"], true);
  EXPECT_TRUE(a.service().test_mode());
  const auto position = a.ad_events("banner_position");
  ASSERT_EQ(position.size(), 1u);
  EXPECT_EQ(position[0]["position"], "bottom_center");
  EXPECT_EQ(a.service().banner_position(), BannerPosition::bottom_center);
  EXPECT_TRUE(a.ad_events("banner_show").empty());
  // Ready after the service's load (1 s): the first poll at or after it shows the banner, once.
  a.run_for(5.0);
  const auto shown = a.ad_events("banner_show");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["placement"], "BannerOrvane");
  EXPECT_NEAR(shown[0]["t"].get<double>(), 1.0, kDt);
  EXPECT_TRUE(a.service().banner_visible());
  EXPECT_EQ(a.engine.routines().running(), 0u);
  // The controller's object outlives the menu.
  a.engine.load_scene_now("Other");
  a.engine.frame(kDt);
  ASSERT_TRUE(AdController::Instance(a.engine));
  AdController::Instance(a.engine)->Showvideo();
  a.run_for(6.0);
  EXPECT_TRUE(a.log.contains("Video completed - Offer a reward to the player"));
}

TEST(AdController, OutcomeOfEachBehaviourGoesToTheLog) {
  struct Case {
    AdBehaviour behaviour;
    float seconds;
    LogLevel level;
    const char* message;
    double after;  // seconds from the request to the result
    const char* result;
    bool covers;  // the video reached the screen, so no game time passed until its result
  };
  const Case cases[] = {
      {AdBehaviour::finish, 5.0f, LogLevel::info, "Video completed - Offer a reward to the player",
       5.0, "finished", true},
      {AdBehaviour::finish, 0.0f, LogLevel::info, "Video completed - Offer a reward to the player",
       kDt, "finished", true},
      {AdBehaviour::skip, 4.0f, LogLevel::warning, "Video was skipped - Do NOT reward the player",
       2.0, "skipped", true},
      {AdBehaviour::fail, 5.0f, LogLevel::error, "Video failed to show", kDt, "failed", false},
      {AdBehaviour::unsupported, 5.0f, LogLevel::error, "Video failed to show", kDt, "failed",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(to_string(c.behaviour)) + " " + std::to_string(c.seconds));
    Ads a({c.behaviour, c.seconds, 1.0f});
    a.run_for(2.0);
    for (bool reward : {false, true}) {
      a.log.lines.clear();
      const double asked = a.engine.app_time();
      const double game_asked = a.engine.time();
      if (reward)
        AdController::Instance(a.engine)->Showreward();
      else
        AdController::Instance(a.engine)->Showvideo();
      // Never in the same call: the result comes in a later frame.
      EXPECT_TRUE(a.log.lines.empty());
      while (a.log.lines.empty() && a.engine.app_time() < asked + 10.0) a.engine.frame(kDt);
      ASSERT_EQ(a.log.lines.size(), 1u);
      EXPECT_EQ(a.log.lines[0].level, c.level);
      EXPECT_EQ(a.log.lines[0].message, c.message);
      EXPECT_NEAR(a.engine.app_time() - asked, c.after, 1.5 * kDt);
      if (c.covers)
        EXPECT_EQ(a.engine.time(), game_asked);
      else
        EXPECT_NEAR(a.engine.time() - game_asked, c.after, 1.5 * kDt);
      EXPECT_FALSE(a.engine.scene_held());
      const auto result = a.ad_events("result").back();
      EXPECT_EQ(result["placement"], reward ? "RewardOrvane" : "InterstitialOrvane");
      EXPECT_EQ(result["result"], c.result);
    }
  }
}

TEST(AdController, UnsupportedDeviceIsNotInitialisedAndTheBannerWaitGoesOn) {
  Ads a({AdBehaviour::unsupported, 5.0f, 1.0f});
  a.run_for(10.0);
  EXPECT_TRUE(a.ad_events("init").empty());
  EXPECT_TRUE(a.ad_events("banner_show").empty());
  EXPECT_EQ(a.ad_events("banner_position").size(), 1u);
  EXPECT_EQ(a.engine.routines().running(), 1u);  // still polling every 0.5 s
}

TEST(AdController, RequestsBeforeReadyOrWhilePlayingArePassedOnAndFail) {
  Ads a;
  a.engine.frame(kDt);
  AdController::Instance(a.engine)->Showvideo();  // before the placement has loaded
  a.run_for(0.1);
  EXPECT_EQ(a.ad_events("show").size(), 1u);
  EXPECT_EQ(a.ad_events("result").back()["result"], "failed");
  a.run_for(2.0);
  AdController::Instance(a.engine)->Showvideo();
  a.engine.frame(kDt);
  AdController::Instance(a.engine)->Showreward();  // the interstitial is still on screen
  a.run_for(6.0);
  const auto results = a.ad_events("result");
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[1]["placement"], "RewardOrvane");
  EXPECT_EQ(results[1]["result"], "failed");
  EXPECT_EQ(results[2]["placement"], "InterstitialOrvane");
  EXPECT_EQ(results[2]["result"], "finished");
}

TEST(AdController, ASecondControllerReplacesInstanceAndInitialisesAgain) {
  Ads a;
  a.engine.frame(kDt);
  AdController* first = AdController::Instance(a.engine).get();
  ASSERT_NE(first, nullptr);
  // A reloaded menu brings a second controller; the first stays alive, kept across loads.
  a.engine.load_scene_now("Menu");
  a.engine.frame(kDt);
  AdController* second = AdController::Instance(a.engine).get();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_TRUE(Ref<AdController>(first).alive());
  EXPECT_EQ(a.ad_events("init").size(), 2u);
  a.run_for(3.0);
  EXPECT_EQ(a.ad_events("banner_show").size(), 2u);  // each controller's wait showed it once
}

TEST(AdController, ResultValuesOutsideTheThreeWriteNothing) {
  Ads a;
  a.engine.frame(kDt);
  AdController& c = *AdController::Instance(a.engine);
  for (int v : {-1, 3, 7}) AdControllerProbe::handle(c, v);
  EXPECT_TRUE(a.log.lines.empty());
  AdControllerProbe::handle(c, 1);
  ASSERT_EQ(a.log.lines.size(), 1u);
  EXPECT_EQ(a.log.lines[0].level, LogLevel::warning);
}

TEST(AdController, HidebannerKeepsTheBannerForShowbanner) {
  Ads a;
  a.run_for(2.0);
  ASSERT_TRUE(a.service().banner_visible());
  AdController::Instance(a.engine)->Hidebanner();
  const auto hide = a.ad_events("banner_hide");
  ASSERT_EQ(hide.size(), 1u);
  EXPECT_EQ(hide[0]["destroy"], false);
  EXPECT_FALSE(a.service().banner_visible());
  AdController::Instance(a.engine)->Showbanner();
  EXPECT_TRUE(a.service().banner_visible());  // kept loaded: back at once
  EXPECT_EQ(a.ad_events("banner_show").back()["placement"], "BannerOrvane");
  // A destroyed banner loads again before it shows.
  a.service().banner_hide(true);
  a.service().banner_show("BannerOrvane");
  EXPECT_FALSE(a.service().banner_visible());
  a.run_for(1.1);
  EXPECT_TRUE(a.service().banner_visible());
}

TEST(AdController, TheGameIdIsNeverWrittenAnywhere) {
  Ads a;
  a.run_for(2.0);
  AdController::Instance(a.engine)->Showvideo();
  AdController::Instance(a.engine)->Showreward();
  a.run_for(6.0);
  EXPECT_EQ(a.engine.trace().memory().find(REDLIGHT_AD_GAME_ID), std::string::npos);
  for (const auto& line : a.log.lines)
    EXPECT_EQ(line.message.find(REDLIGHT_AD_GAME_ID), std::string::npos);
  EXPECT_TRUE(a.service().initialised());
}

}  // namespace
}  // namespace rl
