#include "app/windowed/screens/hud_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/windowed/render/plate.hpp"
#include "levels/countdown.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace rl {

namespace {

constexpr Colour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Colour kInk{0.07f, 0.05f, 0.0f, 1.0f};         // the warning's black
constexpr Colour kAmber{1.0f, 0.86f, 0.15f, 1.0f};       // the warning's slab
constexpr Colour kRed{0.8f, 0.0f, 0.02f, 1.0f};          // the deadly second
constexpr Colour kDarkRed{0.42f, 0.03f, 0.04f, 1.0f};    // the rest of the watch
constexpr Colour kGoGreen{0.1f, 0.5f, 0.22f, 0.95f};     // the rest's disc
constexpr Colour kClockAmber{1.0f, 0.75f, 0.1f, 1.0f};   // the clock's last ten seconds
constexpr Colour kClockRed{1.0f, 0.34f, 0.14f, 1.0f};    // and its last five
constexpr Colour kFinishGold{1.0f, 0.86f, 0.22f, 1.0f};  // "Finished!"
constexpr Colour kCaughtRed{1.0f, 0.3f, 0.25f, 1.0f};    // "You moved", "Time is up"
constexpr float kQuarterTurn = 0.78539816f;              // a square turned into a diamond

// Font sizes in whole steps of two pixels: the text cache keeps one texture per size, so a size
// that grows smoothly would make a new one every frame.
float step_size(float pixels) {
  return std::max(2.0f, std::ceil(pixels * 0.5f) * 2.0f);
}

}  // namespace

const char* reason_text(CaughtReason reason) {
  switch (reason) {
    case CaughtReason::moved:
      return kReasonMoved;
    case CaughtReason::time_ran_out:
      return kReasonTimeOut;
    case CaughtReason::none:
      break;
  }
  return "";
}

void HudView::build(const LevelGlance& glance, const HudLayout& layout, const Vec2& screen,
                    double time, DrawList& out) {
  if (!glance.in_level) return;
  if (level_ != glance.player) {
    level_ = glance.player;
    caught_at_ = finished_at_ = -1.0;
  }
  if (glance.finished && finished_at_ < 0.0) finished_at_ = time;
  if (glance.caught && caught_at_ < 0.0) caught_at_ = time;
  if (!glance.finished && !glance.caught) {
    if (glance.deadly) {
      // A red frame round the whole screen, pulsing, through the deadly second alone: seen from
      // the corner of the eye.
      const float pulse = 0.75f + 0.25f * std::sin(static_cast<float>(time) * 12.0f);
      const float w = 10.0f * layout.scale;
      const Colour red{0.95f, 0.05f, 0.05f, 0.85f * pulse};
      out.rect(0, 0, screen.x, w, red);
      out.rect(0, screen.y - w, screen.x, w, red);
      out.rect(0, w, w, screen.y - 2 * w, red);
      out.rect(screen.x - w, w, w, screen.y - 2 * w, red);
    }
    signal(glance, layout, out);
  }
  clock(glance, layout, screen, out);
  if (!glance.caught || glance.finished) progress(glance, layout, out);
  if (glance.finished) {
    const CountdownText left(glance.finish_countdown);
    std::snprintf(label_, sizeof label_, "%.*s left", static_cast<int>(left.view().size()),
                  left.view().data());
    caption(kFinished, label_, kFinishGold, static_cast<float>(time - finished_at_), layout, screen,
            out);
  } else if (glance.caught && !glance.game_over) {
    // At once, in the catch's own frame: what happened, before the panel says it again.
    const bool moved = glance.reason != CaughtReason::time_ran_out;
    caption(moved ? kCaughtMoved : kCaughtTimeUp, moved ? kCaughtMovedLine : kCaughtTimeUpLine,
            kCaughtRed, static_cast<float>(time - caught_at_), layout, screen, out);
  }
  if (glance.game_over && !glance.finished) reason(glance, screen, layout, out);
}

