#pragma once
// The watch schedule (TimerSoundBloodG1 ... TimerSoundBloodG4) sets a level's rhythm on its own
// countdown: it shows the clock, restarts the cue sound through each cue window, turns the
// watcher robot through each watch window (scheduling its return to rest every frame) and, from
// the countdown's last second on, turns the robot for good and shows the red panel. It never
// looks at the player. Scene component of a level with an AudioSource (the cue) on its object;
// its update() runs every frame. Every class of the family is this template over its member
// table, its level's robot class and its panel holder class.

#include <string_view>

#include "levels/countdown.hpp"
#include "levels/level_catalogue.hpp"
#include "levels/level_panels.hpp"
#include "levels/watcher_robot.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/component.hpp"
#include "platform/ref.hpp"
#include "platform/ui/text.hpp"

namespace rl {

class TypeRegistry;

struct WatchTable {
  std::string_view name;  // the class name scene files use
  const LevelRow& level;

  constexpr std::size_t watch_count() const { return level.watch_count; }
  // Watch windows and their cue windows, in descending order.
  constexpr Window watch(std::size_t i) const { return level.watch(i); }
  constexpr Window cue(std::size_t i) const { return level.cue(i); }
  constexpr Window final_cue() const { return level.final_cue; }
};

inline constexpr WatchTable kTimerSoundBloodG1{"TimerSoundBloodG1", kLevelG1};
inline constexpr WatchTable kTimerSoundBloodG11{"TimerSoundBloodG11", kLevelG11};
inline constexpr WatchTable kTimerSoundBloodG2{"TimerSoundBloodG2", kLevelG2};
inline constexpr WatchTable kTimerSoundBloodG22{"TimerSoundBloodG22", kLevelG22};
inline constexpr WatchTable kTimerSoundBloodG3{"TimerSoundBloodG3", kLevelG3};
inline constexpr WatchTable kTimerSoundBloodG4{"TimerSoundBloodG4", kLevelG4};

template <const WatchTable& Table, class Robot, class Panels>
class WatchSchedule : public Component {
 public:
  static constexpr const char* kKindName = Table.name.data();
  static constexpr const WatchTable& kTable = Table;
  using RobotClass = Robot;
  using PanelClass = Panels;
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

using TimerSoundBloodG1 = WatchSchedule<kTimerSoundBloodG1, RebotG1, Manager1>;
using TimerSoundBloodG11 = WatchSchedule<kTimerSoundBloodG11, RebotG11, Manager11>;
using TimerSoundBloodG2 = WatchSchedule<kTimerSoundBloodG2, RebotG2, Manager2>;
// Level G22 has no panel holder of its own: "Game22" carries a Manager2.
using TimerSoundBloodG22 = WatchSchedule<kTimerSoundBloodG22, RebotG22, Manager2>;
using TimerSoundBloodG3 = WatchSchedule<kTimerSoundBloodG3, RebotG3, Manager3>;
using TimerSoundBloodG4 = WatchSchedule<kTimerSoundBloodG4, RebotG4, Manager4>;

extern template class WatchSchedule<kTimerSoundBloodG1, RebotG1, Manager1>;
extern template class WatchSchedule<kTimerSoundBloodG11, RebotG11, Manager11>;
extern template class WatchSchedule<kTimerSoundBloodG2, RebotG2, Manager2>;
extern template class WatchSchedule<kTimerSoundBloodG22, RebotG22, Manager2>;
extern template class WatchSchedule<kTimerSoundBloodG3, RebotG3, Manager3>;
extern template class WatchSchedule<kTimerSoundBloodG4, RebotG4, Manager4>;

}  // namespace rl
