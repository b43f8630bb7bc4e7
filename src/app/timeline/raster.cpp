/*
 * Renders a Drawing in software and encodes it as a PNG. The font lookup yields two file paths,
 * to_png loads both fonts and walks the items in order, and each shape ends up in Canvas::blend,
 * which mixes a colour into a pixel by the share of it that is covered. Lines become rectangles or
 * thin polygons, and glyph bitmaps from stb_truetype serve as coverage too. Later items therefore
 * paint over earlier ones.
 */
#include "app/timeline/raster.hpp"

#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace rl::timeline {

namespace {

// fontconfig's answer for a fixed family name (no outside input reaches the command).
std::string fc_match(const char* pattern) {
  // Stays empty when the command cannot be started or prints nothing, which font_file takes as no
  // answer.
  std::string path;
  const std::string command = std::string("fc-match -f '%{file}' '") + pattern + "' 2>/dev/null";
  if (std::FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), p)) path += buffer.data();
    pclose(p);
  }
  return path;
}

// Takes fontconfig's answer only if its file name is the expected one and the file exists, then
// tries the known path. An empty result means neither worked, and find_fonts turns that into its
// error.
std::string font_file(const char* pattern, const char* known, const char* file_name) {
  std::error_code ec;
  std::string path = fc_match(pattern);
  // fontconfig answers with its nearest match; only DejaVu itself has the widths laid out for.
  if (!path.empty() && std::filesystem::path(path).filename() == file_name &&
      std::filesystem::is_regular_file(path, ec))
    return path;
  if (std::filesystem::is_regular_file(known, ec)) return known;
  return {};
}

