#pragma once
// The watch schedule (TimerSoundBloodG1 ... TimerSoundBloodG4) sets a level's rhythm on its own
// countdown: it shows the clock, restarts the cue sound through each cue window, turns the
// watcher robot through each watch window (scheduling its return to rest every frame) and, from
// the countdown's last second on, turns the robot for good and shows the red panel. It never
// looks at the player. Scene component of a level with an AudioSource (the cue) on its object;
// its update() runs every frame. Every class of the family is this class registered under a
// level layout's `watch_schedule` name with the layout's row as its data, driving that layout's
// robot and panel holder classes.

#include "levels/level_catalogue.hpp"
#include "platform/component.hpp"
#include "platform/ref.hpp"

namespace rl {

class AudioSource;
class Text;
class TypeRegistry;

class WatchSchedule : public Component {
 public:
  static constexpr const char* kKindName = "WatchSchedule";
  static void register_kind(TypeRegistry& registry, const LevelRow& row);

  Ref<Text> Timer;  // the clock, from the scene

 private:
  float CountDown = 0.0f;  // seconds of the schedule's own countdown

 public:
  Ref<AudioSource> cue_sound;  // the cue sound: the own object's source, taken at start

  void start() override;
  void update() override;

  float countdown() const { return CountDown; }
  const LevelRow& row() const;

 private:
  const LevelRow* row_ = nullptr;     // row(), taken at start
  const TypeInfo* robot_ = nullptr;   // the layout's robot and panel holder kinds, found at
  const TypeInfo* panels_ = nullptr;  // start
};

}  // namespace rl
