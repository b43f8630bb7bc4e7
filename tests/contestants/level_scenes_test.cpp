// The contestants of the game's own level scenes (every layout of the catalogue), played headless
// at 60 frames a second: each level holds exactly its classes and their targets; the finisher
// crosses the red line before the countdown runs out; every runner falls on the field and lies
// where it fell; nobody moves while the robot looks; and the trace shows their bools, their blood
// and their poses.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/setup/pose_trace.hpp"
#include "app/setup/setup.hpp"
#include "levels/countdown.hpp"
#include "levels/level_catalogue.hpp"
#include "platform/animation/animator.hpp"
#include "platform/engine.hpp"
#include "platform/navigation/nav_agent.hpp"
#include "real_levels.hpp"

namespace rl {
namespace {

using json = nlohmann::json;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kBraking = 0.4f;  // seconds a running contestant may take to stop

const ContestantTable* table_of(const Component& c) {
  return testing::shipped_levels().contestant(c.type().name);
}

// Whether a Run entry holds anywhere in [lo, hi] of the contestant's own countdown.
bool runs_within(const ContestantTable& t, float lo, float hi) {
  for (std::size_t i = 0; i < t.entries.size(); ++i) {
    if (t.entries[i].action != ContestantAction::Run) continue;
    const float below = i + 1 < t.entries.size() ? t.entries[i + 1].threshold : -1e9f;
    if (below < hi && t.entries[i].threshold >= lo) return true;
  }
  return false;
}

struct Watched {
  const ContestantTable* table;
  GameObject* object;
  Animator* animator;
  NavAgent* agent;
  bool fallen = false;
  Vec3 fell_at{0.0f};
  float crossed_at = -1e9f;  // the level's countdown when it first stood past the line
};

class LevelScene : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelScene, ContestantsRunStandAndFallOnTheField) {
  const LevelRow& level = testing::shipped_level_of_scene(GetParam());
  Engine engine;
  install_game(engine);
  engine.add_system<PoseTrace>(PoseTrace::game_kinds());
  LogCapture log;
  engine.log().add_sink(log.sink());
  engine.load_scene_list("scenes/scenes.json");
  engine.load_scene_now(level.scene);
  engine.trace().open_memory();

  // Exactly the level's classes, each once, with every target tag they run to.
  std::vector<Watched> contestants;
  std::set<std::string> found, wanted;
  for (const ContestantTable& t : testing::shipped_levels().contestants_of(level))
    wanted.insert(t.name);
  for (const auto& o : engine.scene()->objects())
    for (const auto& c : o->components())
      if (const ContestantTable* t = table_of(*c)) {
        EXPECT_TRUE(found.insert(std::string(t->name)).second) << t->name << " twice";
        contestants.push_back(
            {t, o.get(), o->get_component<Animator>(), o->get_component<NavAgent>()});
        ASSERT_NE(contestants.back().animator, nullptr);
        ASSERT_NE(contestants.back().agent, nullptr);
        EXPECT_NE(engine.find_with_tag(t->target_tag), nullptr) << t->target_tag;
      }
  EXPECT_EQ(found, wanted);
  const GameObject* line = engine.find_with_tag("LigneRed");
  ASSERT_NE(line, nullptr);
  const float line_z = line->position().z;
  for (const Watched& w : contestants) EXPECT_LT(w.object->position().z, line_z);

  float countdown = level.countdown_start;  // the level's clock, as every level component has it
  float longest = level.countdown_start;
  for (const Watched& w : contestants) longest = std::max(longest, w.table->countdown_start);
  const int frames = static_cast<int>((longest + 2.0f) / kDt);
  for (int k = 0; k < frames; ++k) {
    engine.frame(kDt);
    for (Watched& w : contestants) {
      const Vec3 at = w.object->position();
      if (w.fallen) {
        ASSERT_LT(glm::distance(at, w.fell_at), 1e-3f) << w.table->name << " moved after it fell";
      } else if (w.animator->get_bool("Death")) {
        w.fallen = true;
        w.fell_at = at;
        EXPECT_GT(at.z, 5.0f) << w.table->name << " fell at the start";
        EXPECT_LT(at.z, line_z) << w.table->name << " fell beyond the red line";
      }
      if (w.crossed_at < -1e8f && at.z > line_z) w.crossed_at = countdown;
      // Nobody moves while the robot looks (after a moment to brake), but a finisher that its
      // schedule sends off before the watch ends.
      const float own = countdown + (w.table->countdown_start - level.countdown_start);
      for (const Watch& watch : level.watches) {
        const float hi = watch.top;
        if (hi - 3.0f <= countdown && countdown <= hi - kBraking &&
            !runs_within(*w.table, own, own + kBraking)) {
          ASSERT_LT(glm::length(w.agent->velocity()), 0.05f)
              << w.table->name << " moves at the level's " << countdown;
        }
      }
    }
    lower_countdown(countdown, kDt);
  }
  for (const Watched& w : contestants) {
    if (w.table->is_runner()) {
      EXPECT_TRUE(w.fallen) << w.table->name;
      EXPECT_LT(w.crossed_at, -1e8f) << w.table->name << " crossed the line";
    } else {
      EXPECT_FALSE(w.fallen) << w.table->name;
      EXPECT_GT(w.crossed_at, 1.0f) << w.table->name << " did not cross the line in time";
    }
  }
  EXPECT_FALSE(log.contains("NavAgent")) << "a contestant could not reach its target";

  // The trace: each contestant's bools, its blood, its pose every 0.1 s.
  std::map<std::string, int> bools, spawns, poses;
  std::istringstream lines(engine.trace().memory());
  for (std::string s; std::getline(lines, s);) {
    const json j = json::parse(s);
    const std::string event = j["event"];
    if (event == "anim" && j["param"] != "Fall") ++bools[j["object"]];
    if (event == "pose") ++poses[j["object"]];
    if (event == "spawn" && j["template"] == "templates/blood.json") {
      // Blood is the player's or a contestant's: name the one standing under it.
      const Vec3 p(j["position"][0].get<float>(), j["position"][1].get<float>(),
                   j["position"][2].get<float>());
      for (const Watched& w : contestants)
        if (w.fallen && glm::distance(w.fell_at + Vec3(0.0f, 1.0f, 0.0f), p) < 1e-3f)
          ++spawns[w.object->name()];
    }
  }
  for (const Watched& w : contestants) {
    const std::string name = w.object->name();
    EXPECT_GE(bools[name], 3) << name;
    EXPECT_GE(poses[name], static_cast<int>(level.countdown_start * 10) - 1) << name;
    // About a second of blood at 60 frames a second, and the dying clip's own event.
    EXPECT_NEAR(spawns[name], w.table->is_runner() ? 61 : 0, w.table->is_runner() ? 2 : 0) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelScene, ::testing::ValuesIn(testing::shipped_level_scenes()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace rl
