#pragma once
// A computer-controlled contestant of a level: it runs toward its tagged target object, stands
// while the watcher robot looks and, if it is a runner, falls at its scheduled moment spraying
// blood. Driven by its own countdown alone, every frame; nothing else calls it. The frame's work
// of the whole crowd is one pass (update_pass) over each run of contestants in the update list,
// which the classes of the family share, so a crowd costs a loop rather than a call per object.
// Needs on its object an Animator (bools "Idle", "Run", "Death"); the scene
// sets `agent` (its NavAgent), `Timer` and `blood`, and holds an object with the target tag.
//
// Every class of the family (Anim1G1 ... Anim1G4, Anim2, AnimWinG1 ... AnimWinG3) is this class
// registered under a contestant row's name (a level file's "contestants", level_catalogue.hpp)
// with the row as its data; each keeps its own `Instance`.

#include <optional>

#include "levels/countdown.hpp"
#include "levels/level_catalogue.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/assets.hpp"
#include "platform/component.hpp"
#include "platform/math.hpp"
#include "platform/navigation/nav_agent.hpp"
#include "platform/ref.hpp"
#include "platform/scene_builder.hpp"
#include "platform/ui/text.hpp"

namespace rl {

class Animator;
class Engine;
class GameObject;
class TypeRegistry;

// Farther than this from its target (units, straight line) a contestant heads for it.
inline constexpr float kContestantRunDistance = 10.0f;
// How far above the contestant its blood is spawned, units.
inline constexpr float kContestantBloodRaise = 1.0f;

class Contestant : public Component {
 public:
  static constexpr const char* kKindName = "Contestant";
  // Registers the class of `table` under its name.
  static void register_kind(TypeRegistry& registry, const ContestantTable& table);

  // The first contestant of a class to start while none registered is alive (each engine keeps
  // its own). Nothing in the game reads it.
  static Ref<Contestant> Instance(Engine& engine, const TypeInfo& kind);

 private:
  Ref<Animator> anim;  // the animator on the own object, found at start

 public:
  Ref<NavAgent> agent;  // from the scene

 private:
  Vec3 target_position_{0.0f};  // the target's world position as last read
  Ref<GameObject> target_;      // the target object, looked up by tag once at start
  float distance = 0.0f;        // units from the target, as last measured

 public:
  Ref<Text> Timer;  // where the countdown is shown, from the scene

 private:
  float CountDown = 0.0f;  // seconds of this contestant's own countdown

 public:
  Asset<Template> blood;  // the blood effect hit() spawns, from the scene

  void start() override;
  // One contestant's frame, as update_pass does it for each of a run.
  void update() override;
  // The frame of a run of contestants (any classes of the family), in list order.
  static void update_pass(Component* const* first, Component* const* last);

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
  void bloodhit();

  // What the steps last saw, for tests and tools.
  float countdown() const { return CountDown; }
  float target_distance() const { return distance; }
  const Vec3& target_position() const { return target_position_; }
  GameObject* target() const { return target_.get(); }
  // The class's row.
  const ContestantTable& table() const;

 private:
  class FrameScope;
  void step(float dt);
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
  // Inside a frame's steps, the animator and agent are checked once each: nothing the steps do
  // can take them away before the frame's end.
  bool anim_checked_ = false, agent_checked_ = false;
  const ContestantTable* table_ = nullptr;  // table(), taken at start
  std::optional<Window> blood_window_;      // the row's, taken at start
  // Where the animator's Idle, Run and Death bools sit, found on the first hand-over to
  // `hinted_` (the animator's state machine; found again if it is replaced).
  const void* hinted_ = nullptr;
  int bool_at_[3] = {-1, -1, -1};
};

// Registers every contestant class of the catalogue under its name, with its methods callable by
// name (after register_levels_components, which refuses the catalogue's names that are taken).
void register_contestant_components(TypeRegistry& registry, const LevelCatalogue& catalogue);

}  // namespace rl
