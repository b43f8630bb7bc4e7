/*
 * Lays a chart out as a flat list of shapes and texts with pixel positions. draw_chart runs one
 * Layout, whose stages (header, axis, lanes, legend) each start from the y the one before left
 * behind. Text widths are estimated from a table of character widths, and those estimates decide
 * what fits in a bar, where a line wraps and whether a label has room. Texts leave their boxes in
 * a shared list that some later labels are tested against, so earlier texts win the space. Times
 * map to x through one scale, with the countdown's start at the left and 0 at the right.
 */
#include "app/timeline/drawing.hpp"

#include <algorithm>
#include <cmath>

// g++ 12 takes the untouched alternatives of a std::variant moved inside a growing vector for
// uninitialised reads (a known false alarm of its -Wmaybe-uninitialized).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace rl::timeline {

namespace {

constexpr Colour kInk{25, 25, 25};
constexpr Colour kGrey{105, 105, 105};
constexpr Colour kGrid{226, 226, 226};
constexpr Colour kRule{200, 200, 200};
constexpr Colour kZebra{246, 246, 246};
constexpr Colour kWhite{255, 255, 255};

// How each style looks: a base colour of its own brightness, and a pattern where two styles of
// like brightness could meet (cue and final cue, watch and final turn, check and time-out).
struct Look {
  Colour fill;
  Pattern pattern;
  // Colour of the pattern drawn over the fill; left at its default for the styles without a
  // pattern.
  Colour ink;
  Colour text;  // labels drawn over it
  const char* legend;
};

Look look_of(Style s) {
  switch (s) {
    case Style::cue:
      return {{246, 211, 101}, Pattern::hatch, {150, 100, 0}, kInk, "cue sound"};
    case Style::final_cue:
      return {{246, 211, 101}, Pattern::cross_hatch, {150, 100, 0}, kInk, "final cue"};
    case Style::watch:
      return {{58, 110, 190}, Pattern::none, {}, kWhite, "robot turned (watch)"};
    case Style::final_turn:
      return {{58, 110, 190}, Pattern::back_hatch, {205, 222, 255}, kWhite, "final turn"};
    case Style::check:
      return {{150, 20, 30}, Pattern::none, {}, kWhite, "check: moving is caught"};
    case Style::time_out:
      return {
          {150, 20, 30}, Pattern::cross_hatch, {255, 175, 175}, kWhite, "time-out: caught anyway"};
    case Style::stand:
      return {{222, 222, 222}, Pattern::dots, {110, 110, 110}, kInk, "stands"};
    case Style::run:
      return {{70, 160, 95}, Pattern::none, {}, kWhite, "runs"};
    case Style::fall:
      return {{40, 40, 40}, Pattern::none, {}, kWhite, "falls"};
    case Style::blood:
      return {{230, 40, 30}, Pattern::hatch, {110, 0, 0}, kWhite, "blood"};
  }
  return {};
}

constexpr Colour kCaught{205, 20, 20};
constexpr Colour kRedLine{235, 70, 50};
constexpr Colour kWin{255, 205, 0};
constexpr Colour kSpeedFill{196, 214, 238};

// Advance widths of DejaVu Sans in em, rounded up, by kind of character.
float char_em(unsigned c) {
  if (c == ' ') return 0.32f;
  if (c >= '0' && c <= '9') return 0.64f;
  // The narrow and wide letters must be answered before the letter ranges further down: an i gives
  // 0.29 here and would otherwise count as 0.63.
  switch (c) {
    case 'i':
    case 'j':
    case 'l':
    case '.':
    case ',':
    case ':':
    case ';':
    case '\'':
    case '|':
    case '!':
      return 0.29f;
    case 'f':
    case 't':
    case 'r':
    case '(':
    case ')':
    case '[':
    case ']':
    case '-':
      return 0.41f;
    case 'm':
    case 'w':
      return 0.98f;
    case 'M':
    case 'W':
      return 1.0f;
  }
  if (c >= 'A' && c <= 'Z') return 0.78f;
  if (c >= 'a' && c <= 'z') return 0.63f;
  if (c == 0x2013) return 0.5f;   // en dash
  if (c == 0x00b7) return 0.32f;  // middle dot
  return 0.84f;                   // arrows and the rest
}

}  // namespace

