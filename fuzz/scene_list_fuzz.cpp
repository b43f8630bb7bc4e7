// The scene list: names that are plain, unique and have a scene file, or a LoadError.
#include "fuzz_engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nlohmann::json j = rl::fuzz::parse(data, size);
  if (j.is_discarded()) return 0;
  try {
    (void)rl::fuzz::engine().parse_scene_list(j, "scenes/scenes.json");
  } catch (const rl::LoadError&) {
  }
  return 0;
}
