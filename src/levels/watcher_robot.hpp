#pragma once
// The watcher robot (RebotG1 ... RebotG4): switches the robot's animator between its resting pose
// (bool "Idle") and its turned, watching pose (bool "Rotation"), always setting the two as a pair,
// and can schedule its own return to rest three seconds later. It decides nothing and does
// nothing per frame: the watch schedule of its level calls it through Instance. Needs an Animator
// on its object. The classes differ only in name (one per level layout, its `robot`); each keeps
// its own Instance.

#include <string>

#include "platform/animation/animator_id.hpp"
#include "platform/component.hpp"
#include "platform/ref.hpp"

namespace rl {

class Animator;
class Engine;
class TypeRegistry;

// Seconds from reteurIdle() to the return to rest it schedules.
inline constexpr float kReturnDelay = 3.0f;

class WatcherRobot : public Component {
 public:
  static constexpr const char* kKindName = "WatcherRobot";
  static void register_kind(TypeRegistry& registry, const std::string& name);

  // The robot of a layout's kind: registered at start when none is alive (each engine keeps its
  // own).
  static Ref<WatcherRobot> Instance(Engine& engine, const TypeInfo& kind);

  void start() override;
  // Turns to watch: "Rotation" true, then "Idle" false.
  void animRebot();
  // Returns to rest: "Idle" true, then "Rotation" false.
  void idleRebot();
  // Schedules one more idleRebot() 3 s from now; none replaces an earlier one.
  void reteurIdle();

  // The pose the animator holds now (true: turned to watch), for tools and tests.
  bool turned() const;

  static constexpr int kHashRotation = animator_id("Rotation");
  static constexpr int kHashIdle = animator_id("Idle");

 private:
  Ref<Animator> anim;  // the own object's animator, found at start
};

}  // namespace rl