// An opaque RGB picture, three bytes a pixel, row by row from the top without padding; to_png
// hands the buffer to the encoder in that form.
class Canvas {
 public:
  Canvas(int w, int h, Colour bg) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h) * 3) {
    for (std::size_t i = 0; i < px_.size(); i += 3) {
      px_[i] = bg.r;
      px_[i + 1] = bg.g;
      px_[i + 2] = bg.b;
    }
  }
  int width() const { return w_; }
  int height() const { return h_; }
  const std::vector<unsigned char>& pixels() const { return px_; }

  // Moves a pixel towards `c` by the fraction `a`: black at 0.25 over white gives 255 - 63.75,
  // rounded to 191. Pixels outside the canvas are ignored here, so the shape and text routines
  // need no clipping of their own.
  void blend(int x, int y, Colour c, float a) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0.0f) return;
    a = std::min(a, 1.0f);
    unsigned char* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 3];
    p[0] = static_cast<unsigned char>(std::lround(p[0] + (c.r - p[0]) * a));
    p[1] = static_cast<unsigned char>(std::lround(p[1] + (c.g - p[1]) * a));
    p[2] = static_cast<unsigned char>(std::lround(p[2] + (c.b - p[2]) * a));
  }

  // Tells whether a pixel takes the pattern's ink. The coordinates are the canvas's and not the
  // rectangle's, so a pattern runs on unbroken across neighbouring bars.
  static bool ink_at(Pattern p, int x, int y) {
    auto near_line = [](int v, int period) {
      // The second remainder brings negative values into range, as x - y often is: -7 with period
      // 6 gives -1, then 5. Only a remainder of 0 passes the test below, so a line is one pixel
      // wide in each row.
      const int m = ((v % period) + period) % period;
      return std::min(m, period - m) < 1;
    };
    switch (p) {
      case Pattern::hatch:
        // The 1 accounts for pixel centres: pixel (2,3) has its centre at (2.5,3.5), whose sum is
        // 6, so it lies on the diagonal from (0,6) to (6,0) that the SVG tile draws.
        return near_line(x + y + 1, 6);
      case Pattern::back_hatch:
        return near_line(x - y, 6);
      case Pattern::cross_hatch:
        return near_line(x + y + 1, 6) || near_line(x - y, 6);
      case Pattern::dots:
        return x % 4 == 1 && y % 4 == 1;
      case Pattern::none:
        break;
    }
    return false;
  }

  // Paints each touched pixel by the exact area covered, the product of its overlap in x and in y.
  // From x0 = 10.25 to x1 = 12.5 the columns 10, 11 and 12 get 0.75, 1 and 0.5.
  void rect(float x0, float y0, float x1, float y1, Colour fill, Pattern pattern, Colour ink) {
    const int ix0 = static_cast<int>(std::floor(x0)), ix1 = static_cast<int>(std::ceil(x1));
    const int iy0 = static_cast<int>(std::floor(y0)), iy1 = static_cast<int>(std::ceil(y1));
    for (int y = iy0; y < iy1; ++y) {
      const float cy = std::min(y1, y + 1.0f) - std::max(y0, static_cast<float>(y));
      for (int x = ix0; x < ix1; ++x) {
        const float cx = std::min(x1, x + 1.0f) - std::max(x0, static_cast<float>(x));
        blend(x, y, ink_at(pattern, x, y) ? ink : fill, cx * cy);
      }
    }
  }

  // Even-odd fill with 4 x 4 samples a pixel.
  void polygon(const std::vector<Vec2>& pts, Colour c) {
    // Fewer than three points enclose no area, and the bounds below read the first point.
    if (pts.size() < 3) return;
    float minx = pts[0].x, maxx = pts[0].x, miny = pts[0].y, maxy = pts[0].y;
    for (const Vec2& p : pts) {
      minx = std::min(minx, p.x);
      maxx = std::max(maxx, p.x);
      miny = std::min(miny, p.y);
      maxy = std::max(maxy, p.y);
    }
    for (int y = static_cast<int>(std::floor(miny)); y < static_cast<int>(std::ceil(maxy)); ++y) {
      for (int x = static_cast<int>(std::floor(minx)); x < static_cast<int>(std::ceil(maxx)); ++x) {
        int inside = 0;
        for (int sy = 0; sy < 4; ++sy) {
          for (int sx = 0; sx < 4; ++sx) {
            // Samples sit at the centres of the sixteen sub-squares, at 0.125, 0.375, 0.625 and
            // 0.875 in each direction.
            const float px = x + (sx + 0.5f) / 4, py = y + (sy + 0.5f) / 4;
            bool in = false;
            // `j` trails `i` and starts at the last point, so the closing edge is tested without
            // repeating the first point in the list.
            for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
              // An edge counts when its ends lie on different sides of the sample's row and it
              // crosses that row to the right of the sample. Horizontal edges fail the first test,
              // which also keeps the division from meeting a zero height.
              if ((pts[i].y > py) != (pts[j].y > py) &&
                  px < (pts[j].x - pts[i].x) * (py - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                in = !in;
            }
            inside += in ? 1 : 0;
          }
        }
        blend(x, y, c, static_cast<float>(inside) / 16.0f);
      }
    }
  }

  // Draws a straight stroke with flat ends. Upright and level lines go through rect for exact
  // coverage, widened only across their direction, so their length is kept: a level line at y =
  // 20.5 with width 1 fills exactly row 20. Two equal points give a square of the line's width.
  void segment(Vec2 a, Vec2 b, float width, Colour c) {
    if (a.x == b.x || a.y == b.y) {
      const float hw = width / 2;
      rect(std::min(a.x, b.x) - (a.x == b.x ? hw : 0.0f),
           std::min(a.y, b.y) - (a.y == b.y ? hw : 0.0f),
           std::max(a.x, b.x) + (a.x == b.x ? hw : 0.0f),
           std::max(a.y, b.y) + (a.y == b.y ? hw : 0.0f), c, Pattern::none, c);
      return;
    }
    // The length cannot be zero here, because equal points took the branch above. The normal is
    // scaled to half the width: for dx = 3, dy = 4 and width 2 it is (-0.8, 0.6), added on one
    // side and subtracted on the other.
    const float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    polygon(
        {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}},
        c);
  }

 private:
  int w_, h_;
  std::vector<unsigned char> px_;
};