void HudView::signal(const LevelGlance& glance, const HudLayout& layout, DrawList& out) {
  const float s = layout.scale;
  const UiRect& r = layout.signal;
  const float w = r.max.x - r.min.x, h = r.max.y - r.min.y;
  const float icon = h - 20.0f * s;  // the shape on the left of the badge
  const float ix = r.min.x + 10.0f * s, iy = r.min.y + 10.0f * s;
  const float cx = ix + icon * 0.5f, cy = iy + icon * 0.5f;
  const float tx = ix + icon + 14.0f * s;  // left edge of the words
  switch (glance.signal()) {
    case Signal::go:
      // Dim and round: a dark pill with a green disc and soft words.
      out.rect(r.min.x, r.min.y, w, h, {0.03f, 0.05f, 0.04f, 0.8f}, h * 0.5f);
      out.rect(ix, iy, icon, icon, kGoGreen, icon * 0.5f);
      {
        const float go = layout.text(34 * s);
        out.text(kSignalGo, cx, cy - go * 0.56f, go, {0.9f, 1.0f, 0.9f, 0.95f}, Align::centre);
      }
      on_badge(kSignalGoTitle, tx, r.min.y + 14 * s, layout.text(40 * s),
               {0.72f, 0.88f, 0.75f, 0.9f}, r.max.x, out);
      on_badge(kSignalGoLine, tx, r.min.y + 66 * s, layout.text(24 * s),
               {0.78f, 0.86f, 0.8f, 0.85f}, r.max.x, out);
      break;
    case Signal::warning: {
      // Bright amber with a black edge: a warning sign's diamond holding the seconds to the turn.
      out.rect(r.min.x - 4 * s, r.min.y - 4 * s, w + 8 * s, h + 8 * s, kInk, 14 * s);
      out.rect(r.min.x, r.min.y, w, h, kAmber, 10 * s);
      const float d = icon * 0.7f;  // the diamond's side: its diagonal about fills the icon
      out.rect(cx - d * 0.5f, cy - d * 0.5f, d, d, kInk, 6 * s, kQuarterTurn);
      const float inner = d - 12.0f * s;
      out.rect(cx - inner * 0.5f, cy - inner * 0.5f, inner, inner, kAmber, 4 * s, kQuarterTurn);
      std::snprintf(count_, sizeof count_, "%d",
                    std::clamp(static_cast<int>(std::ceil(glance.turn_in - 1e-4f)), 1, 9));
      const float digit = step_size(icon * 0.5f);
      out.text(count_, cx, cy - digit * 0.58f, digit, kInk, Align::centre);
      out.text(glance.last_turn ? kSignalLastTurn : kSignalWarning, tx, r.min.y + 16 * s,
               layout.text(36 * s), kInk);
      out.text(glance.last_turn ? kSignalLastTurnLine : kSignalWarningLine, tx, r.min.y + 66 * s,
               layout.text(22 * s), kInk);
      break;
    }
    case Signal::watching:
      if (glance.deadly) {
        // Square and red, between the other two in brightness: a white-edged red slab, a
        // white-ringed square with a stop mark, and the deadly second draining away under the
        // words.
        out.rect(r.min.x - 3 * s, r.min.y - 3 * s, w + 6 * s, h + 6 * s, kWhite);
        out.rect(r.min.x, r.min.y, w, h, kRed);
        out.rect(ix, iy, icon, icon, kWhite);
        out.rect(ix + 7 * s, iy + 7 * s, icon - 14 * s, icon - 14 * s, kRed);
        out.rect(ix + icon * 0.32f, iy + icon * 0.32f, icon * 0.36f, icon * 0.36f, kWhite);
        on_badge(kSignalFreeze, tx, r.min.y + 10 * s, layout.text(44 * s), kWhite, r.max.x, out);
        on_badge(kSignalFreezeLine, tx, r.min.y + 62 * s, layout.text(22 * s), kWhite, r.max.x,
                 out);
        const float left = std::clamp(glance.deadly_left, 0.0f, 1.0f);
        out.rect(tx, r.max.y - 18 * s, (r.max.x - 12 * s - tx) * left, 7 * s, kWhite);
      } else {
        // Still square and red, darker: it looks on, but moving no longer catches anyone.
        out.rect(r.min.x - 3 * s, r.min.y - 3 * s, w + 6 * s, h + 6 * s, {0.75f, 0.1f, 0.1f, 1});
        out.rect(r.min.x, r.min.y, w, h, kDarkRed);
        out.rect(ix, iy, icon, icon, kWhite);
        out.rect(ix + 8 * s, iy + 8 * s, icon - 16 * s, icon - 16 * s, kDarkRed);
        on_badge(kSignalWatching, tx, r.min.y + 16 * s, layout.text(36 * s),
                 {1.0f, 0.88f, 0.88f, 1.0f}, r.max.x, out);
        on_badge(kSignalWatchingLine, tx, r.min.y + 66 * s, layout.text(22 * s),
                 {1.0f, 0.88f, 0.88f, 1.0f}, r.max.x, out);
      }
      break;
  }
}

