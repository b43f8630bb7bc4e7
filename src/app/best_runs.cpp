#include "app/best_runs.hpp"

#include "app/run_codec.hpp"
#include "app/run_link.hpp"
#include "app/stored_text.hpp"
#include "platform/engine.hpp"
#include "platform/load_error.hpp"

namespace rl {

std::string BestRuns::stored_name(std::string_view scene) {
  return "best-" + std::string(scene) + ".run";
}

std::optional<InputRecording> BestRuns::load(std::string_view scene, const Engine& engine) {
  const std::string name = stored_name(scene);
  if (!valid_stored_name(name)) return std::nullopt;
  std::string error;
  const std::optional<std::string> text = read_stored_text(name, kMaxLinkLength, error);
  if (!text) return std::nullopt;
  try {
    InputRecording run = parse_run_link(*text, engine.assets(), engine.scene_list());
    // A run of another version of the game, or of other game files, would not play the same.
    std::string why;
    const bool fits = run.header.scene == scene && run.header.start && run.header.time_left &&
                      run.header.game && recording_plays_this_game(run, engine, why);
    if (fits) return run;
  } catch (const LoadError&) {
    // Damaged, or written by a game that wrote runs another way: as if none were kept.
  }
  return std::nullopt;
}

bool BestRuns::offer(const InputRecording& run, const Engine& engine, std::string& error) {
  error.clear();
  if (!run.header.start || !run.header.time_left) return false;
  const std::optional<InputRecording> kept = load(run.header.scene, engine);
  if (kept && *kept->header.time_left >= *run.header.time_left) return false;
  const std::string link = run_link("", run, engine.assets());  // "#run=..."
  return write_stored_text(stored_name(run.header.scene), link.substr(1) + "\n", error);
}

}  // namespace rl
