/*
 * Turns clicks into button presses in two stages: click and click_at append to queue_, and frame
 * empties it once per frame. A click at a position is tied to its button at once, whereas a click
 * by name is matched only when frame runs, against the objects active at that moment. An empty
 * name is what marks an entry as a position click, and both frame and scene_unloading rely on it.
 */
#include "platform/ui/ui_service.hpp"

#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace rl {

void register_ui_components(TypeRegistry& registry) {
  Text::register_type(registry);
  UiButton::register_type(registry);
  Image::register_type(registry);
}

void UiService::click(std::string_view name) {
  queue_.push_back({std::string(name), {}});
}

UiButton* UiService::button_at(const Vec2& point, const Vec2& screen, float min_size) const {
  // Later elements are drawn over earlier ones, so the last one hit is on top.
  UiButton* hit = nullptr;
  engine_.for_each_object([&](GameObject& o) {
    if (!o.active_in_hierarchy()) return;
    if (UiButton* b = o.get_component<UiButton>(); b && b->clickable())
      if (b->layout.rect(screen, min_size).contains(point)) hit = b;
  });
  return hit;
}

bool UiService::click_at(const Vec2& point, const Vec2& screen) {
  UiButton* hit = button_at(point, screen);
  if (!hit) return false;
  queue_.push_back({{}, Ref<UiButton>(hit)});
  return true;
}

// One walk gathers both kinds of match. A match by object name ends the search, while a match by
// method is only remembered, since an object of that name may still come later.
UiButton* UiService::find_button(std::string_view name) const {
  UiButton* by_object = nullptr;
  UiButton* by_method = nullptr;
  engine_.for_each_object([&](GameObject& o) {
    if (by_object || !o.active_in_hierarchy()) return;
    UiButton* b = o.get_component<UiButton>();
    if (!b || !b->clickable()) return;
    if (o.name() == name)
      by_object = b;
    else if (!by_method && b->calls(name))
      by_method = b;
  });
  return by_object ? by_object : by_method;
}

std::string UiService::clickable_names() const {
  std::string names;
  engine_.for_each_object([&](GameObject& o) {
    if (!o.active_in_hierarchy()) return;
    if (UiButton* b = o.get_component<UiButton>(); b && b->clickable()) {
      names += names.empty() ? "" : ", ";
      names += o.name();
    }
  });
  return names.empty() ? "none" : names;
}

void UiService::frame(Engine& engine) {
  if (queue_.empty()) return;
  // A click may queue another (a bound method clicking a button): that one waits a frame.
  dispatching_.swap(queue_);
  // The loop walks a vector that click and click_at never append to, so a push during b->click()
  // cannot invalidate the iteration.
  for (const Pending& p : dispatching_) {
    UiButton* b = p.name.empty() ? p.button.get() : find_button(p.name);
    if (!b) {
      // A position click whose button no longer exists is dropped silently; an unmatched name is
      // logged.
      if (!p.name.empty())
        engine.log().error("click \"" + p.name + "\": no active button of that name or method in " +
                           "scene \"" + engine.scene_name() + "\" (buttons: " + clickable_names() +
                           ")");
      continue;
    }
    b->click();
  }
  dispatching_.clear();
}

// Clicks by name stay queued: they hold no button and are looked up at dispatch, in whichever
// scene is then running.
void UiService::scene_unloading(Engine&) {
  // Clicks queued for the old scene's buttons have nothing left to press.
  std::erase_if(queue_, [](const Pending& p) { return p.name.empty(); });
}

}  // namespace rl
