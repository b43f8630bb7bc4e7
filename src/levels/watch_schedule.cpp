#include "levels/watch_schedule.hpp"

#include "levels/level_panels.hpp"
#include "levels/watcher_robot.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"
#include "platform/ui/text.hpp"

namespace rl {

void WatchSchedule::register_kind(TypeRegistry& r, const LevelRow& row) {
  r.add<WatchSchedule>(row.watch_schedule).data(row).field("Timer", &WatchSchedule::Timer);
}

const LevelRow& WatchSchedule::row() const {
  return type().data<LevelRow>();
}

void WatchSchedule::start() {
  row_ = &row();
  robot_ = engine().registry().find(row_->robot);
  panels_ = engine().registry().find(row_->panels);
  cue_sound = object().get_component<AudioSource>();
  // A cue source set to play when its object wakes is silenced until its first cue window.
  cue_sound->stop();
  CountDown = row_->countdown_start;
}

void WatchSchedule::update() {
  // Every test reads the countdown as the frame found it; it falls only at the end.
  show_countdown(*Timer, CountDown);
  for (const Watch& w : row_->watches) {
    if (w.watch.holds(CountDown)) {
      WatcherRobot::Instance(engine(), *robot_)->animRebot();
      WatcherRobot::Instance(engine(), *robot_)->reteurIdle();
    }
    // Starting the cue again restarts its clip: through a cue window it restarts every frame,
    // and from the window's last frame it plays through once.
    if (w.cue.holds(CountDown)) cue_sound->play();
  }
  if (CountDown <= kFinalTurn) {
    WatcherRobot::Instance(engine(), *robot_)->animRebot();
    LevelPanels::Instance(engine(), *panels_)->panelred();
  }
  if (row_->final_cue.holds(CountDown)) cue_sound->play();
  lower_countdown(CountDown, engine().delta_time());
}

}  // namespace rl