// Adds up the widths of the decoded UTF-8 characters, so a character of several bytes counts once.
// The text 40–37 has four digits and an en dash: 4 * 0.64 + 0.5 = 3.06 em, or 30.6 px at size 10.
// Bold adds a tenth.
float text_width(std::string_view text, float size, bool bold) {
  float em = 0.0f;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    unsigned c = b;
    std::size_t n = 1;
    if (b >= 0xf0) {
      n = 4;
    } else if (b >= 0xe0) {
      n = 3;
    } else if (b >= 0xc0) {
      n = 2;
    }
    // A sequence cut off by the end of the text is not decoded, which keeps the reads inside it;
    // its lead byte then takes the default width and the loop ends.
    if (n > 1 && i + n <= text.size()) {
      // The mask keeps the payload bits of the lead byte. For the en dash, bytes e2 80 93, n is 3
      // and the mask 0x0f: 0x2, then 0x80, then 0x2013 as the other two bytes each add six bits.
      c = b & (0xff >> (n + 1));
      for (std::size_t k = 1; k < n; ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    }
    em += char_em(c);
    i += n;
  }
  return em * size * (bold ? 1.1f : 1.0f);
}

// y is the baseline, not the top. Text of size 10 at y 100 takes the band from 92.4 to 102.4, and
// the anchor decides whether x is its left end, middle or right end.
Box text_box(const TextItem& t) {
  const float w = text_width(t.text, t.size, t.bold);
  float x0 = t.x;
  if (t.anchor == Anchor::middle) x0 -= w / 2;
  if (t.anchor == Anchor::end) x0 -= w;
  return {x0, t.y - 0.76f * t.size, x0 + w, t.y + 0.24f * t.size};
}

namespace {

// Holds the state of one picture while it is built. run is good for a single call, since it moves
// the collected items out and leaves the tick and text lists filled.
class Layout {
 public:
  Layout(const Chart& chart, const DrawingOptions& options) : chart_(chart), width_(options.width) {
    plot_x1_ = width_ - 30.0f;
    // A picture 1000 wide has its plot from 238 to 970, so a countdown from 60 gets 732 / 60 =
    // 12.2 px per second. A start of 0 would divide by zero and takes a scale of 1.
    scale_ = chart.start > 0.0f ? (plot_x1_ - kPlotX0) / chart.start : 1.0f;
  }

  Drawing run() {
    header();
    const float lanes_top = axis(y_ + 30.0f, true) + 8.0f;
    y_ = lanes_top;
    for (std::size_t i = 0; i < chart_.lanes.size(); ++i) lane(chart_.lanes[i], i);
    const float lanes_bottom = y_;
    // The grid has to wait for the lanes, whose total height is known only now, and for the first
    // axis, which collects the tick positions. The second axis adds its ticks to the same list,
    // but only after this use.
    grid(lanes_top, lanes_bottom);
    // A long list of lanes gets the axis again below it.
    if (chart_.lanes.size() > 10) y_ = axis(lanes_bottom + 20.0f, false) + 4.0f;
    legend(y_ + 18.0f);
    // Lane backgrounds and the grid go under everything else.
    Drawing d;
    d.width = width_;
    // By now y_ is the baseline of the legend's last row; the 14 px leave room below it.
    d.height = std::ceil(y_ + 14.0f);
    d.items = std::move(under_);
    d.items.reserve(d.items.size() + out_.items.size());
    for (Item& item : out_.items) d.items.push_back(std::move(item));
    return d;
  }

 private:
  static constexpr float kLeft = 16.0f;
  static constexpr float kLabelWidth = 212.0f;
  static constexpr float kPlotX0 = kLeft + kLabelWidth + 10.0f;

