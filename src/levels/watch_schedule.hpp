#pragma once
// The watch schedule (TimerSoundBloodG1 ... TimerSoundBloodG4) sets a level's rhythm on its own
// countdown: it shows the clock, restarts the cue sound through each cue window, turns the
// watcher robot through each watch window (scheduling its return to rest every frame) and, from
// the countdown's last second on, turns the robot for good and shows the red panel. It never
// looks at the player. Scene component of a level with an AudioSource (the cue) on its object;
// its update() runs every frame. Every class of the family is this template over a level
// catalogue row, driving that row's robot and panel holder classes.

#include <cstddef>
#include <string>

#include "levels/countdown.hpp"
#include "levels/level_catalogue.hpp"
#include "levels/level_panels.hpp"
#include "levels/watcher_robot.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/component.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"
#include "platform/type_registry.hpp"
#include "platform/ui/text.hpp"

namespace rl {

template <std::size_t Row>
class WatchSchedule : public Component {
 public:
  static constexpr const LevelRow& kRow = kLevelRows[Row];
  static constexpr const char* kKindName = kRow.watch_schedule.data();
  using RobotClass = WatcherRobot<Row>;
  using PanelClass = PanelsOf<Row>;
  static void register_type(TypeRegistry& registry);

  Ref<Text> Timer;  // the clock, from the scene

 private:
  float CountDown = 0.0f;  // seconds of the schedule's own countdown

 public:
  Ref<AudioSource> cue_sound;  // the cue sound: the own object's source, taken at start

  void start() override;
  void update() override;

  float countdown() const { return CountDown; }
};

template <std::size_t Row>
void WatchSchedule<Row>::register_type(TypeRegistry& r) {
  r.add<WatchSchedule>(std::string(kRow.watch_schedule)).field("Timer", &WatchSchedule::Timer);
}

template <std::size_t Row>
void WatchSchedule<Row>::start() {
  cue_sound = object().template get_component<AudioSource>();
  // A cue source set to play when its object wakes is silenced until its first cue window.
  cue_sound->stop();
  CountDown = kRow.countdown_start;
}

template <std::size_t Row>
void WatchSchedule<Row>::update() {
  // Every test reads the countdown as the frame found it; it falls only at the end.
  show_countdown(*Timer, CountDown);
  for (std::size_t i = 0; i < kRow.watch_count; ++i) {
    if (kRow.watch(i).holds(CountDown)) {
      RobotClass::Instance(engine())->animRebot();
      RobotClass::Instance(engine())->reteurIdle();
    }
    // Starting the cue again restarts its clip: through a cue window it restarts every frame,
    // and from the window's last frame it plays through once.
    if (kRow.cue(i).holds(CountDown)) cue_sound->play();
  }
  if (CountDown <= kFinalTurn) {
    RobotClass::Instance(engine())->animRebot();
    PanelClass::Instance(engine())->panelred();
  }
  if (kRow.final_cue.holds(CountDown)) cue_sound->play();
  lower_countdown(CountDown, engine().delta_time());
}

}  // namespace rl
