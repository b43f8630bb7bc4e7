#pragma once
// How the last level was won, for the win scene to show: the level's number and the countdown
// when the player first touched the red line. Written by the player's level controller at the
// first contact of each level it runs; read by the front end. It drives nothing in the rules.

#include "platform/engine.hpp"
#include "platform/handle.hpp"

namespace rl {

struct LevelResult {
  int level = 0;        // 0: no level won yet in this run
  float countdown = 0;  // seconds left on the level's countdown at the first contact
  Handle controller{};  // the controller that wrote it (one record per level played)
};

// The engine's record (each engine its own).
inline LevelResult& last_win(Engine& engine) {
  return engine.shared_state<LevelResult>();
}
inline LevelResult last_win(const Engine& engine) {
  const LevelResult* r = engine.find_shared_state<LevelResult>();
  return r ? *r : LevelResult{};
}

}  // namespace rl
