// Input scripts: refused with a LoadError naming the entry, or a list of entries in order.
#include "fuzz_engine.hpp"
#include "platform/input/input_script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nlohmann::json j = rl::fuzz::parse(data, size);
  if (j.is_discarded()) return 0;
  try {
    (void)rl::parse_input_script(j, "fuzz.json", {"Menu", "Game1"});
  } catch (const rl::LoadError&) {
  }
  return 0;
}
