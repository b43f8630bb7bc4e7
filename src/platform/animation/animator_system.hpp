#pragma once
// The engine service that advances every enabled Animator: those on update mode "fixed_step" in
// each fixed step (after the components' fixed steps, before physics), those on "frame" in the
// frame's system phase (after delayed calls and routines, before late updates). Animators run in
// the order they were enabled. Animators join and leave from their enable and disable hooks,
// also while the service runs (an event may switch objects on or off).

#include <cstddef>
#include <vector>

#include "platform/animation/animator_runtime.hpp"
#include "platform/engine.hpp"

namespace rl {

class Animator;

class AnimatorSystem : public System {
 public:
  static constexpr std::size_t kReservedAnimators = 256;
  AnimatorSystem() { animators_.reserve(kReservedAnimators); }

  // Before physics, so that the root motion's moves are synced into the collision world.
  int order() const override { return -10; }
  void fixed_step(Engine& engine) override;
  void frame(Engine& engine) override;

  void add(Animator& animator);
  void remove(Animator& animator);
  std::size_t size() const;

 private:
  void run(AnimatorUpdateMode mode, float dt);

  std::vector<Animator*> animators_;  // null slots: removed while running, compacted after
  bool running_ = false;
};

}  // namespace rl
