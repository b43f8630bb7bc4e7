#pragma once
// A line of UI text (a clock, a caption, a panel's message). Game code writes it with set_text()
// from its hooks, often every frame with the same value: only a change is stored and traced, as
// {"event":"text","object":…,"value":…}. Needs nothing else on its object.

#include <limits>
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
  // For a text that reads a number (a clock): sets the string and notes that it is the reading of
  // every value in [lo, hi), so that writing the reading of such a value again can be skipped
  // (shows()). Any other change of the string forgets the note.
  void set_text(std::string_view value, float lo, float hi);
  bool shows(float value) const { return shows_lo_ <= value && value < shows_hi_; }

 private:
  std::string text_;  // the scene field "text" sets it without a trace
  float shows_lo_ = std::numeric_limits<float>::infinity();
  float shows_hi_ = -std::numeric_limits<float>::infinity();
};

}  // namespace rl
