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

UiRect UiLayout::rect(const Vec2& screen) const {
  const float scale = std::min(screen.x / kUiCanvas.x, screen.y / kUiCanvas.y);
  const Vec2 point = kAnchors[static_cast<std::size_t>(anchor)].point;
  const Vec2 extent = size * scale;
  // The element's own point matching the anchor sits on the anchor, then moves by the offset.
  const Vec2 at{point.x * screen.x + offset.x * scale, point.y * screen.y - offset.y * scale};
  UiRect r;
  r.min = at - Vec2{point.x * extent.x, point.y * extent.y};
  r.max = r.min + extent;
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
