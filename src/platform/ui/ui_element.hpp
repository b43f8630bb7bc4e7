#pragma once
// The common part of every UI component (text, button, image): where it sits on the screen and
// its colour. Elements are drawn by the windowed front end on top of the 3D view, in scene file
// order, when their object is active; they do nothing per frame. Panels are plain objects whose
// children are elements: showing or hiding the panel object shows or hides them all.

#include "platform/component.hpp"
#include "platform/type_registry.hpp"
#include "platform/ui/ui_layout.hpp"

namespace rl {

class UiElement : public Component {
 public:
  UiLayout layout;                // anchor, offset and size on the 1280 x 720 canvas
  Vec3 colour{1.0f, 1.0f, 1.0f};  // linear RGB, each 0..1
  float alpha = 1.0f;             // 0 (invisible) .. 1 (opaque)

  // Whether the front end should draw it: enabled on an active object.
  bool visible() const { return active_and_enabled(); }

 protected:
  // Registers the scene fields every element shares: "anchor", "offset", "size", "colour",
  // "alpha".
  template <class T>
  static void add_element_fields(TypeBuilder<T>& b) {
    b.field(
         "anchor", +[](T& e, const nlohmann::json& j,
                       FieldReader& r) { FieldTraits<UiAnchor>::read(j, r, e.layout.anchor); })
        .field(
            "offset", +[](T& e, const nlohmann::json& j,
                          FieldReader& r) { FieldTraits<Vec2>::read(j, r, e.layout.offset); })
        .field(
            "size", +[](T& e, const nlohmann::json& j,
                        FieldReader& r) { FieldTraits<Vec2>::read(j, r, e.layout.size); })
        .field(
            "colour", +[](T& e, const nlohmann::json& j,
                          FieldReader& r) { FieldTraits<Vec3>::read(j, r, e.colour); })
        .field(
            "alpha", +[](T& e, const nlohmann::json& j, FieldReader& r) {
              FieldTraits<float>::read(j, r, e.alpha);
            });
  }
};

}  // namespace rl
