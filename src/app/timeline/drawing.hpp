#pragma once
// A timeline chart laid out as a picture: a plain list of rectangles, polygons, lines and texts in
// pixels (y down), drawn in order. svg.hpp writes it as SVG, raster.hpp as a PNG; both draw the
// same list. Texts are measured with a fixed estimate of the font's widths (DejaVu Sans, a little
// generous), so the layout is the same on every machine and no two texts overlap.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/timeline/chart.hpp"
#include "platform/math.hpp"

namespace rl::timeline {

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

// Fills over a rectangle's colour, so that bars stay apart in greyscale too.
enum class Pattern { none, hatch, back_hatch, cross_hatch, dots };

struct RectItem {
  float x = 0, y = 0, w = 0, h = 0;
  Colour fill;
  Pattern pattern = Pattern::none;
  Colour ink;  // the pattern's colour
  std::optional<Colour> outline;
};

struct LineItem {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Colour colour;
  float width = 1.0f;
};

struct PolygonItem {
  std::vector<Vec2> points;
  Colour fill;
  std::optional<Colour> outline;
};

struct PolylineItem {
  std::vector<Vec2> points;
  Colour colour;
  float width = 1.0f;
};

enum class Anchor { start, middle, end };

struct TextItem {
  float x = 0, y = 0;  // y is the baseline
  float size = 12.0f;  // em size in pixels
  Anchor anchor = Anchor::start;
  bool bold = false;
  Colour colour;
  std::string text;  // UTF-8
};

using Item = std::variant<RectItem, LineItem, PolygonItem, PolylineItem, TextItem>;

struct Drawing {
  float width = 0, height = 0;
  Colour background{255, 255, 255};
  std::vector<Item> items;
};

struct DrawingOptions {
  float width = 1400.0f;  // pixels; the height follows from the lanes
};

Drawing draw_chart(const Chart& chart, const DrawingOptions& options = {});

// The estimated advance of `text` at `size` (UTF-8; never less than DejaVu Sans's own).
float text_width(std::string_view text, float size, bool bold);

// The box a text occupies by that estimate: from above its capitals to below its descenders.
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
Box text_box(const TextItem& t);

}  // namespace rl::timeline
