#pragma once
// Where the level's heads-up display sits on a landscape screen (16:9 to 21:9 and wider), inside
// the screen's safe area (notches and rounded corners). The top band holds the level name, the
// progress bar and the hint on the left, the clock in the middle (laid out by the level scene)
// and the watch signal on the right; the bottom corners hold the touch controls and the bottom
// middle the advert banner. The presentation camera keeps the robot's face below the top band and
// the character above the bottom one, so no part of the display ever covers either.

#include <algorithm>

#include "app/windowed/render/draw_list.hpp"
#include "app/windowed/screens/thumb_sizes.hpp"
#include "platform/math.hpp"
#include "platform/ui/ui_layout.hpp"

namespace rl {

using SafeInsets = UiInsets;

struct HudLayout {
  float scale = 1.0f;  // pixels per canvas unit
  ThumbSizes thumb;    // the least sizes of a text and a target on this screen (pixels)
  UiRect signal;       // the watch signal, top right
  // The signal's shape drawn left of its words; left out where the words, at the least size an
  // eye reads, need its room (a phone's small screen), so the signal keeps clear of the clock.
  bool signal_icon = true;
  UiRect progress;  // the bar toward the red line, top left under the level name
  // The top band: no part of the display reaches below it (pixels from the top); the robot's
  // face is kept under it.
  float top_band = 0.0f;
  // The bottom band: the banner and the touch buttons start here (pixels from the top); the
  // character is kept above it.
  float bottom_band = 0.0f;
  UiRect banner;   // where the advert banner stands (bottom centre)
  UiRect caption;  // the band of a catch's or the finish's caption, under the top band

  // Texts drawn at `size` pixels of line height, raised to what an eye can read.
  float text(float size) const { return thumb.text_size(size); }

  // `pixel_scale`: drawable pixels per window unit (thumb_sizes.hpp).
  static HudLayout for_screen(const Vec2& screen, float pixel_scale = 1.0f) {
    return for_screen(screen, safe_insets(screen), pixel_scale);
  }
  static HudLayout for_screen(const Vec2& screen, const SafeInsets& safe,
                              float pixel_scale = 1.0f) {
    HudLayout l;
    // The same scale and margins as the scene's own elements laid out in the safe area.
    const Vec2 area = screen - Vec2{safe.left + safe.right, safe.top + safe.bottom};
    const float s = std::min(area.x / kUiCanvas.x, area.y / kUiCanvas.y);
    l.scale = s;
    l.thumb = ThumbSizes(pixel_scale);
    const float right = screen.x - safe.right - 24.0f * s;
    const float left = safe.left + 24.0f * s;
    const float top = safe.top + 16.0f * s;
    // Wide enough for a line of about eighteen letters at the least size, beside the icon when
    // that fits the designed width.
    const float words = 18.0f * 0.58f * l.text(20.0f * s);
    l.signal_icon = 120.0f * s + words <= 330.0f * s;
    const float signal_width = l.signal_icon ? 330.0f * s : std::max(330.0f * s, 24.0f * s + words);
    l.signal = {{right - signal_width, top}, {right, top + 116.0f * s}};
    l.progress = {{left, top + 60.0f * s}, {left + 300.0f * s, top + 82.0f * s}};
    l.top_band = top + 126.0f * s;
    l.caption = {{0.0f, l.top_band + 6.0f * s}, {screen.x, l.top_band + 124.0f * s}};
    const Vec2 banner{468.0f * s, 60.0f * s};
    l.banner = {{(screen.x - banner.x) * 0.5f, screen.y - banner.y},
                {(screen.x + banner.x) * 0.5f, screen.y}};
    l.bottom_band = l.banner.min.y - 8.0f * s;
    return l;
  }
};

}  // namespace rl
