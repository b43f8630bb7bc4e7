// Recordings: refused with a LoadError naming the JSON path, or a recording that writes out
// again and replays its first frames into the game (its script through the script driver).
#include "app/input_recording.hpp"
#include "fuzz_engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rl::Engine& engine = rl::fuzz::engine();
  static int runs = 0;
  try {
    if (runs++ % 64 == 0) engine.load_scene_now("Menu");
    rl::InputRecording rec = rl::parse_input_recording(
        rl::fuzz::parse(data, size, "fuzz.json"), "fuzz.json", engine.scene_list());
    (void)rl::to_json(rec).dump();
    rl::InputReplay replay(engine, std::move(rec));
    for (int i = 0; i < 30 && !replay.finished(); ++i) engine.frame(replay.before_frame());
  } catch (const rl::LoadError&) {
  }
  return 0;
}
