#pragma once
// A drawing as an SVG document (patterns as <pattern> fills, texts in DejaVu Sans).

#include <string>

#include "app/timeline/drawing.hpp"

namespace rl::timeline {

std::string to_svg(const Drawing& drawing);

}  // namespace rl::timeline
