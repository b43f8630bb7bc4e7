// Contestants in a running engine: every level's timeline frame by frame (who stands, runs and
// falls at which countdown, the blood of each fall, the clocks), and the edge cases of the steps:
// the distance limit, a fallen runner, bloodhit, two contestants of one class, a countdown that
// lands on exactly 0.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/setup/setup.hpp"
#include "contestants/contestant.hpp"
#include "contestants/level_timelines.hpp"
#include "levels/countdown.hpp"
#include "platform/animation/animator.hpp"
#include "platform/engine.hpp"
#include "platform/navigation/nav_agent.hpp"
#include "platform/type_registry.hpp"
#include "platform/ui/text.hpp"
#include "real_levels.hpp"
#include "temp_assets.hpp"

namespace rl {
namespace {

using json = nlohmann::json;
using testing::Stance;

constexpr float kDt = 1.0f / 64.0f;  // exact in binary: countdowns land on every threshold

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

const ContestantTable* table_named(std::string_view name) {
  return testing::shipped_levels().contestant(name);
}

// A contestant's own countdown in frame k (what that frame's steps see): lowered by kDt while not
// below zero, so it comes to rest at -kDt.
float own_countdown(const ContestantTable& t, int frame) {
  return std::max(t.countdown_start - static_cast<float>(frame) * kDt, -kDt);
}

// A small field: a floor, the contestants in lanes along x, each with its own blood template
// (so the trace says whose blood a copy is), and the target objects far down the field.
class ContestantField : public ::testing::Test {
 protected:
  ContestantField() {
    const std::string src = REDLIGHT_SOURCE_DIR;
    for (const char* f : {"templates/contestant.json", "materials/contestant.json"})
      assets.write(f, read_file(src + "/assets/" + f));
    // The game's contestant controller, without the clip events that call back into the
    // contestant (the bloodhit of the dying clip): here each copy of blood is the steps' own.
    json controller = json::parse(read_file(src + "/assets/animators/contestant.json"));
    for (auto& [name, clip] : controller["clips"].items()) clip.erase("events");
    assets.write("animators/contestant.json", controller.dump());
    assets.write("scenes/scenes.json", R"({"scenes": ["Field"]})");
  }

  // The game's controller as it is, clip events included.
  void use_game_controller() {
    assets.write("animators/contestant.json",
                 read_file(std::string(REDLIGHT_SOURCE_DIR) + "/assets/animators/contestant.json"));
  }

  struct Entry {
    Entry(std::string c, Vec3 p, bool a = true, std::string i = {})
        : cls(std::move(c)), position(p), active(a), id(std::move(i)) {}
    std::string cls;
    Vec3 position;
    bool active;
    std::string id;  // defaults to the class name
  };

  // Writes and loads the field with `entries` and a target object per tag at `targets`.
  void load(const std::vector<Entry>& entries, const std::map<std::string, Vec3>& targets,
            float agent_speed = 0.5f) {
    json objects = json::array();
    objects.push_back({{"id", "floor"},
                       {"name", "Floor"},
                       {"position", {0.0, -0.5, 100.0}},
                       {"components",
                        {{{"type", "BoxCollider"}, {"fields", {{"size", {80.0, 1.0, 400.0}}}}},
                         {{"type", "NavSurface"}, {"fields", {{"size", {80.0, 1.0, 400.0}}}}}}}});
    for (const auto& [tag, at] : targets)
      objects.push_back({{"id", "target_" + tag},
                         {"name", "Target" + tag},
                         {"tag", tag},
                         {"position", {at.x, at.y, at.z}}});
    for (const Entry& e : entries) {
      const std::string id = e.id.empty() ? e.cls : e.id;
      const std::string blood = "templates/blood_" + id + ".json";
      assets.write(blood, json{{"object", {{"name", "Blood_" + id}, {"lifetime", 0.25}}}}.dump());
      objects.push_back(
          {{"id", id},
           {"name", id},
           {"template", "templates/contestant.json"},
           {"active", e.active},
           {"position", {e.position.x, e.position.y, e.position.z}},
           {"components",
            {{{"type", e.cls},
              {"fields",
               {{"agent", {{"ref", id}}},
                {"Timer", {{"ref", id + "/Timer"}}},
                {"blood", blood}}}}}},
           {"overrides", {{{"type", "NavAgent"}, {"fields", {{"speed", agent_speed}}}}}}});
    }
    assets.write("scenes/Field.json", json{{"objects", objects}}.dump());
    engine.load_scene_now("Field");
  }

