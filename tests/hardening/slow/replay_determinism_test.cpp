// The same seed, frame deltas and input script give the same trace, byte for byte: fifty random
// scripts over the levels of the catalogue, each played twice in one process (every object, handle,
// pool and cache of the second run starts where the first left them).

#include <gtest/gtest.h>

#include <sstream>

#include "hardening/game_run.hpp"
#include "hardening/random_scripts.hpp"

namespace rl::testing {
namespace {

constexpr int kScripts = 50;

std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream ia(a), ib(b);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ga = static_cast<bool>(std::getline(ia, la));
    const bool gb = static_cast<bool>(std::getline(ib, lb));
    if (!ga && !gb) return "no difference";
    if (la != lb || ga != gb)
      return "line " + std::to_string(line) + ":\n  " + (ga ? la : "(end)") + "\n  " +
             (gb ? lb : "(end)");
  }
}

std::string play_once(const RandomScript& s, std::uint64_t seed) {
  GameRun run(seed);
  run.play(s.script, std::string(s.level->scene), s.seconds,
           [](std::size_t) { return 1.0f / 60.0f; });
  return run.engine.trace().memory();
}

TEST(ReplayDeterminism, FiftyRandomScriptsGiveTheSameTraceTwice) {
  for (int i = 0; i < kScripts; ++i) {
    const RandomScript s = numbered_script(i);
    SCOPED_TRACE("script " + std::to_string(i) + " in " + std::string(s.level->scene));
    const std::uint64_t seed = 7 + static_cast<std::uint64_t>(i);
    const std::string a = play_once(s, seed);
    const std::string b = play_once(s, seed);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the traces differ at " << first_difference(a, b);
  }
}

}  // namespace
}  // namespace rl::testing
