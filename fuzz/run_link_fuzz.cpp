// Run links (a page's address with "#run=" and a run's bytes): refused with a LoadError naming the
// link, or a recording that makes a link again and replays its first frames into the game. Input
// that does not hold "run=" is taken as the run's bytes themselves, its check added, so that
// mutations reach the run's decoder past its base64 and its check.
#include "app/input_recording.hpp"
#include "app/run_codec.hpp"
#include "app/run_link.hpp"
#include "fuzz_engine.hpp"

namespace {

// The bytes with the check a link's run ends with (FNV-1a, 32 bits, low byte first).
std::string checked(std::string_view body) {
  std::uint32_t h = 2166136261u;
  for (char c : body) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  std::string out(body);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((h >> (8 * i)) & 0xffu));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rl::Engine& engine = rl::fuzz::engine();
  static int runs = 0;
  const std::string_view text = rl::fuzz::bytes(data, size);
  try {
    if (runs++ % 64 == 0) engine.load_scene_now("Menu");
    rl::InputRecording rec =
        text.find("run=") != std::string_view::npos
            ? rl::parse_run_link(text, engine.assets(), engine.scene_list())
            : rl::decode_run(checked(text), "link", engine.assets(), engine.scene_list());
    (void)rl::run_link("http://h/", rec, engine.assets());
    rl::InputReplay replay(engine, std::move(rec));
    for (int i = 0; i < 30 && !replay.finished(); ++i) engine.frame(replay.before_frame());
  } catch (const rl::LoadError&) {
  }
  return 0;
}
