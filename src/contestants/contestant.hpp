#pragma once
// A computer-controlled contestant of a level: it runs toward its tagged target object, stands
// while the watcher robot looks and, if it is a runner, falls at its scheduled moment spraying
// blood. Driven by its own countdown alone, in update() every frame; nothing else calls it.
// Needs on its object an Animator (bools "Idle", "Run", "Death") and a CapsuleCollider; the scene
// sets `agent` (its NavAgent), `Timer` and `blood`, and holds an object with the target tag.
//
// Every class of the family (Anim1G1 ... Anim1G4, Anim2, AnimWinG1 ... AnimWinG3) is this
// template over its member table (contestant_members.hpp); each keeps its own `Instance`.

#include "contestants/contestant_members.hpp"
#include "contestants/contestant_table.hpp"
#include "platform/animation/animator.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/assets.hpp"
#include "platform/component.hpp"
#include "platform/math.hpp"
#include "platform/navigation/nav_agent.hpp"
#include "platform/physics/capsule_collider.hpp"
#include "platform/ref.hpp"
#include "platform/scene_builder.hpp"
#include "platform/ui/text.hpp"

namespace rl {

class GameObject;
class TypeRegistry;

// Farther than this from its target (units, straight line) a contestant heads for it.
inline constexpr float kContestantRunDistance = 10.0f;
// How far above the contestant its blood is spawned, units.
inline constexpr float kContestantBloodRaise = 1.0f;

template <const ContestantTable& Table>
class Contestant : public Component {
 public:
  static constexpr const char* kKindName = Table.name.data();
  static constexpr const ContestantTable& kTable = Table;
  static void register_type(TypeRegistry& registry);

  // The first contestant of this class to start while none registered is alive. Nothing in the
  // game reads it.
  static inline Ref<Contestant> Instance;

 private:
  Ref<Animator> anim;  // the animator on the own object, found at start

 public:
  Ref<NavAgent> agent;  // from the scene

 private:
  Vec3 target_position_{0.0f};  // the target's world position as last read
  Ref<GameObject> target_;      // the target object, looked up by tag once at start
  float distance = 0.0f;        // units from the target, as last measured

 public:
  Ref<CapsuleCollider> capsule;  // the capsule on the own object, found at start; unused

  Ref<Text> Timer;  // where the countdown is shown, from the scene

 private:
  float CountDown = 0.0f;  // seconds of this contestant's own countdown

 public:
  Asset<Template> blood;  // the blood effect hit() spawns, from the scene

  void start() override;
  void update() override;

  // The distance step: reads the target, sprays blood inside the blood window and, farther than
  // kContestantRunDistance from the target, runs, resumes the agent and sends it there.
  void SetAnimation();
  void Idle();
  void Run();
  // Holds the agent still for good (speed 0), then shows the dying animation.
  void Death();
  // One blood copy 1 unit above the contestant, unrotated, not parented and not kept.
  void hit();
  // hit(), but only inside the blood window (an animation event's receiver). Runners only.
  void bloodhit() requires(Table.is_runner());

  // What the steps last saw, for tests and tools.
  float countdown() const { return CountDown; }
  float target_distance() const { return distance; }
  const Vec3& target_position() const { return target_position_; }
  GameObject* target() const { return target_.get(); }

 private:
  class FrameScope;
  void apply_schedule();
  void set_bools(bool idle, bool run, bool death);
  void set_stopped(bool stopped);
  void flush() noexcept;

  // The animator bools and agent settings the steps asked for and not yet handed over. Inside
  // update() the hand-over waits for the end of the frame's steps (see FrameScope); a method
  // called by name hands over at once.
  struct Pending {
    bool idle = false, run = false, death = false;
    bool bools = false;  // the three bools above are to be set
    bool stopped = false;
    bool stop = false;  // `stopped` is to be set on the agent
    bool halt = false;  // the agent's speed is to be set to 0
  };
  Pending pending_;
  bool in_frame_ = false;
};

// Registers every contestant class under its name, with its methods callable by name.
void register_contestant_components(TypeRegistry& registry);

// The classes by the names the scenes use.
using Anim1G1 = Contestant<kAnim1G1>;
using Anim2G1 = Contestant<kAnim2G1>;
using Anim3G1 = Contestant<kAnim3G1>;
using Anim4G1 = Contestant<kAnim4G1>;
using Anim1G11 = Contestant<kAnim1G11>;
using Anim2G11 = Contestant<kAnim2G11>;
using Anim3G11 = Contestant<kAnim3G11>;
using Anim4G11 = Contestant<kAnim4G11>;
using Anim1G2 = Contestant<kAnim1G2>;
using Anim2 = Contestant<kAnim2>;
using Anim3G2 = Contestant<kAnim3G2>;
using Anim4G2 = Contestant<kAnim4G2>;
using Anim1G22 = Contestant<kAnim1G22>;
using Anim2G22 = Contestant<kAnim2G22>;
using Anim3G22 = Contestant<kAnim3G22>;
using Anim4G22 = Contestant<kAnim4G22>;
using Anim1G3 = Contestant<kAnim1G3>;
using Anim2G3 = Contestant<kAnim2G3>;
using Anim3G3 = Contestant<kAnim3G3>;
using Anim4G3 = Contestant<kAnim4G3>;
using Anim1G4 = Contestant<kAnim1G4>;
using AnimWinG1 = Contestant<kAnimWinG1>;
using AnimWinG11 = Contestant<kAnimWinG11>;
using AnimWinG2 = Contestant<kAnimWinG2>;
using AnimWinG22 = Contestant<kAnimWinG22>;
using AnimWinG3 = Contestant<kAnimWinG3>;

// Defined in contestant.cpp for these classes only.
extern template class Contestant<kAnim1G1>;
extern template class Contestant<kAnim2G1>;
extern template class Contestant<kAnim3G1>;
extern template class Contestant<kAnim4G1>;
extern template class Contestant<kAnim1G11>;
extern template class Contestant<kAnim2G11>;
extern template class Contestant<kAnim3G11>;
extern template class Contestant<kAnim4G11>;
extern template class Contestant<kAnim1G2>;
extern template class Contestant<kAnim2>;
extern template class Contestant<kAnim3G2>;
extern template class Contestant<kAnim4G2>;
extern template class Contestant<kAnim1G22>;
extern template class Contestant<kAnim2G22>;
extern template class Contestant<kAnim3G22>;
extern template class Contestant<kAnim4G22>;
extern template class Contestant<kAnim1G3>;
extern template class Contestant<kAnim2G3>;
extern template class Contestant<kAnim3G3>;
extern template class Contestant<kAnim4G3>;
extern template class Contestant<kAnim1G4>;
extern template class Contestant<kAnimWinG1>;
extern template class Contestant<kAnimWinG11>;
extern template class Contestant<kAnimWinG2>;
extern template class Contestant<kAnimWinG22>;
extern template class Contestant<kAnimWinG3>;

}  // namespace rl
