// The settings file: the values it holds or a LoadError (which the game turns into the defaults
// and a warning), never a crash; what it holds writes out again.
#include "app/windowed/settings.hpp"
#include "fuzz_engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const rl::Settings s =
        rl::Settings::parse(rl::fuzz::parse(data, size, "settings.json"), "settings.json");
    (void)s.to_json().dump(2);
  } catch (const rl::LoadError&) {
  }
  return 0;
}
