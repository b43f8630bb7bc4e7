#pragma once
// A clickable UI button. Its clicks call public methods of components, bound in the scene file:
//
//   {"type": "UiButton", "fields": {"label": "Start", "on_click": [
//       {"object": {"ref": "menu"}, "component": "Menu", "method": "StartButton"},
//       {"object": {"ref": "click"}, "component": "Button", "method": "audButton"}]}}
//
// The bindings are checked when the scene loads (the object must carry that kind, the kind must
// have that method), so a click never names a method that does not exist. The windowed front end
// clicks it under the mouse; headless, the input script clicks it through the UiService. Each
// click is traced as {"event":"click","object":…}. Needs nothing else on its object.

#include <string>
#include <vector>

#include "platform/ref.hpp"
#include "platform/ui/ui_element.hpp"

namespace rl {

struct MethodInfo;

// One method a click calls: the component (found on the named object by kind when the scene
// loads), the registered method, and the int it is passed when the method takes one.
struct MethodBinding {
  Ref<Component> target;
  const MethodInfo* method = nullptr;
  std::string component;    // kind name, for messages
  std::string method_name;  // as written in the scene
  int argument = 0;
};

template <>
struct FieldTraits<MethodBinding> {
  static void read(const nlohmann::json& j, FieldReader& r, MethodBinding& out);
};

class UiButton : public UiElement {
 public:
  static constexpr const char* kKindName = "UiButton";
  static void register_type(TypeRegistry& registry);

  std::string label;                    // drawn on the button
  float font_size = 32.0f;              // canvas units
  bool interactable = true;             // a button that is not interactable ignores clicks
  std::vector<MethodBinding> on_click;  // called in order on each click

  // Whether a click would do anything now: visible and interactable.
  bool clickable() const { return visible() && interactable; }
  // Calls every binding in order; false (and nothing called) when not clickable. A binding whose
  // component has gone is logged and skipped; the others still run.
  bool click();
  // Whether one of the bindings calls a method of that name.
  bool calls(std::string_view method) const;
};

}  // namespace rl
