#pragma once
// The UI service: clicks on buttons, from the windowed front end (a mouse or touch position) or,
// headless, from the input script by name. A click is queued and dispatched inside the next
// frame, in the systems' frame work (step 7 of the frame), so the methods it calls run on the
// game clock like everything else.
//
// Clicking by name (click("StartButton")): the first active, clickable button of the running
// scene whose object is named NAME; if there is none, the first one bound to a method named NAME
// (so "Restart" or "nextLevel" work whatever the objects are called). When neither exists the
// click is an error in the log, naming the buttons that could be clicked, and the run goes on.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.hpp"
#include "platform/ref.hpp"
#include "platform/ui/ui_button.hpp"
#include "platform/ui/ui_layout.hpp"

namespace rl {

class UiService : public System {
 public:
  explicit UiService(Engine& engine) : engine_(engine) { queue_.reserve(8); }

  // Queues a click on the button named (or bound to a method named) `name`.
  void click(std::string_view name);
  // Queues a click on the topmost clickable button under `point` (pixels, origin top left) on a
  // screen of `screen` pixels; false when there is none there.
  bool click_at(const Vec2& point, const Vec2& screen);
  // The topmost clickable button whose rectangle, grown to at least `min_size` pixels each way
  // (UiLayout::rect), holds `point`; null when none does.
  UiButton* button_at(const Vec2& point, const Vec2& screen, float min_size = 0.0f) const;
  // The button a click by name would press now, or null.
  UiButton* find_button(std::string_view name) const;

  void frame(Engine& engine) override;
  void scene_unloading(Engine& engine) override;

 private:
  struct Pending {
    std::string name;      // a click by name, resolved when dispatched
    Ref<UiButton> button;  // a click at a position, resolved when queued
  };
  std::string clickable_names() const;

  Engine& engine_;
  std::vector<Pending> queue_;
  std::vector<Pending> dispatching_;
};

// Registers Text, UiButton and Image.
void register_ui_components(TypeRegistry& registry);

}  // namespace rl
