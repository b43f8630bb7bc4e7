#pragma once
// Words over the field stand on a plate: whatever is behind them (a black shadow, a white sky,
// the red tint of a catch), a near-black plate under the line, as opaque as the words' colour
// needs, keeps them at kLeastContrast or more against what they are read on. Colours are taken
// as the renderer writes them (blended as they are, then shown through the screen's sRGB curve).

#include <string_view>

#include "app/windowed/render/draw_list.hpp"

namespace rl {

class TextCache;

inline constexpr float kLeastContrast = 4.5f;
inline constexpr Colour kPlateColour{0.04f, 0.04f, 0.07f, 1.0f};

// The luminance of a colour as the screen shows it (0 black to 1 white), and the contrast ratio
// of two colours (1 to 21), as accessibility guidelines define them.
float relative_luminance(const Colour& colour);
float contrast_ratio(const Colour& a, const Colour& b);

// The least opacity of a plate of kPlateColour under words of `text` (its alpha ignored) that
// keeps them at kLeastContrast or more over a white background; 1 when no plate can.
float plate_opacity(const Colour& text);

// The width in pixels of `line` at `px` pixels of line height in the game's font; without the
// font (tests, benchmarks) its mean advance, a little generous.
float line_width(TextCache* text, std::string_view line, float px);

// The plate under a line of `px` pixels whose words are `width` wide, placed as DrawList::text()
// places the line (x by `align`, y its top); `alpha` fades it with the words.
void plate_under(DrawList& out, float x, float y, float width, float px, Align align,
                 const Colour& text, float alpha = 1.0f);

}  // namespace rl
