// Scene files: any JSON either builds a whole scene or is refused with a LoadError.
#include "fuzz_engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nlohmann::json j = rl::fuzz::parse(data, size);
  if (j.is_discarded()) return 0;
  rl::Scene scene("Fuzz");
  try {
    rl::SceneBuilder(rl::fuzz::engine()).build_scene(j, "scenes/Fuzz.json", scene);
  } catch (const rl::LoadError&) {
  }
  return 0;
}
