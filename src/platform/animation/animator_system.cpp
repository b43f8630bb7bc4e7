#include "platform/animation/animator_system.hpp"

#include <algorithm>

#include "platform/animation/animator.hpp"

namespace rl {

void AnimatorSystem::add(Animator& animator) {
  if (std::find(animators_.begin(), animators_.end(), &animator) == animators_.end())
    animators_.push_back(&animator);
}

void AnimatorSystem::remove(Animator& animator) {
  auto it = std::find(animators_.begin(), animators_.end(), &animator);
  if (it == animators_.end()) return;
  if (running_)
    *it = nullptr;  // the walk in run() must not shift under its index
  else
    animators_.erase(it);
}

std::size_t AnimatorSystem::size() const {
  return static_cast<std::size_t>(
      std::count_if(animators_.begin(), animators_.end(), [](Animator* a) { return a; }));
}

void AnimatorSystem::run(AnimatorUpdateMode mode, float dt) {
  running_ = true;
  // By index: an animation event may enable another animator, which is appended and runs too.
  for (std::size_t i = 0; i < animators_.size(); ++i) {
    Animator* a = animators_[i];
    if (!a || a->update_mode != mode || !a->active_and_enabled()) continue;
    a->advance(dt);
  }
  running_ = false;
  std::erase(animators_, nullptr);
}

void AnimatorSystem::fixed_step(Engine& engine) {
  run(AnimatorUpdateMode::FixedStep, engine.fixed_delta_time());
}

void AnimatorSystem::frame(Engine& engine) {
  run(AnimatorUpdateMode::Frame, engine.frame_delta_time());
}

}  // namespace rl
