/*
 * Parses the time of a requested screenshot and saves the frames as they fall due. take is meant
 * to run once per drawn frame and marks requests in taken_, which runs parallel to requests_;
 * all_taken then reports what is left at the end.
 */
#include "app/windowed/render/screenshots.hpp"

#include <cstdlib>
#include <iostream>
#include <utility>

#include "app/windowed/render/draw_list.hpp"
#include "app/windowed/render/gl_renderer.hpp"
#include "platform/due_time.hpp"
#include "platform/engine.hpp"
#include "platform/load_error.hpp"

namespace rl {

bool parse_screenshot_time(const std::string& text, ScreenshotRequest& out) {
  std::string number = text;
  std::string scene;
  if (const auto at = text.rfind('@'); at != std::string::npos) {
    scene = text.substr(0, at);
    number = text.substr(at + 1);
    if (scene.empty()) return false;
  }
  if (number.empty()) return false;
  char* end = nullptr;
  const double t = std::strtod(number.c_str(), &end);
  // Written as !(t >= 0.0) so that NaN is refused too. `out` is untouched on failure.
  if (end != number.c_str() + number.size() || !(t >= 0.0) || t > 1e6) return false;
  out.scene = scene;
  out.t = t;
  return true;
}

// Sized from requests_, which is declared first and so already filled; the parameter has been
// moved from.
Screenshots::Screenshots(std::vector<ScreenshotRequest> requests)
    : requests_(std::move(requests)), taken_(requests_.size(), false) {}

bool Screenshots::take(Engine& engine, const GlRenderer& renderer, const DrawList& drawn) {
  bool written = true;
  for (std::size_t i = 0; i < requests_.size(); ++i) {
    const ScreenshotRequest& shot = requests_[i];
    if (taken_[i]) continue;
    if (!shot.scene.empty() && shot.scene != engine.scene_name()) continue;
    if (!is_due(shot.t, engine.scene_time())) continue;
    // Marked before saving, so a failed write is not retried every frame. all_taken counts it as
    // taken, so the caller must remember the false returned here.
    taken_[i] = true;
    std::string error;
    if (!renderer.save_png(shot.file, drawn.width, drawn.height, error)) {
      std::cerr << "redlight: screenshot: " << printable(error) << "\n";
      written = false;
    } else {
      engine.log().info("screenshot " + shot.file + " at " + engine.scene_name() + " " +
                        std::to_string(engine.scene_time()) + " s (" +
                        std::to_string(renderer.stats().draw_calls) + " draw calls)");
    }
  }
  return written;
}

bool Screenshots::all_taken() const {
  bool all = true;
  for (std::size_t i = 0; i < requests_.size(); ++i) {
    if (taken_[i]) continue;
    std::cerr << "redlight: the screenshot " << requests_[i].file
              << " was never taken (its scene time did not come)\n";
    all = false;
  }
  return all;
}

}  // namespace rl
