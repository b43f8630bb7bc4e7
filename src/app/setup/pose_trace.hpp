#pragma once
// The pose trace of a headless run (--trace-poses): every 0.1 s of scene time, a line
//   {"event":"pose","object":…,"position":[x,y,z],"yaw":degrees}
// (yaw = atan2(forward.x, forward.z)) for every active object that carries one of the traced
// component kinds: the player character, navigation agents, the watcher robot, and any object
// whose scene entry adds a TracePose marker. And {"event":"grounded","object":…,"value":…} each
// time a player character's grounded flag changes (checked after every fixed step and frame).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/component.hpp"
#include "platform/engine.hpp"

namespace rl {

// Marks an object for the pose trace; does nothing else.
class TracePose : public Component {
 public:
  static constexpr const char* kKindName = "TracePose";
  static void register_type(TypeRegistry& registry);
};

class PoseTrace : public System {
 public:
  static constexpr double kInterval = 0.1;  // seconds of scene time between pose lines

  // Objects with a component whose kind name is in `names`, or starts with one of `prefixes`,
  // are traced (TracePose always is).
  struct Kinds {
    std::vector<std::string> names;
    std::vector<std::string> prefixes;
  };
  explicit PoseTrace(Kinds kinds);
  // The game's: the player character, navigation agents, the watcher robots (RebotG1 ...).
  static Kinds game_kinds();

  int order() const override { return 1000; }  // after every other service's work
  void fixed_step(Engine& engine) override;
  void frame(Engine& engine) override;
  void late_frame(Engine& engine) override;
  void scene_loaded(Engine& engine) override;

 private:
  bool traced(const GameObject& o) const;
  void check_grounded(Engine& engine);

  struct Watch {
    Handle object;
    bool grounded;
  };
  Kinds kinds_;
  std::vector<Watch> grounded_;
  std::uint64_t next_pose_ = 0;  // index of the next pose line in this scene (at k x 0.1 s)
};

}  // namespace rl
