// The settings file: defaults with a warning, or the values it holds, never a crash.
#include "app/windowed/settings.hpp"
#include "fuzz_engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nlohmann::json j = rl::fuzz::parse(data, size);
  if (j.is_discarded()) return 0;
  try {
    (void)rl::Settings::parse(j, "settings.json");
  } catch (const rl::LoadError&) {
  }
  return 0;
}
