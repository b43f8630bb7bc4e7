/*
 * Writes a Drawing as SVG text. One pass over the items appends elements to the body in drawing
 * order, which is also SVG's painting order, and collects a definition for each pattern and ink
 * pair when it is first needed. The document is put together only afterwards, because the
 * definitions are complete only then: header, definitions, background, body. Small helpers format
 * the colours, numbers and text.
 */
#include "app/timeline/svg.hpp"

#include <cstdio>
#include <map>
#include <tuple>

namespace rl::timeline {

namespace {

std::string hex(Colour c) {
  // A hash, six digits and the terminator fill the eight bytes exactly.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

// Two decimals at most, without idle zeros: 12.50 becomes 12.5 and 3.00 becomes 3. The point stops
// the stripping, so 100.00 gives 100 and not 1. A tiny negative such as -0.001 prints as -0.00 and
// ends as 0.
std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// Replaces the characters that have a meaning in XML. Each input character is looked at once, so
// the ampersands of the replacements are not escaped again.
std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string points(const std::vector<Vec2>& pts) {
  std::string s;
  for (const Vec2& p : pts) {
    if (!s.empty()) s += ' ';
    s += num(p.x) + "," + num(p.y);
  }
  return s;
}

// The tiles of the patterns, 6 px (dots: 4 px), as the raster draws them.
std::string pattern_body(Pattern p, const std::string& ink) {
  // Begins with the quote that closes the path data of the hatches below.
  const std::string stroke = "\" stroke=\"" + ink + "\" stroke-width=\"1.6\"/>";
  switch (p) {
    case Pattern::hatch:
      // The long stroke crosses the tile from corner to corner. The two short ones restore the
      // corners, where a tile would otherwise cut off the width of the neighbouring tiles'
      // strokes.
      return "<path d=\"M-1,1 L1,-1 M0,6 L6,0 M5,7 L7,5" + stroke;
    case Pattern::back_hatch:
      return "<path d=\"M-1,5 L1,7 M0,0 L6,6 M5,-1 L7,1" + stroke;
    case Pattern::cross_hatch:
      return "<path d=\"M-1,1 L1,-1 M0,6 L6,0 M5,7 L7,5 M-1,5 L1,7 M0,0 L6,6 M5,-1 L7,1" + stroke;
    case Pattern::dots:
      return "<rect x=\"1\" y=\"1\" width=\"1.6\" height=\"1.6\" fill=\"" + ink + "\"/>";
    case Pattern::none:
      break;
  }
  return {};
}

}  // namespace

std::string to_svg(const Drawing& d) {
  std::string body, defs;
  // Keyed by pattern and ink, so bars that share both refer to one definition. Ids count up from
  // p0 in order of first use, which makes the output the same for the same drawing.
  std::map<std::tuple<int, int, int, int>, std::string> pattern_ids;
  auto pattern_id = [&](Pattern p, Colour ink) {
    const auto key = std::make_tuple(static_cast<int>(p), int{ink.r}, int{ink.g}, int{ink.b});
    auto it = pattern_ids.find(key);
    if (it != pattern_ids.end()) return it->second;
    const std::string id = "p" + std::to_string(pattern_ids.size());
    // Must agree with the tile drawn by pattern_body and with the periods in the raster's ink_at.
    const int tile = p == Pattern::dots ? 4 : 6;
    defs += "<pattern id=\"" + id + "\" width=\"" + std::to_string(tile) + "\" height=\"" +
            std::to_string(tile) + "\" patternUnits=\"userSpaceOnUse\">" +
            pattern_body(p, hex(ink)) + "</pattern>\n";
    pattern_ids.emplace(key, id);
    return id;
  };
  for (const Item& item : d.items) {
    if (const auto* r = std::get_if<RectItem>(&item)) {
      const std::string box = "x=\"" + num(r->x) + "\" y=\"" + num(r->y) + "\" width=\"" +
                              num(r->w) + "\" height=\"" + num(r->h) + "\"";
      body += "<rect " + box + " fill=\"" + hex(r->fill) + "\"";
      // With a pattern the outline waits for the second rectangle; stroked here, its inner half
      // would lie under the pattern.
      if (r->outline && r->pattern == Pattern::none)
        body += " stroke=\"" + hex(*r->outline) + "\" stroke-width=\"1\"";
      body += "/>\n";
      if (r->pattern != Pattern::none) {
        // The tiles show only the ink, so the pattern goes on a second rectangle over the plain
        // fill. pattern_id may add to the definitions as a side effect.
        body += "<rect " + box + " fill=\"url(#" + pattern_id(r->pattern, r->ink) + ")\"";
        if (r->outline) body += " stroke=\"" + hex(*r->outline) + "\" stroke-width=\"1\"";
        body += "/>\n";
      }
    } else if (const auto* l = std::get_if<LineItem>(&item)) {
      body += "<line x1=\"" + num(l->x1) + "\" y1=\"" + num(l->y1) + "\" x2=\"" + num(l->x2) +
              "\" y2=\"" + num(l->y2) + "\" stroke=\"" + hex(l->colour) + "\" stroke-width=\"" +
              num(l->width) + "\"/>\n";
    } else if (const auto* p = std::get_if<PolygonItem>(&item)) {
      body += "<polygon points=\"" + points(p->points) + "\" fill=\"" + hex(p->fill) + "\"";
      if (p->outline) body += " stroke=\"" + hex(*p->outline) + "\" stroke-width=\"1\"";
      body += "/>\n";
    } else if (const auto* pl = std::get_if<PolylineItem>(&item)) {
      body += "<polyline points=\"" + points(pl->points) + "\" fill=\"none\" stroke=\"" +
              hex(pl->colour) + "\" stroke-width=\"" + num(pl->width) + "\"/>\n";
    } else if (const auto* t = std::get_if<TextItem>(&item)) {
      const char* anchor = t->anchor == Anchor::middle ? "middle"
                           : t->anchor == Anchor::end  ? "end"
                                                       : "start";
      body += "<text x=\"" + num(t->x) + "\" y=\"" + num(t->y) + "\" font-size=\"" + num(t->size) +
              "\" text-anchor=\"" + anchor + "\" fill=\"" + hex(t->colour) + "\"";
      if (t->bold) body += " font-weight=\"bold\"";
      body += ">" + escaped(t->text) + "</text>\n";
    }
  }
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(d.width) + "\" height=\"" +
         num(d.height) + "\" viewBox=\"0 0 " + num(d.width) + " " + num(d.height) +
         "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
  if (!defs.empty()) out += "<defs>\n" + defs + "</defs>\n";
  // Comes before the body, since later elements cover earlier ones.
  out += "<rect width=\"100%\" height=\"100%\" fill=\"" + hex(d.background) + "\"/>\n";
  out += body;
  out += "</svg>\n";
  return out;
}

}  // namespace rl::timeline