  // Time runs to the right while the countdown falls. With the start at 60 and 12.2 px per second,
  // 45 lands at 238 + 15 * 12.2 = 421.
  float x_of(float countdown) const { return kPlotX0 + (chart_.start - countdown) * scale_; }
  float clamp_x(float countdown) const { return x_of(std::clamp(countdown, 0.0f, chart_.start)); }

  // Places the text without asking whether the spot is free, but records its box so that later
  // labels keep clear of it. The box is taken from the stored item because s has been moved away.
  void text(float x, float y, float size, std::string s, Colour c = kInk, bool bold = false,
            Anchor a = Anchor::start) {
    out_.items.push_back(TextItem{x, y, size, a, bold, c, std::move(s)});
    placed_.push_back(text_box(std::get<TextItem>(out_.items.back())));
  }
  // Checks the left and right edges of the picture and the texts placed so far. Bars and mark
  // shapes are not in that list, so a label may lie over them.
  bool free(const Box& b) const {
    if (b.x0 < 0 || b.x1 > width_) return false;
    return std::none_of(placed_.begin(), placed_.end(),
                        [&](const Box& p) { return p.overlaps(b); });
  }
  void rect(float x, float y, float w, float h, Colour fill, Pattern p = Pattern::none,
            Colour ink = {}, std::optional<Colour> outline = std::nullopt) {
    out_.items.push_back(RectItem{x, y, w, h, fill, p, ink, outline});
  }
  // Hairlines across or along the axis sit on pixel centres, so they stay sharp.
  static LineItem crisp(LineItem l) {
    // An upright hairline at x 120.3 moves to 120.5. Only an axis whose two ends are equal is
    // moved, so a slanted line keeps its slope.
    if (l.width <= 1.0f) {
      if (l.x1 == l.x2) l.x1 = l.x2 = std::floor(l.x1) + 0.5f;
      if (l.y1 == l.y2) l.y1 = l.y2 = std::floor(l.y1) + 0.5f;
    }
    return l;
  }
  void line(float x1, float y1, float x2, float y2, Colour c, float w = 1.0f) {
    out_.items.push_back(crisp(LineItem{x1, y1, x2, y2, c, w}));
  }

  // Words joined by "  ·  " wrap onto the next line where the width ends.
  void wrapped(float y, float size, const std::string& s, Colour c) {
    const std::string sep = "  \xc2\xb7  ";
    std::string line_text;
    std::size_t pos = 0;
    while (pos <= s.size()) {
      std::size_t next = s.find(sep, pos);
      const std::string part =
          s.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
      const std::string joined = line_text.empty() ? part : line_text + sep + part;
      // A part is never split: one wider than the limit stands alone on its line, because an empty
      // line_text takes whatever comes next.
      if (!line_text.empty() && text_width(joined, size, false) > width_ - 2 * kLeft) {
        text(kLeft, y, size, line_text, c);
        y += size + 5.0f;
        line_text = part;
      } else {
        line_text = joined;
      }
      if (next == std::string::npos) break;
      pos = next + sep.size();
    }
    if (!line_text.empty()) text(kLeft, y, size, line_text, c);
    // Leaves the baseline of the last line, from which run places the axis; a longer subtitle so
    // pushes the whole picture down.
    y_ = y;
  }

  void header() {
    text(kLeft, 30.0f, 18.0f, chart_.title, kInk, true);
    wrapped(54.0f, 13.0f, chart_.subtitle, kGrey);
  }

  // Seconds between labelled ticks: the smallest step whose labels stand apart.
  float major_step() const {
    // At 12.2 px per second the steps 1 and 2 give 12.2 and 24.4 px, too close; 5 gives 61 and is
    // taken.
    for (float s : {1.0f, 2.0f, 5.0f, 10.0f, 15.0f, 30.0f, 60.0f, 120.0f, 300.0f, 600.0f})
      if (s * scale_ >= 46.0f) return s;
    return 1200.0f;
  }
  float minor_step(float major) const {
    // A minor step must divide the major one, or its ticks would miss the labelled ones: with a
    // major step of 15, the steps 2 and 10 are passed over. The 0 returned when none fits tells
    // axis to draw no minor ticks; its loop could not advance by 0.
    float best = 0.0f;
    for (float s : {1.0f, 2.0f, 5.0f, 10.0f, 30.0f, 60.0f})
      if (s < major && s * scale_ >= 7.0f && std::fmod(major, s) == 0.0f) return s;
    return best;
  }

