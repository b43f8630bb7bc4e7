// The frame rate decides nothing the rules do not count in frames: the same script at 30, 60 and
// 144 frames a second and with jittery frames (5 to 50 ms, seeded) loads the same scenes and
// catches the same figures, each within one frame of the same moment; and a run of long hitches
// never runs away (at most the cap of fixed steps a frame, the rest of the time dropped).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>

#include "hardening/game_run.hpp"
#include "hardening/random_scripts.hpp"
#include "platform/type_registry.hpp"

namespace rl::testing {
namespace {

constexpr int kScripts = 12;  // two a level
constexpr double kRuleMargin = 0.25;

// Counts the fixed steps of every frame.
class StepCounter : public Component {
 public:
  void fixed_step() override { ++in_frame; }
  void update() override {
    most = std::max(most, in_frame);
    total += in_frame;
    in_frame = 0;
  }
  int in_frame = 0, most = 0;
  long long total = 0;
  static void register_type(TypeRegistry& r) { r.add<StepCounter>("StepCounter"); }
};

struct Catch {
  std::size_t load;  // which scene load of the run (0: the first scene)
  std::string object;
  // The level clock's time at the catch: the deltas of the scene's frames before the one that
  // caught (what every countdown of the scene has been lowered by).
  double t;
};

struct Rules {
  std::vector<std::string> scenes;  // loaded, in order
  std::vector<Catch> catches;       // first "Death" of each figure in each scene load
};

Rules rules_of(GameRun& run, const std::vector<float>& deltas) {
  Rules r;
  std::map<std::pair<std::size_t, std::string>, bool> seen;
  std::size_t first_frame = 0;  // of the current scene
  for (const json& e : run.trace_lines()) {
    const std::string ev = e["event"];
    const auto frame = e["frame"].get<std::size_t>();
    if (ev == "scene") {
      // The start scene loads before frame 0; later ones at the end of the frame named.
      first_frame = r.scenes.empty() ? 0 : frame + 1;
      r.scenes.push_back(e["name"]);
    }
    if (ev == "anim" && e["param"] == "Death" && e["value"] == true) {
      const std::size_t load = r.scenes.empty() ? 0 : r.scenes.size() - 1;
      const std::string who = e["object"];
      if (!seen[{load, who}]) {
        seen[{load, who}] = true;
        double clock = 0.0;
        for (std::size_t f = first_frame; f < frame && f < deltas.size(); ++f) clock += deltas[f];
        r.catches.push_back({load, who, clock});
      }
    }
  }
  std::sort(r.catches.begin(), r.catches.end(), [](const Catch& a, const Catch& b) {
    return std::tie(a.load, a.object) < std::tie(b.load, b.object);
  });
  return r;
}

struct Pace {
  const char* name;
  std::function<float(std::size_t)> delta;
  float longest;  // the longest frame it makes, seconds
};

std::function<float(std::size_t)> jitter(std::uint32_t seed) {
  auto rng = std::make_shared<std::mt19937>(seed);
  return [rng](std::size_t) {
    return 0.005f + 0.045f * static_cast<float>(static_cast<double>((*rng)()) / 4294967296.0);
  };
}

struct Played {
  Rules rules;
  int most_steps = 0;         // fixed steps in the busiest frame
  long long total_steps = 0;  // fixed steps of the whole run
};

Played play(const RandomScript& s, const Pace& pace) {
  GameRun run;
  StepCounter::register_type(run.engine.registry());
  GameObject& holder = run.engine.create_object("StepCounter");
  run.engine.keep_across_loads(holder);
  StepCounter& c = run.engine.add_component<StepCounter>(holder);
  std::vector<float> deltas;
  run.play(s.script, std::string(s.level->scene), s.seconds, [&](std::size_t i) {
    deltas.push_back(pace.delta(i));
    return deltas.back();
  });
  return {rules_of(run, deltas), c.most, c.total};
}

TEST(FrameTiming, RulesHoldAtEveryFrameRate) {
  std::size_t catches = 0, loads = 0, player_catches = 0;
  for (int i = 0; i < kScripts; ++i) {
    const RandomScript s = numbered_script(i, kRuleMargin);
    SCOPED_TRACE("script " + std::to_string(i) + " in " + std::string(s.level->scene));
    const std::vector<Pace> paces = {
        {"60 fps", [](std::size_t) { return 1.0f / 60.0f; }, 1.0f / 60.0f},
        {"30 fps", [](std::size_t) { return 1.0f / 30.0f; }, 1.0f / 30.0f},
        {"144 fps", [](std::size_t) { return 1.0f / 144.0f; }, 1.0f / 144.0f},
        {"jitter 5-50 ms", jitter(static_cast<std::uint32_t>(77 + i)), 0.05f},
    };
    const Rules base = play(s, paces[0]).rules;
    ASSERT_FALSE(base.scenes.empty());
    catches += base.catches.size();
    loads += base.scenes.size();
    for (const Catch& c : base.catches) player_catches += c.object == "Keldra";
    for (std::size_t p = 1; p < paces.size(); ++p) {
      SCOPED_TRACE(paces[p].name);
      const Rules r = play(s, paces[p]).rules;
      EXPECT_EQ(r.scenes, base.scenes) << "other scenes loaded";
      ASSERT_EQ(r.catches.size(), base.catches.size()) << "other figures caught";
      const double frame = std::max(paces[0].longest, paces[p].longest) + 1e-4;
      for (std::size_t k = 0; k < r.catches.size(); ++k) {
        EXPECT_EQ(r.catches[k].object, base.catches[k].object);
        EXPECT_EQ(r.catches[k].load, base.catches[k].load);
        EXPECT_NEAR(r.catches[k].t, base.catches[k].t, frame)
            << r.catches[k].object << " caught at another moment";
      }
    }
  }
  std::printf("%d scripts at 4 paces: %zu scene loads and %zu catches (%zu of the player) each\n",
              kScripts, loads, catches, player_catches);
}

TEST(FrameTiming, HitchesNeverRunAway) {
  // Jittery frames with a hitch of a whole second every 50th frame.
  auto base = jitter(5);
  Pace hitches{"hitches", [base](std::size_t i) { return i % 50 == 49 ? 1.0f : base(i); }, 1.0f};
  for (int i = 0; i < 6; ++i) {
    const RandomScript s = numbered_script(i);
    SCOPED_TRACE(std::string(s.level->scene));
    const Played p = play(s, hitches);
    EXPECT_FALSE(p.rules.scenes.empty());
    EXPECT_GT(p.most_steps, 1);
    EXPECT_LE(p.most_steps, 8) << "more fixed steps in one frame than the cap";
    // Dropped time is gone: never more steps than the game time allows.
    EXPECT_LE(static_cast<double>(p.total_steps), s.seconds / 0.02 + 8.0);
  }
}

}  // namespace
}  // namespace rl::testing