// One font file and its stb_truetype state. `info_` refers to the bytes held in `data_`, so these
// must stay in place and unchanged for as long as the font is used.
class Font {
 public:
  bool load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (data_.empty()) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_.data());
    return stbtt_InitFont(&info_, bytes, stbtt_GetFontOffsetForIndex(bytes, 0)) != 0;
  }

  float width(const TextItem& t) const {
    return width(codepoints(t.text), stbtt_ScaleForMappingEmToPixels(&info_, t.size));
  }

  // Adds up advances and the kerning between neighbours, the same steps by which draw moves its
  // pen, so the measured width agrees with where the drawn text ends. The last character has no
  // kerning partner.
  float width(const std::vector<int>& cps, float scale) const {
    float w = 0.0f;
    for (std::size_t i = 0; i < cps.size(); ++i) {
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info_, cps[i], &advance, &bearing);
      w += advance * scale;
      if (i + 1 < cps.size())
        w += stbtt_GetCodepointKernAdvance(&info_, cps[i], cps[i + 1]) * scale;
    }
    return w;
  }

  void draw(Canvas& canvas, const TextItem& t) const {
    const std::vector<int> cps = codepoints(t.text);
    const float scale = stbtt_ScaleForMappingEmToPixels(&info_, t.size);
    float x = t.x;
    if (t.anchor == Anchor::middle) x -= width(cps, scale) / 2;
    if (t.anchor == Anchor::end) x -= width(cps, scale);
    // Height is rounded to a whole pixel, while x keeps its fraction for the glyph's sub-pixel
    // shift. All glyphs of a text thus share one baseline row.
    const int baseline = static_cast<int>(std::lround(t.y));
    std::vector<unsigned char> glyph;
    for (std::size_t i = 0; i < cps.size(); ++i) {
      // The fraction is rendered into the glyph and the whole part places it: a pen at 10.25 gives
      // a shift of 0.25 and a bitmap placed from column 10.
      const float shift = x - std::floor(x);
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      stbtt_GetCodepointBitmapBoxSubpixel(&info_, cps[i], scale, scale, shift, 0, &x0, &y0, &x1,
                                          &y1);
      const int gw = x1 - x0, gh = y1 - y0;
      // A space has an empty box; it draws nothing but still advances the pen below.
      if (gw > 0 && gh > 0) {
        glyph.assign(static_cast<std::size_t>(gw * gh), 0);
        stbtt_MakeCodepointBitmapSubpixel(&info_, glyph.data(), gw, gh, gw, scale, scale, shift, 0,
                                          cps[i]);
        const int ox = static_cast<int>(std::floor(x)) + x0, oy = baseline + y0;
        for (int gy = 0; gy < gh; ++gy)
          for (int gx = 0; gx < gw; ++gx)
            canvas.blend(ox + gx, oy + gy, t.colour, glyph[gy * gw + gx] / 255.0f);
      }
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info_, cps[i], &advance, &bearing);
      x += advance * scale;
      if (i + 1 < cps.size())
        x += stbtt_GetCodepointKernAdvance(&info_, cps[i], cps[i + 1]) * scale;
    }
  }

 private:
  static std::vector<int> codepoints(const std::string& s) {
    std::vector<int> out;
    for (std::size_t i = 0; i < s.size();) {
      const auto b = static_cast<unsigned char>(s[i]);
      // The lead byte gives the sequence length, and the shift below masks off its length bits.
      // For 0xc3 0xa9 the length is 2, 0xc3 & 0x1f is 3, and (3 << 6) | 0x29 is 233.
      std::size_t n = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
      // A sequence cut off by the end of the string is read as a single byte, so the inner loop
      // stays within the text.
      if (i + n > s.size()) n = 1;
      unsigned c = n == 1 ? b : b & (0xffu >> (n + 1));
      for (std::size_t k = 1; k < n; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3fu);
      out.push_back(static_cast<int>(c));
      i += n;
    }
    return out;
  }

  std::string data_;
  stbtt_fontinfo info_{};
};

