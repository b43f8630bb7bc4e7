#pragma once
// The finish line stands up out of the field: where the level's red line lies (its trigger,
// tagged "LigneRed"), two striped posts stand beyond its ends and a red band joins them high
// above the field, so the line is seen from the far start of the longest level. The band hangs
// above the robot's head as the camera sees it, never across its face. Drawing only: the line's
// trigger and renderer stay as the scene made them.

#include "app/windowed/render/draw_list.hpp"

namespace rl {

class GameObject;

// Height of the band's lower edge above the line (units).
inline constexpr float kFinishBandBottom = 12.5f;

// Adds the posts and the band of the red line on `line` (its box collider or renderer gives the
// width) to `out`.
void add_finish_arch(const GameObject& line, DrawList& out);

}  // namespace rl
