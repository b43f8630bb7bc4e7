/*
 * Reads a button's click bindings from the scene and runs them when it is clicked. Reading
 * resolves the target component and checks the method, so a bad binding fails the load. A click
 * then walks the list in order, checks that each target still exists and passes the method's name
 * to the engine.
 */
#include "platform/ui/ui_button.hpp"

#include "platform/engine.hpp"

namespace rl {

void FieldTraits<MethodBinding>::read(const nlohmann::json& j, FieldReader& r, MethodBinding& out) {
  if (!j.is_object())
    r.fail("expected {\"object\": {\"ref\": …}, \"component\": \"Kind\", \"method\": \"name\"}");
  // Unknown keys are refused so that a misspelt optional key, such as "arg", is reported instead
  // of leaving the argument at 0.
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "object" && it.key() != "component" && it.key() != "method" &&
        it.key() != "argument") {
      FieldReader::Scope s(r, it.key());
      r.fail("unknown key (a binding has object, component, method, argument)");
    }
  }
  for (const char* key : {"object", "component", "method"}) {
    if (!j.contains(key)) r.fail(std::string("missing \"") + key + "\"");
  }
  GameObject* object = nullptr;
  {
    FieldReader::Scope s(r, "object");
    object = r.object(j["object"]);
    if (!object) r.fail("a binding needs an object");
  }
  {
    FieldReader::Scope s(r, "component");
    FieldTraits<std::string>::read(j["component"], r, out.component);
  }
  Component* target = nullptr;
  // Kind names are compared exactly, and the first match wins when the object carries several
  // components of that kind.
  for (const auto& c : object->components()) {
    if (c->type().name == out.component) {
      target = c.get();
      break;
    }
  }
  if (!target) {
    // The earlier scope has closed, so the key is pushed again to make the error point at
    // "component".
    FieldReader::Scope s(r, "component");
    r.fail("object \"" + object->name() + "\" has no " + out.component + " component");
  }
  {
    FieldReader::Scope s(r, "method");
    FieldTraits<std::string>::read(j["method"], r, out.method_name);
    out.method = target->type().find_method(out.method_name);
    if (!out.method) r.fail(out.component + " has no public method \"" + out.method_name + "\"");
  }
  // Without this key the argument keeps the value it came in with, 0 in a fresh binding.
  if (j.contains("argument")) {
    FieldReader::Scope s(r, "argument");
    FieldTraits<int>::read(j["argument"], r, out.argument);
  }
  out.target = target;
}

void UiButton::register_type(TypeRegistry& r) {
  auto b = r.add<UiButton>("UiButton");
  b.field("label", &UiButton::label)
      .field("font_size", &UiButton::font_size)
      .field("interactable", &UiButton::interactable)
      .field("on_click", &UiButton::on_click);
  add_element_fields(b);
}

bool UiButton::click() {
  if (!clickable()) return false;
  Engine& e = engine();
  if (e.trace().on()) e.trace().event("click").field("object", object().name());
  // Destroys and scene loads asked for by a bound method wait for the frame's end, so the list
  // stays valid while it is walked.
  for (const MethodBinding& b : on_click) {
    Component* c = b.target.get();
    // A component waiting to be destroyed can still be reached through the reference, but counts
    // as gone.
    if (!c || c->destroy_pending()) {
      e.log().error("button \"" + object().name() + "\": " + b.component + "." + b.method_name +
                    " is gone");
      continue;
    }
    e.call_method(*c, b.method_name, b.argument);
  }
  // True means the click was accepted, even if the list was empty or every binding was skipped.
  return true;
}

bool UiButton::calls(std::string_view method) const {
  for (const MethodBinding& b : on_click)
    if (b.method_name == method) return true;
  return false;
}

}  // namespace rl
