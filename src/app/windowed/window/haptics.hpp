#pragma once
// The player feels the level: a long buzz when the character is caught, a short one as the
// robot turns to watch (the frame the watch signal turns). Read once per drawn frame from what
// the level display glanced; a vibration setting that is off, or a device that cannot vibrate,
// gives none. How a buzz is made is the front end's: a phone's vibration in a browser, a game
// controller's rumble on a desktop. Presentation only: it reads the level and changes nothing.

#include <functional>

#include "levels/level_glance.hpp"

namespace rl {

class Haptics {
 public:
  static constexpr int kCaughtMs = 400;
  static constexpr int kTurnMs = 60;

  // Makes a buzz of that many milliseconds.
  std::function<void(int ms)> buzz;

  // After a drawn frame. `on`: the setting, and the device able to.
  void after_frame(const LevelGlance& glance, bool on) {
    const bool caught = glance.in_level && glance.caught;
    const bool watching = glance.in_level && !glance.caught && glance.watching();
    if (on && buzz) {
      if (caught && !was_caught_)
        buzz(kCaughtMs);
      else if (watching && !was_watching_)
        buzz(kTurnMs);
    }
    was_caught_ = caught;
    was_watching_ = watching;
  }

 private:
  bool was_caught_ = false, was_watching_ = false;
};

}  // namespace rl
