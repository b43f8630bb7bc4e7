// Scene files: any bytes either build a whole scene, which then loads as the game loads it (its
// navigation mesh built) and runs a few frames, or are refused with a LoadError.
#include "fuzz_engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rl::Engine& engine = rl::fuzz::engine();
  try {
    engine.load_scene_json(rl::fuzz::parse(data, size, "scenes/Fuzz.json"), "Fuzz");
  } catch (const rl::LoadError&) {
    return 0;
  }
  for (int i = 0; i < 5; ++i) engine.frame(1.0f / 60.0f);
  return 0;
}
