/*
 * Lists the rectangles a player can press at this moment, working from the front layer back. The
 * buttons the menus laid out come first, and an open pause or settings screen ends the list there.
 * Otherwise the pause button follows if it is shown, and then either a video's close button or the
 * scene's own buttons. Positions are read from the menus as they stand, so their layout must
 * already have run for this frame.
 */
#include "app/windowed/screens/tappables.hpp"

#include "app/windowed/render/scene_view.hpp"
#include "app/windowed/screens/menu_screens.hpp"
#include "app/windowed/screens/thumb_sizes.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/engine.hpp"
#include "platform/ui/ui_button.hpp"

namespace rl {

namespace {

// An action without a case here falls through to the empty name, so a new MenuAction needs its own
// case.
const char* action_name(MenuAction a) {
  switch (a) {
    case MenuAction::pause:
      return "pause";
    case MenuAction::resume:
      return "resume";
    case MenuAction::settings:
      return "settings";
    case MenuAction::back:
      return "back";
    case MenuAction::to_menu:
      return "to-menu";
    case MenuAction::quit:
      return "quit";
    case MenuAction::volume_down:
      return "volume-down";
    case MenuAction::volume_up:
      return "volume-up";
    case MenuAction::mute:
      return "mute";
    case MenuAction::fullscreen:
      return "fullscreen";
    case MenuAction::vibration:
      return "vibration";
    case MenuAction::reset_settings:
      return "reset-settings";
    case MenuAction::ghosts:
      return "ghosts";
    case MenuAction::share_run:
      return "share-run";
    case MenuAction::play_level:
      return "play-level";
    case MenuAction::none:
      break;
  }
  return "";
}

}  // namespace

void list_tappables(Engine& engine, const MenuScreens& menus, const Vec2& screen, float pixel_scale,
                    std::vector<UiButton*>& buttons, std::vector<Tappable>& out) {
  out.clear();
  auto add = [&out](const std::string& name, const Vec2& min, const Vec2& max) {
    out.push_back({name, min.x, min.y, max.x, max.y});
  };
  for (const auto& item : menus.items()) add(action_name(item.action), item.min, item.max);
  if (menus.open()) return;
  if (const auto& p = menus.pause_button(); p.action != MenuAction::none)
    add(action_name(p.action), p.min, p.max);
  // A non-empty placement means a video is up, so its close button stands in for the scene's
  // buttons.
  if (auto* ads = engine.system<AdvertService>(); ads && !ads->video_placement().empty()) {
    const AdvertLayout l = AdvertLayout::for_screen(screen, pixel_scale);
    add("advert-close", l.close_min, l.close_max);
    return;
  }
  SceneView::clickable_buttons(engine, buttons);
  // As large as they are drawn and take presses (screens/thumb_sizes.hpp).
  const float least = ThumbSizes(pixel_scale).target;
  // With a pixel scale of 2 the least side passed to rect() is 48 * 2 = 96 pixels.
  for (UiButton* b : buttons) {
    const UiRect r = b->layout.rect(screen, least);
    add(b->object().name(), r.min, r.max);
  }
}

}  // namespace rl
