#include "app/windowed/screens/hud_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/image.hpp"

namespace rl {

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
  // Caught, the level's own display panels go and so does this one; the panel says why.
  if (!glance.caught) {
    if (glance.watching()) {
      // A red frame round the whole screen, pulsing: seen from the corner of the eye.
      const float pulse = 0.75f + 0.25f * std::sin(static_cast<float>(time) * 12.0f);
      const float w = 10.0f * layout.scale;
      const Colour red{0.95f, 0.05f, 0.05f, 0.85f * pulse};
      out.rect(0, 0, screen.x, w, red);
      out.rect(0, screen.y - w, screen.x, w, red);
      out.rect(0, w, w, screen.y - 2 * w, red);
      out.rect(screen.x - w, w, w, screen.y - 2 * w, red);
    }
    signal(glance, layout, time, out);
    progress(glance, layout, out);
  }
  if (glance.game_over) reason(glance, screen, layout, out);
}

void HudView::signal(const LevelGlance& glance, const HudLayout& layout, double time,
                     DrawList& out) {
  (void)time;
  const float s = layout.scale;
  const UiRect& r = layout.signal;
  const float w = r.max.x - r.min.x, h = r.max.y - r.min.y;
  const float icon = h - 20.0f * s;  // the shape on the left of the badge
  const float ix = r.min.x + 10.0f * s, iy = r.min.y + 10.0f * s;
  // Left edge of the words: after the icon, or near the edge where the icon is left out.
  const float tx = layout.signal_icon ? ix + icon + 14.0f * s : r.min.x + 14.0f * s;
  if (glance.watching()) {
    // Bright and square: a white-edged red slab with a square stop sign and white words.
    out.rect(r.min.x - 4 * s, r.min.y - 4 * s, w + 8 * s, h + 8 * s, {1, 1, 1, 1});
    out.rect(r.min.x, r.min.y, w, h, {0.9f, 0.02f, 0.02f, 1.0f});
    if (layout.signal_icon) {
      out.rect(ix, iy, icon, icon, {1, 1, 1, 1});
      out.rect(ix + 8 * s, iy + 8 * s, icon - 16 * s, icon - 16 * s, {0.9f, 0.02f, 0.02f, 1.0f});
      // A solid square in the middle: "stop" (not two bars, which read as the pause button).
      out.rect(ix + icon * 0.3f, iy + icon * 0.3f, icon * 0.4f, icon * 0.4f, {1, 1, 1, 1});
    }
    out.text(kSignalFreeze, tx, r.min.y + 14 * s, layout.text(44 * s), {1, 1, 1, 1});
    out.text(kSignalFreezeLine, tx, r.min.y + 72 * s, layout.text(20 * s), {1, 1, 1, 1});
  } else {
    // Dim and round: a dark pill with a green disc and soft words.
    // Without room for the disc, the pill itself is the green light.
    const Colour pill = layout.signal_icon ? Colour{0.05f, 0.08f, 0.06f, 0.55f}
                                           : Colour{0.12f, 0.5f, 0.25f, 0.85f};
    out.rect(r.min.x, r.min.y, w, h, pill, h * 0.5f);
    if (layout.signal_icon) {
      out.rect(ix, iy, icon, icon, {0.15f, 0.62f, 0.3f, 0.85f}, icon * 0.5f);
      const float go = layout.text(34 * s);
      out.text(kSignalGo, ix + icon * 0.5f, iy + icon * 0.5f - go * 0.56f, go,
               {0.92f, 1.0f, 0.92f, 0.9f}, Align::centre);
    }
    // While the cue sounds, the line under the word names it.
    const bool cue = glance.cue_sounding;
    out.text("RUN", tx, r.min.y + 14 * s, layout.text(40 * s), {0.75f, 0.9f, 0.78f, 0.85f});
    out.text(cue ? kCueCaption : kSignalGoLine, tx, r.min.y + 68 * s, layout.text(20 * s),
             cue ? Colour{1.0f, 0.85f, 0.25f, 1.0f} : Colour{0.8f, 0.88f, 0.82f, 0.8f});
  }
}

void HudView::progress(const LevelGlance& glance, const HudLayout& layout, DrawList& out) {
  if (!glance.finish_line) return;
  const float s = layout.scale;
  const UiRect& r = layout.progress;
  const float w = 200.0f * s, h = r.max.y - r.min.y;
  out.rect(r.min.x, r.min.y, w, h, {0.05f, 0.05f, 0.08f, 0.55f}, h * 0.5f);
  const float fill = std::max(h, w * glance.progress);
  out.rect(r.min.x, r.min.y, fill, h, {1.0f, 1.0f, 1.0f, 0.85f}, h * 0.5f);
  // The red line at the end of the bar.
  out.rect(r.min.x + w - 6 * s, r.min.y - 3 * s, 6 * s, h + 6 * s, {0.9f, 0.05f, 0.05f, 1.0f});
  std::snprintf(label_, sizeof label_, "%d m to go", static_cast<int>(std::ceil(glance.distance)));
  const float px = layout.text(22 * s);
  const float y = r.min.y + h * 0.5f - px * 0.58f;
  out.text(label_, r.min.x + w + 10 * s + 1.5f * s, y + 1.5f * s, px, {0, 0, 0, 0.5f});
  out.text(label_, r.min.x + w + 10 * s, y, px, {1, 1, 1, 1});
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
  out.text(line, cx, cy - 70 * scale, layout.text(30 * scale), {1.0f, 0.9f, 0.85f, 1.0f},
           Align::centre);
}

}  // namespace rl
