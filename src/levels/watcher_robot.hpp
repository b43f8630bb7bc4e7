#pragma once
// The watcher robot (RebotG1 ... RebotG4): switches the robot's animator between its resting pose
// (bool "Idle") and its turned, watching pose (bool "Rotation"), always setting the two as a pair,
// and can schedule its own return to rest three seconds later. It decides nothing and does
// nothing per frame: the watch schedule of its level calls it through Instance. Needs an Animator
// on its object. The six classes differ only in name; each keeps its own Instance.

#include <string_view>

#include "platform/animation/animator.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/component.hpp"
#include "platform/ref.hpp"

namespace rl {

class TypeRegistry;

struct RobotTable {
  std::string_view name;
};

inline constexpr RobotTable kRebotG1{"RebotG1"};
inline constexpr RobotTable kRebotG11{"RebotG11"};
inline constexpr RobotTable kRebotG2{"RebotG2"};
inline constexpr RobotTable kRebotG22{"RebotG22"};
inline constexpr RobotTable kRebotG3{"RebotG3"};
inline constexpr RobotTable kRebotG4{"RebotG4"};

// Seconds from reteurIdle() to the return to rest it schedules.
inline constexpr float kReturnDelay = 3.0f;

template <const RobotTable& Table>
class WatcherRobot : public Component {
 public:
  static constexpr const char* kKindName = Table.name.data();
  static void register_type(TypeRegistry& registry);

  // The robot of the level: registered at start when none is alive.
  static inline Ref<WatcherRobot> Instance;

  void start() override;
  // Turns to watch: "Rotation" true, then "Idle" false.
  void animRebot();
  // Returns to rest: "Idle" true, then "Rotation" false.
  void idleRebot();
  // Schedules one more idleRebot() 3 s from now; none replaces an earlier one.
  void reteurIdle();

  // The pose the animator holds now (true: turned to watch), for tools and tests.
  bool turned() const { return anim && anim->get_bool(kHashRotation); }

  static constexpr int kHashRotation = animator_id("Rotation");
  static constexpr int kHashIdle = animator_id("Idle");

 private:
  Ref<Animator> anim;  // the own object's animator, found at start
};

using RebotG1 = WatcherRobot<kRebotG1>;
using RebotG11 = WatcherRobot<kRebotG11>;
using RebotG2 = WatcherRobot<kRebotG2>;
using RebotG22 = WatcherRobot<kRebotG22>;
using RebotG3 = WatcherRobot<kRebotG3>;
using RebotG4 = WatcherRobot<kRebotG4>;

extern template class WatcherRobot<kRebotG1>;
extern template class WatcherRobot<kRebotG11>;
extern template class WatcherRobot<kRebotG2>;
extern template class WatcherRobot<kRebotG22>;
extern template class WatcherRobot<kRebotG3>;
extern template class WatcherRobot<kRebotG4>;

}  // namespace rl