// Callback for the PNG writer, with the output string as its context. It appends, so the result is
// right however many pieces the writer delivers.
void append_bytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

}  // namespace

bool find_fonts(FontFiles& fonts, std::string& error) {
  fonts.regular =
      font_file("DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVuSans.ttf");
  fonts.bold = font_file("DejaVu Sans:bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                         "DejaVuSans-Bold.ttf");
  if (fonts.regular.empty() || fonts.bold.empty()) {
    error = "no DejaVu Sans font found for the PNG (install fonts-dejavu-core and fontconfig)";
    return false;
  }
  return true;
}

float rendered_width(const FontFiles& fonts, const TextItem& text) {
  Font font;
  if (!font.load(text.bold ? fonts.bold : fonts.regular)) return -1.0f;
  return font.width(text);
}

bool to_png(const Drawing& d, const FontFiles& fonts, std::string& png, std::string& error) {
  Font regular, bold;
  // Both fonts must load even if the drawing holds no bold text.
  if (!regular.load(fonts.regular) || !bold.load(fonts.bold)) {
    error = "cannot read the font " + fonts.regular + " or " + fonts.bold;
    return false;
  }
  // Rounded up, so a fractional size keeps its last partly covered row and column.
  Canvas canvas(static_cast<int>(std::ceil(d.width)), static_cast<int>(std::ceil(d.height)),
                d.background);
  for (const Item& item : d.items) {
    if (const auto* r = std::get_if<RectItem>(&item)) {
      canvas.rect(r->x, r->y, r->x + r->w, r->y + r->h, r->fill, r->pattern, r->ink);
      if (r->outline) {
        const Colour o = *r->outline;
        // The outline is four strips one pixel thick inside the rectangle's edges, painted after
        // the fill so that the pattern does not cover them.
        canvas.rect(r->x, r->y, r->x + r->w, r->y + 1, o, Pattern::none, o);
        canvas.rect(r->x, r->y + r->h - 1, r->x + r->w, r->y + r->h, o, Pattern::none, o);
        canvas.rect(r->x, r->y, r->x + 1, r->y + r->h, o, Pattern::none, o);
        canvas.rect(r->x + r->w - 1, r->y, r->x + r->w, r->y + r->h, o, Pattern::none, o);
      }
    } else if (const auto* l = std::get_if<LineItem>(&item)) {
      // Hairlines on the pixel grid, as a browser draws a 1 px SVG line at x.5.
      Vec2 a{l->x1, l->y1}, b{l->x2, l->y2};
      canvas.segment(a, b, l->width, l->colour);
    } else if (const auto* p = std::get_if<PolygonItem>(&item)) {
      canvas.polygon(p->points, p->fill);
      if (p->outline)
        for (std::size_t i = 0, j = p->points.size() - 1; i < p->points.size(); j = i++)
          canvas.segment(p->points[j], p->points[i], 1.0f, *p->outline);
    } else if (const auto* pl = std::get_if<PolylineItem>(&item)) {
      for (std::size_t i = 1; i < pl->points.size(); ++i) {
        canvas.segment(pl->points[i - 1], pl->points[i], pl->width, pl->colour);
        // A square at the end of each segment fills the notch that flat ends leave where two
        // directions meet.
        const Vec2 v = pl->points[i];
        const float hw = pl->width / 2;
        canvas.rect(v.x - hw, v.y - hw, v.x + hw, v.y + hw, pl->colour, Pattern::none, pl->colour);
      }
    } else if (const auto* t = std::get_if<TextItem>(&item)) {
      (t->bold ? bold : regular).draw(canvas, *t);
    }
  }
  // The callback only appends, so bytes from an earlier use of the string must go first.
  png.clear();
  if (!stbi_write_png_to_func(append_bytes, &png, canvas.width(), canvas.height(), 3,
                              canvas.pixels().data(), canvas.width() * 3)) {
    error = "cannot encode the PNG";
    return false;
  }
  return true;
}

}  // namespace rl::timeline
