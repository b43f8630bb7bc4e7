#pragma once
// The win-scene pose (registered as "Winir"): puts a win scene's character into its victory pose
// as soon as the scene starts (animator bool "Winir"). Sits on the character with its Animator;
// does nothing per frame.

#include "platform/animation/animator.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/component.hpp"
#include "platform/ref.hpp"

namespace rl {

class Engine;
class TypeRegistry;

class VictoryPose : public Component {
 public:
  static constexpr const char* kKindName = "Winir";
  static void register_type(TypeRegistry& registry);

  // Registered at start when none is alive; nothing reads it (each engine keeps its own).
  static Ref<VictoryPose> Instance(Engine& engine);

  void start() override;
  // Sets the animator bool "Winir". Called by name as "winir".
  void winir();

 private:
  Ref<Animator> anim;  // the own object's animator, found at start
  static constexpr int kHashVictory = animator_id("Winir");
};

}  // namespace rl