  // The countdown axis at `y` (its line); labels above it on top, below it at the bottom.
  float axis(float y, bool top) {
    const float major = major_step();
    const float minor = minor_step(major);
    const float label_y = top ? y - 6.0f : y + 17.0f;
    text(kPlotX0 - 16.0f, label_y, 11.0f, "countdown, s", kGrey, false, Anchor::end);
    line(kPlotX0, y, plot_x1_, y, kInk);
    if (minor > 0.0f)
      for (float c = 0.0f; c <= chart_.start + 1e-3f; c += minor)
        line(x_of(c), top ? y : y - 4.0f, x_of(c), top ? y + 4.0f : y, kGrey);
    // The small tolerance keeps the tick at the start itself when the start is a hair below a
    // multiple of the step.
    for (float c = 0.0f; c <= chart_.start + 1e-3f; c += major) {
      line(x_of(c), top ? y : y - 7.0f, x_of(c), top ? y + 7.0f : y, kInk);
      grid_.push_back(x_of(c));
      text(x_of(c), label_y, 11.0f, seconds_text(c), kInk, false, Anchor::middle);
    }
    // The start value itself, when it falls between two labels.
    if (std::fmod(chart_.start, major) > 1e-3f) {
      const TextItem t{x_of(chart_.start),        label_y, 11.0f, Anchor::middle, true, kInk,
                       seconds_text(chart_.start)};
      if (free(text_box(t))) {
        out_.items.push_back(t);
        placed_.push_back(text_box(t));
      }
      line(x_of(chart_.start), top ? y : y - 7.0f, x_of(chart_.start), top ? y + 7.0f : y, kInk);
    }
    // The y where the next content may begin: just under the ticks on top, below the labels at the
    // bottom.
    return top ? y + 7.0f : y + 20.0f;
  }

  void grid(float top, float bottom) {
    for (float x : grid_) under_.push_back(crisp(LineItem{x, top, x, bottom, kGrid, 1.0f}));
  }

  // A bar clipped to the axis; its label inside it when the label fits.
  void bar(const Bar& b, float y, float h, bool with_label) {
    // hi is the larger countdown and so the left edge. A bar wholly past 0 has both ends clamped
    // to the right edge, comes out with no width and is dropped.
    const float x0 = clamp_x(b.hi), x1 = clamp_x(b.lo);
    if (x1 - x0 <= 0.0f) return;
    const Look look = look_of(b.style);
    rect(x0, y, x1 - x0, h, look.fill, look.pattern, look.ink);
    if (!with_label || b.label.empty()) return;
    const float size = 10.0f;
    const float w = text_width(b.label, size, false);
    // The label needs 3 px on either side. At 12.2 px per second a bar from 40 to 39 is 12.2 px
    // wide, while its label takes 30.6 + 6, so the bar stays without one.
    if (w + 6.0f > x1 - x0 || h < 13.0f) return;
    const float cx = (x0 + x1) / 2;
    // Patterned bars get a plain patch behind the text.
    if (look.pattern != Pattern::none) rect(cx - w / 2 - 2, y + 2, w + 4, h - 4, look.fill);
    text(cx, y + h / 2 + 3.6f, size, b.label, look.text, false, Anchor::middle);
  }

  void lane_title(const Lane& lane, float row_y, float row_h, float lane_h) {
    const float base = row_y + row_h / 2 + 4.0f;
    const float tw = text_width(lane.title, 12.0f, true);
    text(kLeft, base, 12.0f, lane.title, kInk, true);
    if (lane.subtitle.empty()) return;
    const float sw = text_width(lane.subtitle, 10.5f, false);
    // The subtitle goes beside the title if both fit in the label column, else under it if the
    // lane is at least 34 high, else it is left out. The callers must therefore know the lane's
    // height before they call this.
    if (tw + 8.0f + sw <= kLabelWidth)
      text(kLeft + tw + 8.0f, base, 10.5f, lane.subtitle, kGrey);
    else if (lane_h >= 34.0f)
      text(kLeft, base + 13.0f, 10.5f, lane.subtitle, kGrey);
  }

