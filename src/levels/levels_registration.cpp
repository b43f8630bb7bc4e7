#include "levels/levels_registration.hpp"

#include "levels/button_click_sound.hpp"
#include "levels/game_over_panel.hpp"
#include "levels/level_panels.hpp"
#include "levels/level_sound.hpp"
#include "levels/menu.hpp"
#include "levels/player_level.hpp"
#include "levels/scene_sound.hpp"
#include "levels/victory_pose.hpp"
#include "levels/watch_schedule.hpp"
#include "levels/watcher_robot.hpp"
#include "levels/win_controller.hpp"
#include "platform/type_registry.hpp"

namespace rl {

namespace {

template <class... Kinds>
void register_all(TypeRegistry& registry) {
  (Kinds::register_type(registry), ...);
}

}  // namespace

void register_levels_components(TypeRegistry& registry) {
  register_all<PlayerG1, PlayerG11, PlayerG2, PlayerG22, PlayerG3, PlayerG4>(registry);
  register_all<RebotG1, RebotG11, RebotG2, RebotG22, RebotG3, RebotG4>(registry);
  register_all<TimerSoundBloodG1, TimerSoundBloodG11, TimerSoundBloodG2, TimerSoundBloodG22,
               TimerSoundBloodG3, TimerSoundBloodG4>(registry);
  register_all<Manager1, Manager11, Manager2, Manager3, Manager4>(registry);
  register_all<Over1, Over11, Over2, Over22, Over3, Over4>(registry);
  register_all<Win1, Win11, Win2, Win22, Win3>(registry);
  register_all<Menu, LevelSound, SceneSound, ButtonClickSound, VictoryPose>(registry);
}

}  // namespace rl
