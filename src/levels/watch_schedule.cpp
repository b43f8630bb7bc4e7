#include "levels/watch_schedule.hpp"

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

template <const WatchTable& Table, class Robot, class Panels>
void WatchSchedule<Table, Robot, Panels>::register_type(TypeRegistry& r) {
  r.add<WatchSchedule>(std::string(Table.name)).field("Timer", &WatchSchedule::Timer);
}

template <const WatchTable& Table, class Robot, class Panels>
void WatchSchedule<Table, Robot, Panels>::start() {
  cue_sound = object().template get_component<AudioSource>();
  // A cue source set to play when its object wakes is silenced until its first cue window.
  cue_sound->stop();
  CountDown = Table.level.countdown_start;
}

template <const WatchTable& Table, class Robot, class Panels>
void WatchSchedule<Table, Robot, Panels>::update() {
  // Every test reads the countdown as the frame found it; it falls only at the end.
  show_countdown(*Timer, CountDown);
  for (std::size_t i = 0; i < Table.watch_count(); ++i) {
    if (Table.watch(i).holds(CountDown)) {
      Robot::Instance->animRebot();
      Robot::Instance->reteurIdle();
    }
    // Starting the cue again restarts its clip: through a cue window it restarts every frame,
    // and from the window's last frame it plays through once.
    if (Table.cue(i).holds(CountDown)) cue_sound->play();
  }
  if (CountDown <= kFinalTurn) {
    Robot::Instance->animRebot();
    Panels::Instance->panelred();
  }
  if (Table.final_cue().holds(CountDown)) cue_sound->play();
  lower_countdown(CountDown, engine().delta_time());
}

template class WatchSchedule<kTimerSoundBloodG1, RebotG1, Manager1>;
template class WatchSchedule<kTimerSoundBloodG11, RebotG11, Manager11>;
template class WatchSchedule<kTimerSoundBloodG2, RebotG2, Manager2>;
template class WatchSchedule<kTimerSoundBloodG22, RebotG22, Manager2>;
template class WatchSchedule<kTimerSoundBloodG3, RebotG3, Manager3>;
template class WatchSchedule<kTimerSoundBloodG4, RebotG4, Manager4>;

}  // namespace rl
