#pragma once
// An engine with the whole game installed over a throwaway assets folder, stepped by explicit
// deltas, with its trace and log captured.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/setup/setup.hpp"
#include "platform/engine.hpp"
#include "temp_assets.hpp"
#include "trace_lines.hpp"

namespace rl::testing {

class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest() : engine(make_config()) {
    install_game(engine);
    engine.log().add_sink(log.sink());
    engine.trace().open_memory();
  }
  EngineConfig make_config() {
    EngineConfig c;
    c.assets_root = assets.root();
    return c;
  }
  void run(int frames, float dt = 0.1f) {
    for (int i = 0; i < frames; ++i) engine.frame(dt);
  }
  // Trace lines whose event is `event`.
  std::vector<std::string> trace_lines(const std::string& event) const {
    return trace_lines_of(engine_trace(), event);
  }
  std::string engine_trace() const { return const_cast<Engine&>(engine).trace().memory(); }

  TempAssets assets;
  LogCapture log;
  Engine engine;
};

}  // namespace rl::testing
