#pragma once
// The level's heads-up display, drawn over the scene's own UI from what the level rules show
// (LevelGlance). The watch signal has three states, each unlike the others in shape and
// brightness as well as hue, so that it reads with the sound off and to colour-blind eyes:
//   - go: a dim dark pill with a round green disc, "RUN";
//   - warning (from the start of a cue until the turn it announces): a bright amber slab with a
//     diamond holding the seconds left before the turn, "GET READY" (or "LAST TURN" before the
//     final one);
//   - watching: a red square slab; through the deadly second (a check window, the time-out) it
//     is bright, says "FREEZE!", drains a bar over that second and a pulsing red frame runs
//     round the screen; for the rest of the watch it darkens and says moving is safe again.
// Besides the signal: the clock (growing and turning amber in the last ten seconds, popping at
// each of the last five), the player's progress toward the red line, the caption that says at
// once why a catch happened, "Finished!" at the line contact (the signal retired), and on the
// game-over panel the reason. Built by SceneView each frame; plain data into the DrawList.

#include <string_view>

#include "app/windowed/render/draw_list.hpp"
#include "app/windowed/screens/hud_layout.hpp"
#include "levels/level_glance.hpp"

namespace rl {

class TextCache;

// The words of the signal, the captions and the game-over reason, as the player reads them.
inline constexpr const char* kSignalGo = "GO";
inline constexpr const char* kSignalGoTitle = "RUN";
inline constexpr const char* kSignalGoLine = "It looks away";
inline constexpr const char* kSignalWarning = "GET READY";
inline constexpr const char* kSignalWarningLine = "Then freeze!";
inline constexpr const char* kSignalLastTurn = "LAST TURN";
inline constexpr const char* kSignalLastTurnLine = "Reach the line first!";
inline constexpr const char* kSignalFreeze = "FREEZE!";
inline constexpr const char* kSignalFreezeLine = "Moving now: caught";
inline constexpr const char* kSignalWatching = "WATCHING";
inline constexpr const char* kSignalWatchingLine = "Moving is safe again";
inline constexpr const char* kCaughtMoved = "You moved";
inline constexpr const char* kCaughtMovedLine = "It saw you move while it watched";
inline constexpr const char* kCaughtTimeUp = "Time is up";
inline constexpr const char* kCaughtTimeUpLine = "The clock ran out before the line";
inline constexpr const char* kFinished = "Finished!";
inline constexpr const char* kReasonMoved = "You moved while it was watching";
inline constexpr const char* kReasonTimeOut = "Time ran out";
// The game-over panel's title when the clock ran out (the scene's own says "Caught!").
inline constexpr const char* kOverTimeUp = "Time's up!";

// The clock's last seconds: from kClockUrgent it grows and turns amber; through the last
// kClockTicks it pops (and ticks) at every second.
inline constexpr float kClockUrgent = 10.0f;
inline constexpr float kClockTicks = 5.0f;

const char* reason_text(CaughtReason reason);

class HudView {
 public:
  // `text` measures the words for the plates they stand on (null: an estimate of their width).
  explicit HudView(TextCache* text = nullptr) : text_(text) {}

  // Draws the display of a running level; nothing outside levels. `time` (seconds of game time)
  // paces the red frame's pulse and the captions.
  void build(const LevelGlance& glance, const HudLayout& layout, const Vec2& screen, double time,
             DrawList& out);

 private:
  void signal(const LevelGlance& glance, const HudLayout& layout, DrawList& out);
  void clock(const LevelGlance& glance, const HudLayout& layout, const Vec2& screen, DrawList& out);
  void progress(const LevelGlance& glance, const HudLayout& layout, DrawList& out);
  void caption(const char* title, const char* line, const Colour& colour, float since,
               const HudLayout& layout, const Vec2& screen, DrawList& out);
  void reason(const LevelGlance& glance, const Vec2& screen, const HudLayout& layout,
              DrawList& out);

  // A line of words over the field on its plate (render/plate.hpp), then its shadow and itself.
  void plated(std::string_view line, float x, float y, float px, const Colour& colour, Align align,
              float shadow, DrawList& out);

  // Light words on a dark badge ending at `badge_right`, on a plate when they run past it.
  void on_badge(std::string_view line, float x, float y, float px, const Colour& colour,
                float badge_right, DrawList& out);

  TextCache* text_;
  const void* level_ = nullptr;  // the player object of the level on screen
  double caught_at_ = -1.0;      // game time of the first caught frame seen, < 0: none
  double finished_at_ = -1.0;    // game time of the first frame past the line, < 0: none
  char label_[48] = {};
  char count_[16] = {};
};

}  // namespace rl
