#include "app/windowed/render/plate.hpp"

#include <algorithm>
#include <cmath>

#include "app/windowed/render/text_cache.hpp"

namespace rl {

namespace {

float linear(float v) {
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float encoded(float l) {
  return l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
}

}  // namespace

float relative_luminance(const Colour& c) {
  return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float contrast_ratio(const Colour& a, const Colour& b) {
  const float la = relative_luminance(a), lb = relative_luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

float plate_opacity(const Colour& text) {
  // A little above the least ratio, for the rounding of blending into 8-bit pixels.
  const float darkest = (relative_luminance(text) + 0.05f) / (kLeastContrast * 1.03f) - 0.05f;
  if (darkest <= relative_luminance(kPlateColour)) return 1.0f;
  // Over white, a plate of opacity a shows kPlateColour * a + (1 - a) in every channel: the
  // brightest grey it may show is the one of luminance `darkest`, and the plate's blue channel,
  // its brightest, is what keeps it from being darker.
  const float grey = encoded(darkest);
  const float brightest = std::max({kPlateColour.r, kPlateColour.g, kPlateColour.b});
  return std::clamp((1.0f - grey) / (1.0f - brightest), 0.0f, 1.0f);
}

float line_width(TextCache* text, std::string_view line, float px) {
  int w = 0, h = 0;
  if (text) text->measure(line, static_cast<int>(std::lround(px)), w, h);
  return w > 0 ? static_cast<float>(w) : 0.58f * px * static_cast<float>(line.size());
}

void plate_under(DrawList& out, float x, float y, float width, float px, Align align,
                 const Colour& text, float alpha) {
  const float pad = 0.45f * px;
  const float left = align == Align::centre  ? x - width * 0.5f
                     : align == Align::right ? x - width
                                             : x;
  Colour plate = kPlateColour;
  plate.a = plate_opacity(text) * alpha;
  out.rect(left - pad, y - 0.3f * px, width + 2.0f * pad, 1.6f * px, plate, 0.35f * px);
}

}  // namespace rl