  void mark_shape(const Mark& m, float cx, float cy) {
    // The shapes are given around 0,0 and moved to the mark's place here.
    auto poly = [&](std::vector<Vec2> pts, Colour fill, std::optional<Colour> outline) {
      for (Vec2& p : pts) p = Vec2(cx + p.x, cy + p.y);
      out_.items.push_back(PolygonItem{std::move(pts), fill, outline});
    };
    switch (m.kind) {
      case MarkKind::caught: {
        // A cross of two bars, 14 px across.
        const float a = 7.0f, b = 2.2f;
        poly({{-a, -a + b},
              {-a + b, -a},
              {0, -b},
              {a - b, -a},
              {a, -a + b},
              {b, 0},
              {a, a - b},
              {a - b, a},
              {0, b},
              {-a + b, a},
              {-a, a - b},
              {-b, 0}},
             kCaught, kWhite);
        break;
      }
      case MarkKind::red_line:
        poly({{0, -7}, {6, 0}, {0, 7}, {-6, 0}}, kRedLine, kInk);
        break;
      case MarkKind::win: {
        std::vector<Vec2> star;
        // Ten points 36 degrees apart, with tips at radius 8 alternating with notches at 3.4. The
        // first angle is minus a quarter turn, which points up because y grows downwards.
        for (int i = 0; i < 10; ++i) {
          const float r = i % 2 == 0 ? 8.0f : 3.4f;
          const float a = -1.5707964f + static_cast<float>(i) * 0.62831855f;
          star.emplace_back(r * std::cos(a), r * std::sin(a));
        }
        poly(std::move(star), kWin, kInk);
        break;
      }
      case MarkKind::run_end:
        rect(cx - 1.0f, cy - 9.0f, 2.0f, 18.0f, kInk);
        break;
      case MarkKind::finisher:
        rect(cx, cy - 7.0f, 1.6f, 14.0f, kInk);
        poly({{1.6f, -7}, {10, -4}, {1.6f, -1}}, kInk, std::nullopt);
        break;
    }
  }

  // Marks on a row, their labels in up to `rows` text rows below it, where they find room.
  void marks(const Lane& lane, float row_y, float row_h, float label_top, int rows) {
    for (const Mark& m : lane.marks) {
      // The finisher's flag ignores its time and stands just right of the plot, in the margin of
      // 30 px kept there.
      const float cx = m.kind == MarkKind::finisher ? plot_x1_ + 4.0f : clamp_x(m.at);
      mark_shape(m, cx, row_y + row_h / 2);
    }
    for (const Mark& m : lane.marks) {
      if (m.kind == MarkKind::finisher || m.label.empty()) continue;
      const float cx = clamp_x(m.at);
      bool done = false;
      // The places are tried in order: right of the mark, left of it, then the same in the next
      // row. If none is free the label is dropped and only the shape stays. With rows at 0, as for
      // contestants, no labels are written.
      for (int r = 0; r < rows && !done; ++r) {
        const float base = label_top + 10.0f + static_cast<float>(r) * 14.0f;
        for (Anchor a : {Anchor::start, Anchor::end}) {
          const TextItem t{
              a == Anchor::start ? cx + 4.0f : cx - 4.0f, base, 11.0f, a, false, kInk, m.label};
          const Box b = text_box(t);
          // Labels of neighbouring marks keep a word's gap, so that they read apart.
          const Box spaced{b.x0 - 8.0f, b.y0, b.x1 + 8.0f, b.y1};
          if (b.x0 >= kPlotX0 - 4.0f && b.x1 <= width_ - 4.0f && free(spaced)) {
            out_.items.push_back(t);
            // The box is stored without its added gap, so the 8 px between two mark labels count
            // once and not twice.
            placed_.push_back(b);
            done = true;
            break;
          }
        }
      }
    }
  }

