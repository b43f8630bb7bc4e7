/*
 * Registers the Text kind and stores its string together with the range of numbers that string
 * stands for.
 */
#include "platform/ui/text.hpp"

#include "platform/engine.hpp"

namespace rl {

void Text::register_type(TypeRegistry& r) {
  auto b = r.add<Text>("Text");
  b.field(
       "text", +[](Text& t, const nlohmann::json& j,
                   FieldReader& reader) { FieldTraits<std::string>::read(j, reader, t.text_); })
      .field("font_size", &Text::font_size);
  add_element_fields(b);
}

void Text::set_text(std::string_view value, float lo, float hi) {
  // This must come first: a changed string empties the range, which would wipe bounds set before
  // it.
  set_text(value);
  shows_lo_ = lo;
  shows_hi_ = hi;
}

void Text::set_text(std::string_view value) {
  if (value == text_) return;
  // With these inverted bounds shows() is false for every value.
  shows_lo_ = std::numeric_limits<float>::infinity();
  shows_hi_ = -std::numeric_limits<float>::infinity();
  text_.assign(value.data(), value.size());
  Trace& trace = engine().trace();
  if (trace.on()) trace.event("text").field("object", object().name()).field("value", text_);
}

}  // namespace rl
