#pragma once
// The frames a run saves as PNG (--screenshot [SCENE@]T FILE.png): each is taken once, in the
// first drawn frame at or past its scene time, after drawing and before the swap. A run with a
// screenshot it could not write, or one whose time never came, ends failed.

#include <cstddef>
#include <string>
#include <vector>

namespace rl {

class Engine;
class GlRenderer;
class DrawList;

// A frame to save as PNG: when the scene named `scene` (or any scene, when empty) reaches `t`
// seconds of scene time.
struct ScreenshotRequest {
  std::string scene;
  double t = 0.0;
  std::string file;
};

// Parses "T" or "SCENE@T" (T seconds of scene time, not negative); false on anything else.
bool parse_screenshot_time(const std::string& text, ScreenshotRequest& out);

class Screenshots {
 public:
  explicit Screenshots(std::vector<ScreenshotRequest> requests = {});

  // Saves `drawn`, the frame `renderer` just drew, for every request due in the engine's
  // current scene and time. False when one could not be written (the reason printed).
  bool take(Engine& engine, const GlRenderer& renderer, const DrawList& drawn);
  // True when every request was taken; names each one that was not.
  bool all_taken() const;

 private:
  std::vector<ScreenshotRequest> requests_;
  std::vector<bool> taken_;
};

}  // namespace rl
