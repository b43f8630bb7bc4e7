#pragma once
// The countdown every level component keeps (the player's controller, the watch schedule, each
// contestant): seconds in a single-precision float, set to the level's start value at start,
// shown as a clock and then lowered by the frame's delta time at the end of each frame. Also
// the windows that the level rules test against it, with both ends included.

#include <cstddef>
#include <string_view>

#include "platform/math.hpp"

namespace rl {

class Text;

// A countdown interval [lo, hi] in seconds; it holds when lo <= c <= hi.
struct Window {
  float lo = 0.0f;
  float hi = 0.0f;
  constexpr bool holds(float countdown) const { return lo <= countdown && countdown <= hi; }
  friend constexpr bool operator==(const Window&, const Window&) = default;
};

// The windows of one watch whose upper end is `hi`: the robot is turned through the watch window,
// movement is fatal in its first second (the check window), and the cue sound is restarted
// through the three seconds that end one second before it (the cue window).
constexpr Window watch_window(float hi) {
  return {hi - 3.0f, hi};
}
constexpr Window check_window(float hi) {
  return {hi - 1.0f, hi};
}
constexpr Window cue_window(float hi) {
  return {hi + 1.0f, hi + 4.0f};
}
// The last second of every level: the player still on the field is caught whatever the input.
inline constexpr Window kTimeOutWindow{0.0f, 1.0f};
// At or below this the watch schedule turns the robot for good and shows the red panel.
inline constexpr float kFinalTurn = 1.0f;

// The clock text of a countdown: floor(c / 60) and floor(fmod(c, 60)), each at least two digits,
// zero-padded, joined by ':'. 50 -> "00:50", 49.99 -> "00:49", 0.5 -> "00:00". A countdown that
// has passed below zero (where it comes to rest) reads "00:00": the floors would give "-01:-01",
// a clock no player can read as "time is up". Built in place: no allocation.
class CountdownText {
 public:
  explicit CountdownText(float countdown);
  std::string_view view() const { return {chars_, size_}; }
  // Values around `countdown` that read the same: [lo, hi) holds `countdown` and reads as it does
  // (every value below 1 reads "00:00", [k, k + 1) reads "00:kk" up to 59; above, the value alone).
  struct Span {
    float lo, hi;
  };
  static Span steady(float countdown);

 private:
  char chars_[32];
  std::size_t size_ = 0;
};

// Writes the clock text of `countdown` into `text` (a Text only records a change). Every component
// of a level writes its clock every frame; the text is made only when the reading changes (once
// a displayed second under a minute, the clock the levels show).
void show_countdown(Text& text, float countdown);

// Lowers a countdown by one frame's delta time. The countdown is lowered while it is not below
// zero, and so always comes to rest just below zero: a countdown that lands exactly on 0 (frame
// deltas that divide the start value, such as 1/64 s from 50) takes one more step to -dt, instead
// of resting on 0, where the time-out window [0, 1] and the last blood windows would hold forever
// and repeat the death sequence, the blood and (in level G22, whose last cue window is [0, 2])
// the cue sound in every frame without end. Landing on 0 thus gives the time-out window one more
// frame than a countdown that steps over 0, and the clock shows 00:00 for that frame.
inline void lower_countdown(float& countdown, float dt) {
  if (countdown >= 0.0f) countdown -= dt;
}

// The level rules' test for a still stick: squared length below the float nearest 1e-10, so a
// stick shorter than about 0.00001 counts as not moving.
inline bool is_still(const Vec2& move) {
  return move.x * move.x + move.y * move.y < 9.99999944e-11f;
}

}  // namespace rl
