// A video advert covers the game as on a phone: while it shows over a level, the trace's scene
// time stands still and the level underneath does nothing, whether the advert came with the
// menu's start, a win scene's next level or a retry; the level then starts its clock after the
// advert. The menu's own wait after Start runs under its advert. And a clock whose countdown ran
// out reads 00:00.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "hardening/game_run.hpp"
#include "platform/adverts/advert_service.hpp"
#include "real_levels.hpp"

namespace rl {
namespace {

using testing::GameRun;
using testing::json;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kAdSeconds = 15.0f;

struct Span {
  std::string placement;
  std::string scene_after;           // the scene the advert ended in
  std::size_t show = 0, result = 0;  // line indexes
};

// Every video that reached the screen, from its show to its result, checked on the way: no line
// of a level in between has a scene time other than the show's (or 0, in a level loaded under
// the advert), and the advert lasted its whole length in frames. The menu, whose scene runs
// under its advert, is left out of the scene-time check.
std::vector<Span> check_adverts_hold_the_scene(const std::vector<json>& lines) {
  std::vector<Span> spans;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const json& l = lines[i];
    if (l["event"] != "ad" || l["action"] != "show") continue;
    std::size_t r = i + 1;
    while (r < lines.size() && !(lines[r]["event"] == "ad" && lines[r]["action"] == "result")) ++r;
    if (r == lines.size()) {
      ADD_FAILURE() << "the advert shown at line " << i << " never ended";
      break;
    }
    if (lines[r]["result"] == "failed") continue;  // never on screen
    Span s{l["placement"], lines[r]["scene"], i, r};
    const double t = l["t"];
    for (std::size_t k = i + 1; k <= r; ++k) {
      if (lines[k]["scene"] == "Menu") continue;
      const bool same = lines[k]["scene"] == l["scene"];
      if (lines[k]["t"].get<double>() != (same ? t : 0.0)) {
        ADD_FAILURE() << "scene time moved under the advert: " << lines[k].dump();
        break;
      }
    }
    const auto frames = lines[r]["frame"].get<long long>() - l["frame"].get<long long>();
    EXPECT_NEAR(static_cast<double>(frames), kAdSeconds / kDt, 2.0);
    spans.push_back(s);
  }
  return spans;
}

// The index of the first line at or after `from` with the event and object given.
std::size_t first_of(const std::vector<json>& lines, std::size_t from, const char* event,
                     const char* object) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i]["event"] == event && lines[i].value("object", "") == object) return i;
  return lines.size();
}

void long_adverts(GameRun& run) {
  AdvertService* ads = run.engine.system<AdvertService>();
  ads->configure({AdBehaviour::finish, kAdSeconds, ads->settings().load_seconds});
}

TEST(AdvertPause, TheMenuAndNextLevelFlowsWaitUnderTheAdvert) {
  GameRun run;
  long_adverts(run);
  run.engine.load_scene_now(run.engine.scene_list().front());
  std::FILE* out = std::fopen("/dev/null", "w");
  {
    Autoplay autoplay(run.engine, out);
    for (int i = 0; i < 60 * 400 && !autoplay.finished(); ++i) {
      autoplay.before_frame();
      run.engine.frame(kDt);
      autoplay.after_frame();
    }
    EXPECT_TRUE(autoplay.succeeded());
  }
  std::fclose(out);
  const std::vector<json> lines = run.trace_lines();
  const std::vector<Span> spans = check_adverts_hold_the_scene(lines);
  // Start on the menu, then next level from every win scene but the last ("Win1" to "Win3" as
  // the game ships). The menu's wait is shorter than this advert: the first level loads under it
  // and waits.
  std::vector<std::string> after = {testing::shipped_levels().first().scene};
  for (const WinRow& w : testing::shipped_levels().win_controllers())
    after.push_back(w.next_scene);
  ASSERT_EQ(spans.size(), after.size());
  for (std::size_t k = 0; k < spans.size(); ++k) EXPECT_EQ(spans[k].scene_after, after[k]) << k;
  for (std::size_t k = 0; k < spans.size(); ++k) {
    // The level loaded under the advert starts, clock and level sound, only after it.
    const std::size_t clock = first_of(lines, spans[k].show, "text", "Clock");
    const std::size_t sound = first_of(lines, spans[k].show, "audio", "LevelSound");
    EXPECT_GT(clock, spans[k].result) << spans[k].scene_after;
    EXPECT_GT(sound, spans[k].result) << spans[k].scene_after;
    ASSERT_LT(clock, lines.size());
    EXPECT_NEAR(lines[clock]["t"].get<double>(), kDt, 1e-6);  // its first tick
  }
  // The menu's start loads "Game1" six seconds after the press, under the advert.
  for (std::size_t i = spans[0].show; i < lines.size(); ++i) {
    if (lines[i]["event"] != "scene") continue;
    EXPECT_EQ(lines[i]["name"], "Game1");
    const auto frames =
        lines[i]["frame"].get<long long>() - lines[spans[0].show]["frame"].get<long long>();
    EXPECT_NEAR(static_cast<double>(frames), 6.0 / kDt, 2.0);
    break;
  }
}

