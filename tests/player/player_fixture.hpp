#pragma once
// An engine with the whole game installed over a throwaway assets folder (or the game's own),
// stepped by explicit deltas, with its trace and log captured.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/setup/setup.hpp"
#include "platform/engine.hpp"
#include "temp_assets.hpp"
#include "trace_lines.hpp"

namespace rl::testing {

class PlayerTest : public ::testing::Test {
 protected:
  explicit PlayerTest(bool game_assets = false) : engine(make_config(game_assets)) {
    install_game(engine);
    engine.log().add_sink(log.sink());
    engine.trace().open_memory();
  }
  EngineConfig make_config(bool game_assets) {
    EngineConfig c;
    c.assets_root =
        game_assets ? std::filesystem::path(REDLIGHT_SOURCE_DIR) / "assets" : assets.root();
    return c;
  }
  void run(int frames, float dt) {
    for (int i = 0; i < frames; ++i) engine.frame(dt);
  }
  std::vector<std::string> trace_lines(const std::string& event) const {
    return trace_lines_of(engine_trace(), event);
  }
  std::string engine_trace() const { return const_cast<Engine&>(engine).trace().memory(); }

  TempAssets assets;
  LogCapture log;
  Engine engine;
};

}  // namespace rl::testing
