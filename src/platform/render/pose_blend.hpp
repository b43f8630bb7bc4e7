#pragma once
// Smooth drawing at any frame rate: the poses a frame is drawn from, blended between the last two
// fixed steps. The simulation moves some objects in fixed steps (the player's motor, fixed-step
// animators, fixed-step followers) and others once a frame (navigation agents, frame animators);
// a frame that falls between two steps would draw the fixed-step movers where the latest step
// left them, so at 60 Hz with 50 steps a second one frame in six repeats the one before.
//
// Around every fixed step this system notes each object's world pose (before_fixed_step: where
// the step starts; fixed_step, after physics: where it ends). A frame then draws an object at
// its pose now, minus the part of the latest step's movement that the game time has not yet
// reached: pose - (1 - f) x (end - start), f = Engine::fixed_step_fraction(). Objects the step
// did not move (moved per frame, or not at all) are drawn where they are; objects that appeared
// since the latest step too. It reads poses and writes nothing into the scene, so it never
// changes what the game does. The windowed front end installs it; headless runs do without.

#include <cstdint>
#include <vector>

#include "platform/engine.hpp"
#include "platform/math.hpp"

namespace rl {

class GameObject;

struct DrawnPose {
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class PoseBlend : public System {
 public:
  // A step that moves an object further than this (units) is a teleport: drawn at once.
  static constexpr float kTeleportDistance = 2.0f;

  int order() const override { return 1000; }  // after physics in each fixed step
  void before_fixed_step(Engine& engine) override;
  void fixed_step(Engine& engine) override;
  void scene_unloading(Engine& engine) override;

  // Where `o` is drawn in the frame just run (its own pose when no step moved it).
  DrawnPose drawn(const GameObject& o, float fraction) const;
  Vec3 drawn_position(const GameObject& o, float fraction) const;

 private:
  struct Entry {
    std::uint32_t start_generation = 0;  // the slot's owner when the step started
    std::uint32_t generation = 0;        // the slot's owner when the step ended; 0: no step yet
    Vec3 start{0.0f}, from{0.0f}, to{0.0f};
    Quat start_rotation{1.0f, 0.0f, 0.0f, 0.0f}, from_rotation{1.0f, 0.0f, 0.0f, 0.0f},
        to_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool moved = false;  // the latest step moved or turned it
  };
  const Entry* entry_of(const GameObject& o) const;

  std::vector<Entry> entries_;  // by handle slot; grows only when new slots appear
};

}  // namespace rl
