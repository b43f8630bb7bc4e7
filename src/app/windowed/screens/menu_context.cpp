/*
 * Gathers what the menu screens need for one frame into a MenuContext, querying the engine and the
 * level's glance through const references. MenuScreens then lays out and draws from that copy.
 * Scene names tell menu, level and win scenes apart, for the context and the window's title alike.
 */
#include "app/windowed/screens/menu_context.hpp"

#include "app/windowed/screens/thumb_sizes.hpp"

#include "levels/level_catalogue.hpp"
#include "levels/level_glance.hpp"
#include "levels/level_result.hpp"
#include "levels/menu.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/engine.hpp"
#include "platform/ui/ui_button.hpp"

namespace rl {

bool on_menu_scene(const Engine& engine) {
  // The empty test comes first because front() needs at least one scene.
  return !engine.scene_list().empty() && engine.scene_name() == engine.scene_list().front();
}

std::string screen_title(const Engine& engine, MenuScreens::Screen screen) {
  if (screen == MenuScreens::Screen::settings) return "Settings - redlight";
  const LevelCatalogue& levels = level_catalogue(engine);
  if (const LevelRow* row = levels.of_scene(engine.scene_name()))
    return "Level " + std::to_string(row->level) + " - redlight";
  // Reached only when the scene is no level's own.
  for (const LevelRow& row : levels.levels())
    if (engine.scene_name() == row.win_scene)
      return "Level " + std::to_string(row.level) + " cleared - redlight";
  return "redlight";
}

MenuContext read_menu_context(const Engine& engine, const LevelGlance& glance, const Vec2& screen,
                              float pixel_scale) {
  MenuContext c;
  c.screen = screen;
  c.safe = safe_insets(screen);
  c.pixel_scale = pixel_scale;
  c.in_level = glance.in_level;
  // Can hold outside a level too, so the pause button also tests in_level.
  c.playing = !glance.caught && !glance.game_over;
  c.on_menu = on_menu_scene(engine);
  const auto* ads = engine.system<AdvertService>();
  c.covered = ads && !ads->video_placement().empty();
  if (const Menu* m = engine.find_first<Menu>(); m && m->start_due() >= 0.0) {
    c.starting = true;
    // Falls below zero once the start is overdue; the screen clamps it and rounds up, so 2.3 reads
    // as 3 seconds.
    c.start_in = static_cast<float>(m->start_due() - engine.time());
    if (const GameObject* b = engine.find_object("StartButton"))
      if (const auto* ui = b->get_component<UiButton>()) {
        const UiRect r = ui->layout.rect(screen, ThumbSizes(pixel_scale).target);
        c.start_min = r.min;
        c.start_max = r.max;
      }
  }
  const LevelResult won = last_win(engine);
  // Without a positive level there is no win to show.
  if (level_catalogue(engine).is_win_scene(engine.scene_name()) && won.level > 0) {
    c.won_level = won.level;
    c.won_left = won.countdown;
  }
  return c;
}

}  // namespace rl