// With the default five-second advert, Start leads to the level's first frame six seconds after
// the press (the menu's wait ran under the advert, which closed a second before), and to no more
// than six and a half when the player skips it.
TEST(AdvertPause, StartToTheFirstLevelFrameTakesSixSeconds) {
  for (AdBehaviour behaviour : {AdBehaviour::finish, AdBehaviour::skip}) {
    SCOPED_TRACE(to_string(behaviour));
    GameRun run;
    AdvertService* ads = run.engine.system<AdvertService>();
    ads->configure({behaviour, 5.0f, ads->settings().load_seconds});
    const json script = {{"entries", {{{"t", 1.5}, {"scene", "Menu"}, {"click", "StartButton"}}}}};
    run.play(script, run.engine.scene_list().front(), 10.0, [](std::size_t) { return kDt; });
    const std::vector<json> lines = run.trace_lines();
    std::size_t click = lines.size(), clock = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (click == lines.size() && lines[i]["event"] == "click") click = i;
      if (lines[i]["event"] == "text" && lines[i]["object"] == "Clock") {
        clock = i;
        break;
      }
    }
    ASSERT_LT(click, lines.size());
    ASSERT_LT(clock, lines.size());
    EXPECT_EQ(lines[clock]["scene"], "Game1");
    const double seconds = static_cast<double>(lines[clock]["frame"].get<long long>() -
                                               lines[click]["frame"].get<long long>()) *
                           kDt;
    EXPECT_LE(seconds, 6.5);
    EXPECT_NEAR(seconds, 6.0 + kDt, 1.5 * kDt);
  }
}

TEST(AdvertPause, TheRetryFlowWaitsUnderTheRewardedVideo) {
  GameRun run;
  long_adverts(run);
  // Caught in "Game1" and retried (no advert), caught in "Game11" and retried: a rewarded video
  // over the new "Game1".
  const json script = {{"entries",
                        {{{"t", 1.5}, {"scene", "Menu"}, {"click", "StartButton"}},
                         {{"t", 0.5}, {"scene", "Game1"}, {"device", "touch"}, {"left", {0, 1}}},
                         {{"t", 20.0}, {"scene", "Game1"}, {"click", "Restart"}},
                         {{"t", 15.0}, {"scene", "Game11"}, {"click", "Restart"}},
                         {{"t", 0.0}, {"scene", "Game1"}, {"left", {0, 0}}}}}};
  run.play(script, run.engine.scene_list().front(), 80.0, [](std::size_t) { return kDt; });
  const std::vector<json> lines = run.trace_lines();
  const std::vector<Span> spans = check_adverts_hold_the_scene(lines);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[1].placement, "RewardOrvane");
  EXPECT_EQ(spans[1].scene_after, "Game1");
  EXPECT_EQ(lines[spans[1].show]["scene"], "Game11");
  const std::size_t clock = first_of(lines, spans[1].show, "text", "Clock");
  ASSERT_LT(clock, lines.size());
  EXPECT_GT(clock, spans[1].result);
  EXPECT_EQ(lines[clock]["value"], "00:49");  // the whole countdown is left
  EXPECT_NEAR(lines[clock]["t"].get<double>(), kDt, 1e-6);
}

TEST(LevelClock, ReadsZeroOnceTheCountdownHasRunOut) {
  GameRun run;
  run.engine.load_scene_now("Game4");
  run.run(30.0);
  std::string last;
  for (const json& l : run.trace_lines()) {
    if (l["event"] != "text" || l["object"] != "Clock") continue;
    const std::string value = l["value"];
    EXPECT_EQ(value.find('-'), std::string::npos) << value;
    last = value;
  }
  EXPECT_EQ(last, "00:00");
}

}  // namespace
}  // namespace rl
