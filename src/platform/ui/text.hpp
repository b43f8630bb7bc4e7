#pragma once
// A line of UI text (a clock, a caption, a panel's message). Game code writes it with set_text()
// from its hooks, often every frame with the same value: only a change is stored and traced, as
// {"event":"text","object":…,"value":…}. Needs nothing else on its object.

#include <string>
#include <string_view>

#include "platform/ui/ui_element.hpp"

namespace rl {

class Text : public UiElement {
 public:
  static constexpr const char* kKindName = "Text";
  static void register_type(TypeRegistry& registry);

  float font_size = 32.0f;  // canvas units, the height of a line

  const std::string& text() const { return text_; }
  // Sets the string; the same string again costs a compare and nothing else.
  void set_text(std::string_view value);

 private:
  std::string text_;  // the scene field "text" sets it without a trace
};

}  // namespace rl
