#pragma once
// The watcher robot (RebotG1 ... RebotG4): switches the robot's animator between its resting pose
// (bool "Idle") and its turned, watching pose (bool "Rotation"), always setting the two as a pair,
// and can schedule its own return to rest three seconds later. It decides nothing and does
// nothing per frame: the watch schedule of its level calls it through Instance. Needs an Animator
// on its object. The classes differ only in name (one per level catalogue row); each keeps its
// own Instance.

#include <cstddef>
#include <string>

#include "levels/level_catalogue.hpp"
#include "platform/animation/animator.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/component.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"
#include "platform/type_registry.hpp"

namespace rl {

// Seconds from reteurIdle() to the return to rest it schedules.
inline constexpr float kReturnDelay = 3.0f;

template <std::size_t Row>
class WatcherRobot : public Component {
 public:
  static constexpr const char* kKindName = kLevelRows[Row].robot.data();
  static void register_type(TypeRegistry& registry);

  // The robot of the level: registered at start when none is alive (each engine keeps its own).
  static Ref<WatcherRobot> Instance(Engine& engine) { return engine.instance<WatcherRobot>(); }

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

template <std::size_t Row>
void WatcherRobot<Row>::register_type(TypeRegistry& r) {
  r.add<WatcherRobot>(std::string(kLevelRows[Row].robot))
      .template method<&WatcherRobot::animRebot>("animRebot")
      .template method<&WatcherRobot::idleRebot>("idleRebot")
      .template method<&WatcherRobot::reteurIdle>("reteurIdle");
}

template <std::size_t Row>
void WatcherRobot<Row>::start() {
  engine().claim_instance(*this);
  anim = object().template get_component<Animator>();
  anim->set_bool(kHashRotation, false);
  anim->set_bool(kHashIdle, true);
}

template <std::size_t Row>
void WatcherRobot<Row>::animRebot() {
  anim->set_bool(kHashRotation, true);
  anim->set_bool(kHashIdle, false);
}

template <std::size_t Row>
void WatcherRobot<Row>::idleRebot() {
  anim->set_bool(kHashIdle, true);
  anim->set_bool(kHashRotation, false);
}

template <std::size_t Row>
void WatcherRobot<Row>::reteurIdle() {
  invoke("idleRebot", kReturnDelay);
}

}  // namespace rl
