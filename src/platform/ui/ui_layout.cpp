/*
 * Places UI elements on the screen and translates anchors to and from their scene names, both from
 * one table. rect() takes the safe insets off the screen, scales canvas units to the area left,
 * and puts the element's matching point on the anchor. The offset's y counts upwards, while screen
 * y runs down.
 */
#include "platform/ui/ui_layout.hpp"

#include <algorithm>
#include <array>

namespace rl {

namespace {

struct AnchorName {
  UiAnchor anchor;
  const char* name;
  Vec2 point;  // fraction of the screen, x right, y down
};

// rect() and to_string() index this table by the enum's value, so its rows must keep the order of
// UiAnchor.
constexpr std::array<AnchorName, 9> kAnchors{{
    {UiAnchor::top_left, "top_left", {0.0f, 0.0f}},
    {UiAnchor::top, "top", {0.5f, 0.0f}},
    {UiAnchor::top_right, "top_right", {1.0f, 0.0f}},
    {UiAnchor::left, "left", {0.0f, 0.5f}},
    {UiAnchor::center, "center", {0.5f, 0.5f}},
    {UiAnchor::right, "right", {1.0f, 0.5f}},
    {UiAnchor::bottom_left, "bottom_left", {0.0f, 1.0f}},
    {UiAnchor::bottom, "bottom", {0.5f, 1.0f}},
    {UiAnchor::bottom_right, "bottom_right", {1.0f, 1.0f}},
}};

}  // namespace

UiInsets safe_insets(const Vec2& screen) {
  UiInsets safe;
  // A 2400 x 1080 screen has a ratio of 2.22 and gets 108 on each side; 1920 x 1080, at 1.78, gets
  // none. Testing the height first avoids dividing by zero.
  if (screen.y > 0.0f && screen.x / screen.y >= 1.95f) safe.left = safe.right = 0.1f * screen.y;
  return safe;
}

UiRect UiLayout::rect(const Vec2& screen) const {
  const UiInsets safe = safe_insets(screen);
  const Vec2 origin{safe.left, safe.top};
  const Vec2 area = screen - Vec2{safe.left + safe.right, safe.top + safe.bottom};
  // The smaller ratio lets the whole canvas fit without distortion.
  const float scale = std::min(area.x / kUiCanvas.x, area.y / kUiCanvas.y);
  const Vec2 point = kAnchors[static_cast<std::size_t>(anchor)].point;
  const Vec2 extent = size * scale;
  // The element's own point matching the anchor sits on the anchor, then moves by the offset.
  const Vec2 at =
      origin + Vec2{point.x * area.x + offset.x * scale, point.y * area.y - offset.y * scale};
  UiRect r;
  // For bottom_right the point is (1, 1), so the corner lies one full extent left of and above the
  // anchored point.
  r.min = at - Vec2{point.x * extent.x, point.y * extent.y};
  r.max = r.min + extent;
  return r;
}

UiRect UiLayout::rect(const Vec2& screen, float min_size) const {
  UiRect r = rect(screen);
  // Growth is even around the centre: 100 x 20 with a minimum of 44 becomes 100 x 44, 12 more
  // above and below.
  const Vec2 centre = (r.min + r.max) * 0.5f;
  const Vec2 half = glm::max(r.max - r.min, Vec2(min_size)) * 0.5f;
  r.min = centre - half;
  r.max = centre + half;
  return r;
}

bool parse_anchor(std::string_view name, UiAnchor& out) {
  for (const AnchorName& a : kAnchors) {
    if (name == a.name) {
      out = a.anchor;
      return true;
    }
  }
  return false;
}

const char* to_string(UiAnchor anchor) {
  return kAnchors[static_cast<std::size_t>(anchor)].name;
}

void FieldTraits<UiAnchor>::read(const nlohmann::json& j, FieldReader& r, UiAnchor& out) {
  std::string names;
  for (const AnchorName& a : kAnchors) names += (names.empty() ? "" : ", ") + std::string(a.name);
  if (!j.is_string() || !parse_anchor(j.get<std::string>(), out))
    r.fail("expected an anchor, one of " + names);
}

}  // namespace rl
