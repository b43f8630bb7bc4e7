#pragma once
// Where a UI element sits on the screen. Elements are laid out on a reference canvas of
// 1280 x 720 units, scaled uniformly to the real screen: an anchor picks a point of the screen
// (a corner, an edge's middle or the centre) and the element's own matching point sits there,
// moved by `offset` (canvas units, x right, y up). The windowed front end draws with it and
// hit-tests mouse clicks against it; headless runs keep it as data only.

#include <string_view>

#include "platform/math.hpp"
#include "platform/type_registry.hpp"

namespace rl {

enum class UiAnchor {
  top_left,
  top,
  top_right,
  left,
  center,
  right,
  bottom_left,
  bottom,
  bottom_right,
};

inline constexpr Vec2 kUiCanvas{1280.0f, 720.0f};

// An axis-aligned screen rectangle in pixels, origin at the top left, y down.
struct UiRect {
  Vec2 min{0.0f};
  Vec2 max{0.0f};
  bool contains(const Vec2& point) const {
    return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
  }
};

// Pixels along each edge of a screen that notches and rounded corners take away.
struct UiInsets {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// The safe area of a landscape screen of `screen` pixels. Phones wider than about 19.5:9 carry a
// notch or a camera hole on one short side and round corners: a tenth of the height is kept
// clear along both short sides (the phone may be turned either way). Narrower screens have none.
UiInsets safe_insets(const Vec2& screen);

struct UiLayout {
  UiAnchor anchor = UiAnchor::center;
  Vec2 offset{0.0f};         // canvas units from the anchor point, x right, y up
  Vec2 size{320.0f, 64.0f};  // canvas units

  // The element's rectangle on a screen of `screen` pixels: the canvas scaled uniformly to fit
  // the screen's safe area (safe_insets), the anchor a point of that area.
  UiRect rect(const Vec2& screen) const;
  // The same, grown about its centre to at least `min_size` pixels each way (a button on a small
  // screen kept large enough for a thumb).
  UiRect rect(const Vec2& screen, float min_size) const;
};

// Anchor names as scene files write them: "top_left", "top", ..., "bottom_right".
bool parse_anchor(std::string_view name, UiAnchor& out);
const char* to_string(UiAnchor anchor);

template <>
struct FieldTraits<UiAnchor> {
  static void read(const nlohmann::json& j, FieldReader& r, UiAnchor& out);
};

}  // namespace rl
