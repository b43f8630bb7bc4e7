// The scene list: names that are plain, unique and have a scene file, or a LoadError.
#include "fuzz_engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)rl::fuzz::engine().parse_scene_list(rl::fuzz::parse(data, size, "scenes/scenes.json"),
                                              "scenes/scenes.json");
  } catch (const rl::LoadError&) {
  }
  return 0;
}
