#pragma once
// The level's heads-up display, drawn over the scene's own UI from what the level rules show
// (LevelGlance): the watch signal (a dim green round "GO" while the robot rests; a bright red
// square "FREEZE!" and a red frame round the screen from the first frame in which moving kills
// until the robot rests again, and from the final turn on), the caption of the cue sound while
// it plays, the player's progress toward the red line, and on the game-over panel the reason
// the level was lost. Built by SceneView each frame; plain data into the DrawList.

#include "app/windowed/render/draw_list.hpp"
#include "app/windowed/screens/hud_layout.hpp"
#include "levels/level_glance.hpp"

namespace rl {

// The words of the signal and of the game-over reason, as the player reads them.
inline constexpr const char* kSignalGo = "GO";
inline constexpr const char* kSignalGoLine = "It looks away: run";
inline constexpr const char* kSignalFreeze = "FREEZE!";
inline constexpr const char* kSignalFreezeLine = "It is watching you";
inline constexpr const char* kCueCaption = "\xE2\x99\xAA Chime! Get ready";
inline constexpr const char* kReasonMoved = "You moved while it was watching";
inline constexpr const char* kReasonTimeOut = "Time ran out";

const char* reason_text(CaughtReason reason);

class HudView {
 public:
  // Draws the display of a running level; nothing outside levels. `time` (seconds) paces the
  // red frame's pulse.
  void build(const LevelGlance& glance, const HudLayout& layout, const Vec2& screen, double time,
             DrawList& out);

 private:
  void signal(const LevelGlance& glance, const HudLayout& layout, double time, DrawList& out);
  void progress(const LevelGlance& glance, const HudLayout& layout, DrawList& out);
  void reason(const LevelGlance& glance, const Vec2& screen, const HudLayout& layout,
              DrawList& out);

  char label_[48] = {};
};

}  // namespace rl
