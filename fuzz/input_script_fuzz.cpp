// Input scripts: refused with a LoadError naming the entry, or a list of entries in order that
// a recording keeps and writes out again.
#include "app/input_recording.hpp"
#include "fuzz_engine.hpp"
#include "platform/input/input_script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    nlohmann::json j =
        rl::parse_json_text(rl::fuzz::bytes(data, size), "fuzz.json", rl::kMaxInputScriptDepth);
    (void)rl::parse_input_script(j, "fuzz.json", rl::fuzz::engine().scene_list());
    // A run that plays the script keeps it in its recording.
    rl::InputRecorder recorder({}, std::move(j));
    recorder.frame(1.0f / 60.0f, nullptr);
    (void)rl::to_json(recorder.recording()).dump();
  } catch (const rl::LoadError&) {
  }
  return 0;
}