  void speed_lane(const Lane& lane, float top, float h) {
    // The scale's top is the highest speed rounded up, so 3.2 gives 4. Starting at 1 keeps the
    // division in y_of valid for a run that never moves.
    float vmax = 1.0f;
    for (const SpeedSample& s : lane.speed) vmax = std::max(vmax, s.speed);
    vmax = std::ceil(vmax);
    const float y0 = top + h;  // speed 0
    auto y_of = [&](float v) { return y0 - v / vmax * h; };
    line(kPlotX0, y0, plot_x1_, y0, kRule);
    text(kPlotX0 - 6.0f, y_of(vmax) + 8.0f, 10.0f, seconds_text(vmax), kGrey, false, Anchor::end);
    text(kPlotX0 - 6.0f, y0, 10.0f, "0", kGrey, false, Anchor::end);
    std::vector<Vec2> pts;
    float v = 0.0f;
    pts.emplace_back(clamp_x(chart_.start), y_of(0.0f));
    // Draws steps, not slopes: every sample adds a point at the old speed and one at the new speed
    // at the same x. The samples must come in the order of time, or the line would run backwards.
    for (const SpeedSample& s : lane.speed) {
      const float x = clamp_x(s.at);
      pts.emplace_back(x, y_of(v));
      v = s.speed;
      pts.emplace_back(x, y_of(v));
    }
    // The last speed holds until the run ends. The filled area is the same line closed along speed
    // 0, and is added first so that the line lies on top.
    pts.emplace_back(clamp_x(chart_.run_end), y_of(v));
    std::vector<Vec2> area = pts;
    area.emplace_back(clamp_x(chart_.run_end), y0);
    area.emplace_back(clamp_x(chart_.start), y0);
    out_.items.push_back(PolygonItem{std::move(area), kSpeedFill, std::nullopt});
    out_.items.push_back(PolylineItem{std::move(pts), kInk, 1.5f});
  }

  void lane(const Lane& lane, std::size_t index) {
    const float top = y_;
    const bool run = chart_.has_run;
    float h = 0.0f;
    if (lane.kind == LaneKind::speed) {
      h = 52.0f;
      lane_title(lane, top + 4.0f, 20.0f, h);
      speed_lane(lane, top + 8.0f, h - 14.0f);
    } else if (lane.kind == LaneKind::level) {
      // The player's catches, red line and win sit in a row of their own under the windows,
      // their labels under them.
      const int label_rows = lane.marks.empty() ? 0 : 2;
      const float row_y = top + 6.0f;
      const float row_h = 18.0f;
      const float marks_y = row_y + row_h + 3.0f;
      // A lane without marks is 6 + 18 + 6 = 30 high, or 41 with a run. Marks and their two label
      // rows need more, 27 + 18 + 28 + 4 = 77, and replace that height.
      h = row_y - top + row_h + (run ? 11.0f : 0.0f) + 6.0f;
      if (label_rows > 0) h = marks_y - top + 18.0f + static_cast<float>(label_rows) * 14.0f + 4.0f;
      lane_title(lane, row_y, row_h, h);
      for (const Bar& b : lane.plan) bar(b, row_y, row_h, true);
      for (const Bar& b : lane.played) bar(b, marks_y, 7.0f, false);
      marks(lane, marks_y, 18.0f, marks_y + 18.0f, label_rows);
    } else {
      const float note_h = lane.note.empty() ? 0.0f : 12.0f;
      const float row_y = top + 6.0f + note_h;
      const float row_h = 12.0f;
      // The height is 23 for a bare lane, 32 with a run, 35 with a note and 44 with both.
      // lane_title puts a long subtitle on a second line only from 34 on, so here that takes a
      // note.
      h = row_y - top + row_h + (run ? 9.0f : 0.0f) + 5.0f;
      // Every other contestant on a tint, so that a long list reads across.
      if (index % 2 == 1)
        under_.push_back(RectItem{kLeft - 6.0f,
                                  top,
                                  width_ - 2 * kLeft + 12.0f,
                                  h,
                                  kZebra,
                                  Pattern::none,
                                  {},
                                  std::nullopt});
      lane_title(lane, row_y, row_h, h);
      for (const Bar& b : lane.plan) bar(b, row_y, row_h, false);
      for (const Bar& b : lane.blood) bar(b, row_y - 4.0f, 4.0f, false);
      for (const Bar& b : lane.played) bar(b, row_y + row_h + 2.0f, 6.0f, false);
      marks(lane, row_y, row_h, top, 0);
      if (!lane.note.empty())
        text(plot_x1_, top + 12.0f, 10.0f, lane.note, kGrey, false, Anchor::end);
    }
    y_ = top + h;
    line(kLeft - 6.0f, y_, width_ - kLeft + 6.0f, y_, kRule);
  }

