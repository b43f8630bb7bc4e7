#pragma once
// A plain coloured rectangle: a panel's backdrop, the red tint over the field. Drawn by the
// windowed front end behind the elements that follow it in the scene file. Needs nothing else.

#include "platform/ui/ui_element.hpp"

namespace rl {

class Image : public UiElement {
 public:
  static constexpr const char* kKindName = "Image";
  static void register_type(TypeRegistry& registry);
};

}  // namespace rl
