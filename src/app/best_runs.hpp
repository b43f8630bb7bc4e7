#pragma once
// The player's best run of each level layout, kept between runs: the run that reached the red
// line with the most time left. Each is the stored text "best-SCENE.run" (stored_text.hpp: a file
// in the settings folder natively, the page's storage in a browser) holding the run's link
// fragment ("run=..."), the same compact form a shared link carries. A run offered replaces the
// kept one only when it has more time left; a kept run that cannot be read or no longer plays
// this game (another version, changed assets) counts as none, quietly, and the next run that
// reaches the line takes its place.

#include <optional>
#include <string>
#include <string_view>

#include "app/input_recording.hpp"

namespace rl {

class Engine;

class BestRuns {
 public:
  // The stored text a layout's best run is kept under.
  static std::string stored_name(std::string_view scene);
  // The best run of `scene` kept on this machine that plays the game `engine` runs, if any.
  static std::optional<InputRecording> load(std::string_view scene, const Engine& engine);
  // Keeps `run` (a won level run: its header has a start and a time left) as its layout's best
  // when it beats the kept one. True when it was kept; false when the kept one is as good or
  // better, or when it could not be written (`error` then says why).
  static bool offer(const InputRecording& run, const Engine& engine, std::string& error);
};

}  // namespace rl