  // Swatches and marks with what they mean, flowing over as many rows as they need.
  void legend(float y) {
    text(kLeft, y, 12.0f, "Legend", kInk, true);
    float x = kLeft + 62.0f;
    const float row_h = 18.0f;
    // Reserves room for a swatch and its label, writes the label and returns the swatch's x. It
    // may move y to the next row, so a caller has to use y only after this call.
    auto place = [&](float swatch_w, const std::string& label) {
      const float w = swatch_w + 6.0f + text_width(label, 11.0f, false) + 18.0f;
      if (x + w > width_ - kLeft) {
        x = kLeft + 62.0f;
        y += row_h;
      }
      const float sx = x;
      text(x + swatch_w + 6.0f, y, 11.0f, label, kInk);
      x += w;
      return sx;
    };
    // The list is fixed and does not look at the chart. A new style needs an entry here as well as
    // in look_of.
    for (Style s : {Style::cue, Style::final_cue, Style::watch, Style::final_turn, Style::check,
                    Style::time_out, Style::stand, Style::run, Style::fall, Style::blood}) {
      const Look look = look_of(s);
      const float sx = place(24.0f, look.legend);
      rect(sx, y - 10.0f, 24.0f, 12.0f, look.fill, look.pattern, look.ink, kGrey);
    }
    {
      const float sx = place(12.0f, "finisher: never falls");
      mark_shape({0, MarkKind::finisher, {}}, sx + 2.0f, y - 4.0f);
    }
    if (chart_.has_run) {
      const float sx = place(24.0f, "thin lower bar: what the run did");
      rect(sx, y - 10.0f, 24.0f, 12.0f, look_of(Style::run).fill);
      rect(sx, y - 1.0f, 24.0f, 4.0f, look_of(Style::stand).fill, Pattern::none, {}, kGrey);
      for (auto [kind, label] : {std::pair{MarkKind::caught, "caught"},
                                 std::pair{MarkKind::red_line, "red line touched"},
                                 std::pair{MarkKind::win, "win scene loads"},
                                 std::pair{MarkKind::run_end, "run ends"}}) {
        const float mx = place(16.0f, label);
        mark_shape({0, kind, {}}, mx + 8.0f, y - 4.0f);
      }
      const float lx = place(24.0f, "player speed");
      rect(lx, y - 6.0f, 24.0f, 6.0f, kSpeedFill);
      line(lx, y - 6.0f, lx + 24.0f, y - 6.0f, kInk, 1.5f);
    }
    // run takes the picture's height from this, the baseline of the last legend row.
    y_ = y;
  }

  // Held by reference, so the chart must outlive the layout.
  const Chart& chart_;
  float width_;
  float plot_x1_ = 0.0f;
  float scale_ = 1.0f;  // pixels per second of countdown
  float y_ = 0.0f;
  // The x of the labelled ticks, filled by axis and read by grid.
  std::vector<float> grid_;
  // Boxes of the texts placed so far, which free tests against.
  std::vector<Box> placed_;
  // Tints and grid lines, kept apart because they are found while the lanes are laid out but must
  // come first in the finished list.
  std::vector<Item> under_;
  Drawing out_;
};

}  // namespace

Drawing draw_chart(const Chart& chart, const DrawingOptions& options) {
  return Layout(chart, options).run();
}

}  // namespace rl::timeline
