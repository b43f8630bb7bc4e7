// Template files: refused with a LoadError or built whole into a scratch scene.
#include "fuzz_engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nlohmann::json j = rl::fuzz::parse(data, size);
  if (j.is_discarded()) return 0;
  rl::Engine& engine = rl::fuzz::engine();
  try {
    rl::Template t = rl::Template::load(j, "templates/fuzz.json", engine.assets());
    rl::SceneBuilder(engine).validate(t);
  } catch (const rl::LoadError&) {
  }
  return 0;
}