  GameObject& object(std::string_view name) {
    GameObject* o = engine.find_object(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  Animator& animator(std::string_view name) { return *object(name).get_component<Animator>(); }
  NavAgent& agent(std::string_view name) { return *object(name).get_component<NavAgent>(); }
  Text& clock(std::string_view name) {
    return *object(name).find_path("Timer")->get_component<Text>();
  }

  // Idle/Run/Death bools and the agent's state, as one of the three stances; fails on a mix.
  Stance stance(std::string_view name) {
    Animator& a = animator(name);
    NavAgent& n = agent(name);
    const bool idle = a.get_bool("Idle"), run = a.get_bool("Run"), death = a.get_bool("Death");
    if (death && !idle && !run && n.speed == 0.0f) return Stance::dies;
    if (idle && !run && !death && n.is_stopped() && n.speed > 0.0f) return Stance::stands;
    if (run && !idle && !death && !n.is_stopped() && n.speed > 0.0f) return Stance::runs;
    ADD_FAILURE() << name << ": Idle " << idle << " Run " << run << " Death " << death
                  << " stopped " << n.is_stopped() << " speed " << n.speed;
    return Stance::stands;
  }

  // Where the agent of `name` heads for, seen by letting it walk half a second on its own (its
  // `contestant` switched off, the agent resumed): the unit direction it moved in.
  Vec3 heads_for(std::string_view name, Component& contestant) {
    GameObject& o = object(name);
    contestant.set_enabled(false);
    agent(name).set_stopped(false);
    const Vec3 from = o.position();
    for (int k = 0; k < 32; ++k) engine.frame(kDt);
    return normalized(project_on_plane(o.position() - from, kUp));
  }

  // The spawn events in the trace, by object.
  std::map<std::string, int> spawns_in_trace() {
    std::map<std::string, int> out;
    std::istringstream lines(engine.trace().memory());
    for (std::string line; std::getline(lines, line);) {
      const json j = json::parse(line);
      if (j["event"] == "spawn") ++out[j["object"].get<std::string>()];
    }
    return out;
  }

  testing::TempAssets assets;
  Engine engine{[&] {
    EngineConfig c;
    c.assets_root = assets.root();
    return c;
  }()};
  bool installed = [&] {
    assets.copy_levels();
    install_game(engine);
    return true;
  }();
};

// --- the level timelines ---

struct Expected {
  float own_moment;  // on the contestant's own countdown
  Stance stance;
};

std::vector<Expected> finisher_rows(std::string_view bands) {
  std::vector<Expected> out;
  static const std::regex band(R"((stands|runs|stops)(?: for good from)? (-?\d+))");
  const std::string s(bands);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), band); it != std::sregex_iterator();
       ++it) {
    const std::string what = (*it)[1];
    out.push_back({std::stof((*it)[2]), what == "runs" ? Stance::runs : Stance::stands});
  }
  return out;
}

const char* stance_name(Stance s) {
  return s == Stance::stands ? "stands" : s == Stance::runs ? "runs" : "dies";
}

Stance stance_of(ContestantAction action) {
  using enum ContestantAction;
  return action == Run ? Stance::runs : action == Death ? Stance::dies : Stance::stands;
}

class LevelTimeline : public ContestantField,
                      public ::testing::WithParamInterface<testing::LevelTimeline> {};

TEST_P(LevelTimeline, EveryContestantStandsRunsAndFallsOnItsCue) {
  const testing::LevelTimeline& level = GetParam();
  // Expected stances by contestant, on its own countdown (the rows are the level's clock).
  std::map<std::string, std::vector<Expected>> expected;
  for (const testing::TimelineRow& row : level.runners)
    for (std::string_view who : row.who) {
      const ContestantTable* t = table_named(who);
      ASSERT_NE(t, nullptr) << who;
      const float offset = t->countdown_start - level.countdown_start;
      expected[std::string(who)].push_back({row.moment + offset, row.stance});
    }
  if (!level.finisher.empty())
    expected[std::string(level.finisher)] = finisher_rows(level.finisher_bands);
  // The crowd's rows, added after the levels were designed, are held to their own schedules.
  std::size_t crowd = 0;
  for (const ContestantTable& t : testing::shipped_levels().contestants()) {
    if (t.level != level.level || expected.count(t.name)) continue;
    ++crowd;
    for (const ScheduleEntry& e : t) expected[t.name].push_back({e.threshold, stance_of(e.action)});
  }
  EXPECT_GE(expected.size(), 20u) << "a crowd of " << crowd;

  std::vector<Entry> entries;
  std::map<std::string, Vec3> targets;
  float longest = 0.0f;
  for (const auto& [name, rows] : expected) {
    const ContestantTable* t = table_named(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->level, level.level) << name;
    entries.push_back({name, Vec3(-20.0f + 8.0f * static_cast<float>(entries.size()), 0.0f, 0.0f)});
    targets[std::string(t->target_tag)] = Vec3(0.0f, 0.0f, 280.0f);
    longest = std::max(longest, t->countdown_start);
  }
  // Every class of the level, and no other, is in the timeline.
  std::size_t members = 0;
  for (const ContestantTable& t : testing::shipped_levels().contestants())
    members += t.level == level.level;
  EXPECT_EQ(members, expected.size());

  load(entries, targets);
  engine.trace().open_memory();
  const int frames = static_cast<int>((longest + 2.0f) / kDt);
  std::map<std::string, Stance> last;
  std::map<std::string, int> blood;
  for (int k = 0; k < frames; ++k) {
    engine.trace().clear_memory();
    engine.frame(kDt);
    const std::map<std::string, int> spawned = spawns_in_trace();
    std::map<std::string, int> anim_events;
    {
      std::istringstream lines(engine.trace().memory());
      for (std::string line; std::getline(lines, line);) {
        const json j = json::parse(line);
        if (j["event"] == "anim" &&
            (j["param"] == "Idle" || j["param"] == "Run" || j["param"] == "Death"))
          ++anim_events[j["object"].get<std::string>()];
      }
    }
    for (const auto& [name, rows] : expected) {
      const ContestantTable& t = *table_named(name);
      const float own = own_countdown(t, k);
      // The row holding: the last one at or above the countdown.
      const Expected* want = nullptr;
      for (const Expected& e : rows)
        if (own <= e.own_moment) want = &e;
      ASSERT_NE(want, nullptr) << name << " at " << own;
      const Stance got = stance(name);
      ASSERT_EQ(got, want->stance)
          << name << " at its countdown " << own << " (level "
          << level.countdown_start - static_cast<float>(k) * kDt << "): " << stance_name(got)
          << ", wanted " << stance_name(want->stance);
      // One blood copy in every frame of the blood window, none outside it.
      const auto window = t.blood_window();
      const int copies = spawned.count("Blood_" + name) ? spawned.at("Blood_" + name) : 0;
      ASSERT_EQ(copies, window && window->holds(own) ? 1 : 0) << name << " at " << own;
      blood[name] += copies;
      ASSERT_EQ(clock(name).text(), CountdownText(own).view()) << name;
      // The trace shows each change of the bools once, never a flip inside a frame.
      const bool changed = !last.count(name) || last[name] != got;
      if (!changed) {
        ASSERT_EQ(anim_events[name], 0) << name << " at " << own;
      }
      last[name] = got;
    }
  }
  for (const auto& [name, rows] : expected) {
    const ContestantTable& t = *table_named(name);
    // A second of blood at 64 frames a second, both ends included: 65 copies.
    EXPECT_EQ(blood[name], t.is_runner() ? 65 : 0) << name;
    EXPECT_EQ(last[name], rows.back().stance) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelTimeline, ::testing::ValuesIn(testing::level_timelines()),
                         [](const auto& info) { return std::string(info.param.level); });

// --- edge cases of the steps ---

TEST_F(ContestantField, ADistanceOfExactlyTenGivesNoRunNoResumeNoDestination) {
  load({{"Anim1G1", Vec3(0.0f)}}, {{"Rebot", Vec3(0.0f, 0.0f, 200.0f)}}, 4.0f);
  struct Case {
    float offset;
    bool runs;
  };
  for (const Case& k : {Case{10.0f, false}, Case{std::nextafter(10.0f, 11.0f), true}}) {
    SCOPED_TRACE(k.offset);
    engine.load_scene_now("Field");
    engine.frame(kDt);  // countdown 50: standing, stopped, sent toward the far target (+z)
    ASSERT_EQ(stance("Anim1G1"), Stance::stands);
    GameObject& me = object("Anim1G1");
    GameObject& target = object("TargetRebot");
    target.set_position(me.position() + Vec3(k.offset, 0.0f, 0.0f));  // off to the side (+x)
    auto& c = *me.get_component<Contestant>();
    ASSERT_TRUE(engine.call_method(c, "SetAnimation"));
    ASSERT_EQ(c.target_distance(), k.offset);
    EXPECT_EQ(animator("Anim1G1").get_bool("Run"), k.runs);
    EXPECT_EQ(animator("Anim1G1").get_bool("Idle"), !k.runs);
    EXPECT_EQ(agent("Anim1G1").is_stopped(), !k.runs);
    // The destination it keeps: still the far one at exactly 10, the new target beyond.
    const Vec3 heading = heads_for("Anim1G1", c);
    EXPECT_GT(glm::dot(heading, k.runs ? kRight : kForward), 0.95f)
        << heading.x << " " << heading.z;
  }
}

TEST_F(ContestantField, AFallenRunnerKeepsSettingItsDestinationAndStaysWhereItFell) {
  load({{"Anim1G1", Vec3(0.0f)}}, {{"Rebot", Vec3(0.0f, 0.0f, 200.0f)}}, 4.0f);
  auto& c = *object("Anim1G1").get_component<Contestant>();
  do engine.frame(kDt);
  while (c.countdown() > 39.5f);
  ASSERT_EQ(stance("Anim1G1"), Stance::dies);
  GameObject& me = object("Anim1G1");
  EXPECT_GT(me.position().z, 20.0f);  // it ran before it fell
  const Vec3 fell = me.position();
  // The target moves off to the side: the fallen runner is sent there every frame, and lies still.
  object("TargetRebot").set_position(fell + Vec3(25.0f, 0.0f, 0.0f));
  for (int k = 0; k < 128; ++k) {
    engine.frame(kDt);
    EXPECT_LT(glm::distance(me.position(), fell), 1e-4f);
  }
  EXPECT_EQ(stance("Anim1G1"), Stance::dies);
  EXPECT_TRUE(agent("Anim1G1").has_destination());
  // Given its speed back by hand, it walks to where it was last sent: the moved target.
  agent("Anim1G1").set_speed(4.0f);
  EXPECT_GT(glm::dot(heads_for("Anim1G1", c), kRight), 0.95f);
}

TEST_F(ContestantField, BloodhitSpraysOnlyInsideTheBloodWindowAndOnTopOfTheFramesOwn) {
  load({{"Anim1G1", Vec3(0.0f)}}, {{"Rebot", Vec3(0.0f, 0.0f, 200.0f)}});
  auto& c = *object("Anim1G1").get_component<Contestant>();
  engine.trace().open_memory();
  int inside = 0;
  for (int k = 0; k < 12 * 64; ++k) {
    engine.trace().clear_memory();
    engine.frame(kDt);
    const int from_frame = spawns_in_trace()["Blood_Anim1G1"];
    // The frame's own copy was for the countdown before it fell by kDt.
    EXPECT_EQ(
        from_frame,
        testing::shipped_contestant("Anim1G1").blood_window()->holds(c.countdown() + kDt) ? 1 : 0);
    engine.trace().clear_memory();
    const bool holds = testing::shipped_contestant("Anim1G1").blood_window()->holds(c.countdown());
    ASSERT_TRUE(engine.call_method(c, "bloodhit"));
    ASSERT_TRUE(engine.call_method(c, "bloodhit"));
    EXPECT_EQ(spawns_in_trace()["Blood_Anim1G1"], holds ? 2 : 0) << c.countdown();
    inside += holds;
  }
  EXPECT_EQ(inside, 65);
  // hit() sprays whatever the countdown, one unit above the contestant, unrotated.
  engine.trace().clear_memory();
  ASSERT_TRUE(engine.call_method(c, "hit"));
  const json spawn = json::parse(engine.trace().memory());
  const Vec3 at = object("Anim1G1").position() + Vec3(0.0f, 1.0f, 0.0f);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(spawn["position"][i].get<float>(), at[i], 1e-4f) << i;
  const GameObject* copy = engine.find_object("Blood_Anim1G1");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent(), nullptr);
  EXPECT_EQ(copy->rotation(), identity_rotation());
}

// The game's dying clip calls bloodhit a quarter second in: one more copy, inside the window.
TEST_F(ContestantField, TheDyingClipsBloodhitEventAddsOneCopy) {
  use_game_controller();
  load({{"Anim1G1", Vec3(0.0f)}}, {{"Rebot", Vec3(0.0f, 0.0f, 200.0f)}});
  auto& c = *object("Anim1G1").get_component<Contestant>();
  engine.trace().open_memory();
  do engine.frame(kDt);
  while (c.countdown() > 30.0f);
  EXPECT_EQ(spawns_in_trace()["Blood_Anim1G1"], 65 + 1);
  EXPECT_EQ(animator("Anim1G1").current_state_name(), "Dying");
}

TEST_F(ContestantField, FinishersHaveNoBloodhitAndEveryoneHasTheirMethodsByName) {
  for (const ContestantTable& t : testing::shipped_levels().contestants()) {
    const TypeInfo* info = engine.registry().find(t.name);
    ASSERT_NE(info, nullptr) << t.name;
    for (const char* m : {"SetAnimation", "Idle", "Run", "Death", "hit"})
      EXPECT_NE(info->find_method(m), nullptr) << t.name << "." << m;
    EXPECT_EQ(info->find_method("bloodhit") != nullptr, t.is_runner()) << t.name;
  }
}

TEST_F(ContestantField, DeathByNameHoldsTheAgentAndShowsTheFall) {
  load({{"AnimWinG1", Vec3(0.0f)}}, {{"Rebot", Vec3(0.0f, 0.0f, 200.0f)}}, 4.0f);
  for (int k = 0; k < 2 * 64; ++k) engine.frame(kDt);  // running since 49
  ASSERT_EQ(stance("AnimWinG1"), Stance::runs);
  auto& c = *object("AnimWinG1").get_component<Contestant>();
  ASSERT_TRUE(engine.call_method(c, "Death"));
  EXPECT_EQ(agent("AnimWinG1").speed, 0.0f);
  EXPECT_TRUE(animator("AnimWinG1").get_bool("Death"));
  EXPECT_FALSE(animator("AnimWinG1").get_bool("Run"));
  // The schedule sets the bools back, but nothing gives the speed back: it never moves again.
  const Vec3 at = object("AnimWinG1").position();
  for (int k = 0; k < 64; ++k) engine.frame(kDt);
  EXPECT_TRUE(animator("AnimWinG1").get_bool("Run"));
  EXPECT_LT(glm::distance(object("AnimWinG1").position(), at), 1e-4f);
}

TEST_F(ContestantField, TwoOfOneClassRunOnTheirOwnClocksAndInstanceNamesTheFirst) {
  load({{"Anim1G1", Vec3(-4.0f, 0.0f, 0.0f), true, "first"},
        {"Anim1G1", Vec3(4.0f, 0.0f, 0.0f), false, "second"}},
       {{"Rebot", Vec3(0.0f, 0.0f, 200.0f)}});
  for (int k = 0; k < 2 * 64; ++k) engine.frame(kDt);
  object("second").set_active(true);  // starts two seconds after the first
  auto& first = *object("first").get_component<Contestant>();
  auto& second = *object("second").get_component<Contestant>();
  while (first.countdown() >= 40.0f) engine.frame(kDt);
  EXPECT_EQ(Contestant::Instance(engine, *engine.registry().find("Anim1G1")).get(), &first);
  EXPECT_EQ(stance("first"), Stance::dies);
  EXPECT_EQ(stance("second"), Stance::runs);
  EXPECT_EQ(second.countdown(), first.countdown() + 2.0f);
  while (second.countdown() >= 40.0f) engine.frame(kDt);
  EXPECT_EQ(stance("second"), Stance::dies);
  EXPECT_NE(clock("first").text(), clock("second").text());

  // A new load: the old first is gone, so the new scene's first takes over.
  engine.load_scene_now("Field");
  EXPECT_FALSE(Contestant::Instance(engine, *engine.registry().find("Anim1G1")));
  engine.frame(kDt);
  EXPECT_EQ(Contestant::Instance(engine, *engine.registry().find("Anim1G1")).get(),
            object("first").get_component<Contestant>());
}

TEST_F(ContestantField, OneFailingInTheCrowdsPassKeepsWhatItAskedForAndTheRestGoOn) {
  // Three classes side by side: one pass of the frame. The middle one has lost its agent.
  load({{"Anim1G1", Vec3(-4.0f, 0.0f, 0.0f)},
        {"Anim2G1", Vec3(0.0f, 0.0f, 0.0f)},
        {"Anim3G1", Vec3(4.0f, 0.0f, 0.0f)}},
       {{"Rebot", Vec3(0.0f, 0.0f, 200.0f)},
        {"Robot1", Vec3(0.0f, 0.0f, 200.0f)},
        {"Robot2", Vec3(0.0f, 0.0f, 200.0f)}});
  LogCapture log;
  const int sink = engine.log().add_sink(log.sink());
  auto& lost = *object("Anim2G1").get_component<Contestant>();
  lost.agent = {};
  for (int k = 0; k < 4; ++k) engine.frame(kDt);
  // The far target asked it to run; resuming the missing agent failed the step there, so the
  // run it had asked for stands, its schedule never ran and its countdown never fell.
  EXPECT_TRUE(animator("Anim2G1").get_bool("Run"));
  EXPECT_FALSE(animator("Anim2G1").get_bool("Idle"));
  EXPECT_EQ(lost.countdown(), lost.table().countdown_start);
  for (const char* name : {"Anim1G1", "Anim3G1"}) {
    EXPECT_EQ(stance(name), Stance::stands) << name;
    auto& c = *object(name).get_component<Contestant>();
    EXPECT_EQ(c.countdown(), own_countdown(c.table(), 4)) << name;
  }
  EXPECT_EQ(log.count(LogLevel::error), 1u);
  EXPECT_TRUE(log.contains("failed in update: missing reference to a NavAgent"));
  engine.flush_failure_counts();
  EXPECT_TRUE(log.contains("(repeated 4 times)"));
  engine.log().remove_sink(sink);
}

TEST_F(ContestantField, ACountdownLandingOnZeroSpraysItsLastSecondOnceAndRests) {
  load({{"Anim4G1", Vec3(0.0f)}}, {{"Robot3", Vec3(0.0f, 0.0f, 200.0f)}});
  auto& c = *object("Anim4G1").get_component<Contestant>();
  engine.trace().open_memory();
  bool saw_zero = false;
  for (int k = 0; k < 60 * 64; ++k) {
    saw_zero |= c.countdown() == 0.0f;
    engine.frame(kDt);
  }
  EXPECT_TRUE(saw_zero);
  EXPECT_EQ(c.countdown(), -kDt);
  EXPECT_EQ(spawns_in_trace()["Blood_Anim4G1"], 65);
  EXPECT_EQ(stance("Anim4G1"), Stance::dies);
  EXPECT_EQ(clock("Anim4G1").text(), "00:00");
}

}  // namespace
}  // namespace rl
