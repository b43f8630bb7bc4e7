#pragma once
// A drawing rendered into pixels and written as a PNG: rectangles with their patterns, polygons
// and lines with anti-aliased edges, and texts in DejaVu Sans through stb_truetype.

#include <string>

#include "app/timeline/drawing.hpp"

namespace rl::timeline {

struct FontFiles {
  std::string regular, bold;
};

// DejaVu Sans and DejaVu Sans Bold as fontconfig finds them (then Debian's usual paths). False,
// with the reason, when either is missing.
bool find_fonts(FontFiles& fonts, std::string& error);

// How wide `text` comes out in the PNG, in pixels; negative when its font cannot be read. The
// layout's estimate (text_width) is meant never to fall short of it.
float rendered_width(const FontFiles& fonts, const TextItem& text);

// The PNG file's bytes; false, with the reason, when a font cannot be read.
bool to_png(const Drawing& drawing, const FontFiles& fonts, std::string& png, std::string& error);

}  // namespace rl::timeline