void HudView::clock(const LevelGlance& glance, const HudLayout& layout, const Vec2& screen,
                    DrawList& out) {
  const Text* clock = glance.clock;
  if (!clock || !clock->visible()) return;
  (void)layout;
  // The scene's own texts are sized on the whole screen's canvas scale (SceneView::ui).
  const float ui_scale = std::min(screen.x / kUiCanvas.x, screen.y / kUiCanvas.y);
  const UiRect r = clock->layout.rect(screen);
  const float c = glance.countdown;
  float grow = 1.0f;
  Colour colour{clock->colour.x, clock->colour.y, clock->colour.z, clock->alpha};
  // Stopped at the line; after a catch it runs on as the rules keep it, plain.
  const bool urgent = !glance.finished && !glance.caught && c <= kClockUrgent;
  if (urgent) {
    grow = 1.3f;
    colour = kClockAmber;
    if (c <= kClockTicks) {
      colour = kClockRed;
      // A pop as each of the last seconds goes, with its tick: the display changed when the
      // countdown passed the whole second above it.
      const float since = std::ceil(c) - c;
      grow += 0.2f * std::clamp(1.0f - since / 0.25f, 0.0f, 1.0f);
    }
  }
  std::string_view text = clock->text();
  if (glance.finished) {
    const CountdownText stopped(glance.finish_countdown);
    std::snprintf(label_, sizeof label_, "%.*s", static_cast<int>(stopped.view().size()),
                  stopped.view().data());
    text = label_;
  }
  const float px = step_size(layout.text(clock->font_size * ui_scale) * grow);
  const float x = (r.min.x + r.max.x) * 0.5f, y = (r.min.y + r.max.y) * 0.5f - px * 0.58f;
  plated(text, x, y, px, colour, Align::centre, 2 * ui_scale, out);
}

void HudView::progress(const LevelGlance& glance, const HudLayout& layout, DrawList& out) {
  if (!glance.finish_line) return;
  const float s = layout.scale;
  const UiRect& r = layout.progress;
  const float w = 200.0f * s, h = r.max.y - r.min.y;
  out.rect(r.min.x, r.min.y, w, h, {0.05f, 0.05f, 0.08f, 0.55f}, h * 0.5f);
  const float fill = std::max(h, w * (glance.finished ? 1.0f : glance.progress));
  out.rect(r.min.x, r.min.y, fill, h, {1.0f, 1.0f, 1.0f, 0.85f}, h * 0.5f);
  // The red line at the end of the bar.
  out.rect(r.min.x + w - 6 * s, r.min.y - 3 * s, 6 * s, h + 6 * s, {0.9f, 0.05f, 0.05f, 1.0f});
  if (glance.finished)
    std::snprintf(label_, sizeof label_, "At the line");
  else
    std::snprintf(label_, sizeof label_, "%d m to go",
                  static_cast<int>(std::ceil(glance.distance)));
  const float px = layout.text(22 * s);
  const float y = r.min.y + h * 0.5f - px * 0.58f;
  plated(label_, r.min.x + w + 10 * s + 0.45f * px, y, px, kWhite, Align::left, 1.5f * s, out);
}

void HudView::caption(const char* title, const char* line, const Colour& colour, float since,
                      const HudLayout& layout, const Vec2& screen, DrawList& out) {
  const float s = layout.scale;
  // Just under the top band, over the far field: the figure stays clear below it.
  const float top = layout.caption.min.y;
  const float alpha = std::clamp(0.35f + since / 0.12f, 0.0f, 1.0f);
  out.rect(0, top, screen.x, layout.caption.max.y - top, {0.0f, 0.0f, 0.0f, 0.45f * alpha});
  const float cx = screen.x * 0.5f;
  const float title_px = step_size(layout.text(66 * s));
  plated(title, cx, top + 6 * s, title_px, {colour.r, colour.g, colour.b, alpha}, Align::centre,
         3 * s, out);
  plated(line, cx, top + 80 * s, step_size(layout.text(26 * s)), {1, 1, 1, alpha}, Align::centre,
         0.0f, out);
}

void HudView::plated(std::string_view line, float x, float y, float px, const Colour& colour,
                     Align align, float shadow, DrawList& out) {
  plate_under(out, x, y, line_width(text_, line, px), px, align, colour, colour.a);
  if (shadow > 0.0f) out.text(line, x + shadow, y + shadow, px, {0, 0, 0, 0.55f * colour.a}, align);
  out.text(line, x, y, px, colour, align);
}

void HudView::on_badge(std::string_view line, float x, float y, float px, const Colour& colour,
                       float badge_right, DrawList& out) {
  // Light words raised to a size a thumb's screen needs may run past their dark badge, onto the
  // field: then they stand on a plate.
  const float width = line_width(text_, line, px);
  if (x + width > badge_right) plate_under(out, x, y, width, px, Align::left, colour, colour.a);
  out.text(line, x, y, px, colour);
}

void HudView::reason(const LevelGlance& glance, const Vec2& screen, const HudLayout& layout,
                     DrawList& out) {
  const float scale = layout.scale;
  const char* line = reason_text(glance.reason);
  if (!*line || !glance.panel_over) return;
  const Image* panel = glance.panel_over->get_component<Image>();
  if (!panel) return;
  // Between the panel's title and its buttons.
  const UiRect r = panel->layout.rect(screen);
  const float cx = (r.min.x + r.max.x) * 0.5f, cy = (r.min.y + r.max.y) * 0.5f;
  out.text(line, cx, cy - 56 * scale, layout.text(30 * scale), {1.0f, 0.9f, 0.85f, 1.0f},
           Align::centre);
}

}  // namespace rl
