#include "levels/levels_registration.hpp"

#include <utility>

#include "levels/button_click_sound.hpp"
#include "levels/game_over_panel.hpp"
#include "levels/level_catalogue.hpp"
#include "levels/level_panels.hpp"
#include "levels/level_sound.hpp"
#include "levels/menu.hpp"
#include "levels/player_level.hpp"
#include "levels/scene_exit.hpp"
#include "levels/scene_sound.hpp"
#include "levels/victory_pose.hpp"
#include "levels/watch_schedule.hpp"
#include "levels/watcher_robot.hpp"
#include "levels/win_controller.hpp"
#include "platform/type_registry.hpp"

namespace rl {

namespace {

// Every family class of one level catalogue row; a panel holder only for the first row that
// names it.
template <std::size_t Row>
void register_level_row(TypeRegistry& r) {
  PlayerLevel<Row>::register_type(r);
  WatcherRobot<Row>::register_type(r);
  WatchSchedule<Row>::register_type(r);
  if constexpr (panels_row(Row) == Row) LevelPanels<Row>::register_type(r);
  GameOverPanel<Row>::register_type(r);
}

template <std::size_t... Rows>
void register_level_rows(TypeRegistry& r, std::index_sequence<Rows...>) {
  (register_level_row<Rows>(r), ...);
}

template <std::size_t... Rows>
void register_win_rows(TypeRegistry& r, std::index_sequence<Rows...>) {
  (WinController<Rows>::register_type(r), ...);
}

}  // namespace

void register_levels_components(TypeRegistry& registry) {
  register_level_rows(registry, std::make_index_sequence<kLevelCount>{});
  register_win_rows(registry, std::make_index_sequence<kWinCount>{});
  Menu::register_type(registry);
  LevelSound::register_type(registry);
  SceneSound::register_type(registry);
  ButtonClickSound::register_type(registry);
  VictoryPose::register_type(registry);
  SceneExit::register_type(registry);
}

}  // namespace rl
