// Template files: refused with a LoadError, or built whole into a scratch scene (the check every
// template gets when it loads) and then spawned into the running scene, which plays a few frames.
#include "fuzz_engine.hpp"
#include "platform/scene_builder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rl::Engine& engine = rl::fuzz::engine();
  // A fresh field every 64 inputs, so that copies do not pile up.
  static int runs = 0;
  try {
    if (runs++ % 64 == 0) engine.load_scene_now("Field");
    const rl::Template t = rl::Template::load(rl::fuzz::parse(data, size, "templates/fuzz.json"),
                                              "templates/fuzz.json", engine.assets());
    rl::SceneBuilder(engine).validate(t);
    engine.spawn(t);
    for (int i = 0; i < 3; ++i) engine.frame(1.0f / 60.0f);
  } catch (const rl::LoadError&) {
  }
  return 0;
}
