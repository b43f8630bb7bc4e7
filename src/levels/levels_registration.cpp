/*
 * Fills the type registry in two stages: kinds with fixed names first, then kinds whose names and
 * data come from the catalogue's rows. The level classes are reused across layouts, each
 * registration pairing a name with its row.
 */
#include "levels/levels_registration.hpp"

#include <set>
#include <string>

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

void register_levels_components(TypeRegistry& registry, const LevelCatalogue& catalogue) {
  // The fixed names go in before the catalogue is checked, so a level file that reuses one of them
  // is refused as well.
  Menu::register_type(registry);
  LevelSound::register_type(registry);
  SceneSound::register_type(registry);
  ButtonClickSound::register_type(registry);
  VictoryPose::register_type(registry);
  SceneExit::register_type(registry);

  // Nothing of the levels is registered while one of their names is taken.
  catalogue.refuse_known_kinds(registry);
  // With two rows naming "Manager2", the first insert succeeds and registers the kind; the second
  // reports a duplicate and is skipped.
  std::set<std::string, std::less<>> panels;
  for (const LevelRow& row : catalogue.levels()) {
    PlayerLevel::register_kind(registry, row);
    WatcherRobot::register_kind(registry, row.robot);
    WatchSchedule::register_kind(registry, row);
    // Layouts naming the same holder share its one class.
    if (panels.insert(row.panels).second) LevelPanels::register_kind(registry, row.panels);
    GameOverPanel::register_kind(registry, row);
  }
  for (const WinRow& row : catalogue.win_controllers()) WinController::register_kind(registry, row);
}

}  // namespace rl
