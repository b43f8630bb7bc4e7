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

// The width of the red line on `line` (its box collider's or renderer's, scaled; 0: none).
float finish_line_width(const GameObject& line);
// Thickness of the arch's posts, which stand just beyond the line's ends.
inline constexpr float kFinishPost = 1.4f;

// Adds the posts and the band of the red line on `line` to `out`.
void add_finish_arch(const GameObject& line, DrawList& out);

}  // namespace rl
