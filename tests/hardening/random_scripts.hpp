#pragma once
// Seeded random input scripts over the level scenes of the catalogue: the stick pushed about,
// jumps, attacks and camera turns at random moments, a press on the retry button once the game-over
// panel could be up, and more play in the scene that press loads. The same seed gives the same
// script on every machine (only the generator's raw output is used, no library distributions).

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "levels/level_catalogue.hpp"
#include "real_levels.hpp"

namespace rl::testing {

struct RandomScript {
  nlohmann::json script;
  const LevelRow* level = nullptr;
  double seconds = 0.0;  // game time the run should last to play all of it
};

class ScriptDice {
 public:
  explicit ScriptDice(std::uint32_t seed) : rng_(seed) {}
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * (static_cast<double>(rng_()) / 4294967296.0);
  }
  bool chance(double p) { return uniform(0.0, 1.0) < p; }

 private:
  std::mt19937 rng_;
};

// True when `t` (seconds of scene time) is within `margin` of the edge of a window in which the
// level's rules read the stick: a check window, or the time-out window at the countdown's end.
inline bool near_rule_edge(const LevelRow& level, double t, double margin) {
  auto near = [&](double edge) { return std::abs(t - edge) < margin; };
  const double start = level.countdown_start;
  for (std::size_t i = 0; i < level.watch_count(); ++i) {
    const Window w = level.check(i);
    if (near(start - w.hi) || near(start - w.lo)) return true;
  }
  return near(start - kTimeOutWindow.hi) || near(start - kTimeOutWindow.lo);
}

// A script for `level`. With `rule_margin` > 0 no entry comes that close to a rule's window edge
// and nothing attacks (an attack blocks the stick for a while), so the frame rate cannot decide
// whether the player is caught.
inline RandomScript random_script(std::uint32_t seed, const LevelRow& level,
                                  double rule_margin = 0.0) {
  ScriptDice dice(seed);
  using nlohmann::json;
  json entries = json::array();
  auto play = [&](const std::string& scene, double from, double to, const LevelRow* rules) {
    bool attack = false, jump = false;
    for (double t = from + dice.uniform(0.0, 1.0); t < to; t += dice.uniform(0.2, 2.5)) {
      if (rule_margin > 0.0 && rules && near_rule_edge(*rules, t, rule_margin)) continue;
      json e{{"t", std::round(t * 1000.0) / 1000.0}};
      if (!scene.empty()) e["scene"] = scene;
      if (dice.chance(0.35)) {
        e["left"] = json::array({0.0, 0.0});
      } else {
        const double a = dice.uniform(0.0, 6.283185307179586);
        const double r = dice.uniform(0.3, 1.0);
        e["left"] = json::array({std::round(std::sin(a) * r * 1000.0) / 1000.0,
                                 std::round(std::cos(a) * r * 1000.0) / 1000.0});
      }
      if (dice.chance(0.2)) e["action2"] = (jump = !jump);
      if (rule_margin <= 0.0 && dice.chance(0.15)) e["action1"] = (attack = !attack);
      if (dice.chance(0.1))
        e["right"] = json::array({std::round(dice.uniform(-1.0, 1.0) * 1000.0) / 1000.0, 0.0});
      entries.push_back(e);
    }
  };
  const double start = level.countdown_start;
  play("", 0.0, start + 3.0, &level);
  // The game-over panel opens four seconds after a catch; the last catch comes at the time-out.
  const double press = start + 5.0 + std::round(dice.uniform(0.0, 2.0) * 100.0) / 100.0;
  entries.push_back({{"t", press}, {"click", "Restart"}});
  const std::string retry(level.retry_scene);
  play(retry, 0.5, 20.0, shipped_levels().of_scene(retry));
  RandomScript out;
  out.script = json{{"entries", entries}};
  out.level = &level;
  out.seconds = press + 5.0 + 20.0;  // the retry waits for its advert to end
  return out;
}

// Script i of a run of scripts: the levels of the catalogue in turn.
inline RandomScript numbered_script(int i, double rule_margin = 0.0) {
  const std::vector<LevelRow>& levels = shipped_levels().levels();
  return random_script(static_cast<std::uint32_t>(1000 + i),
                       levels[static_cast<std::size_t>(i) % levels.size()], rule_margin);
}

}  // namespace rl::testing
