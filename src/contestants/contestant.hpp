#pragma once
// A computer-controlled contestant of a level: it runs toward its tagged target object, stands
// while the watcher robot looks and, if it is a runner, falls at its scheduled moment spraying
// blood. Driven by its own countdown alone, in update() every frame; nothing else calls it.
// Needs on its object an Animator (bools "Idle", "Run", "Death"); the scene
// sets `agent` (its NavAgent), `Timer` and `blood`, and holds an object with the target tag.
//
// Every class of the family (Anim1G1 ... Anim1G4, Anim2, AnimWinG1 ... AnimWinG3) is this
// template over the index of its member table (contestant_members.hpp), registered under the
// table's name; each keeps its own `Instance`. A class is named in code only through its table:
// Contestant<contestant_index("Anim1G1")>.

#include <cstddef>
#include <string>

#include "contestants/contestant_members.hpp"
#include "contestants/contestant_table.hpp"
#include "platform/animation/animator.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/assets.hpp"
#include "platform/component.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/math.hpp"
#include "platform/navigation/nav_agent.hpp"
#include "platform/ref.hpp"
#include "platform/scene_builder.hpp"
#include "platform/type_registry.hpp"
#include "platform/ui/text.hpp"

namespace rl {

// Farther than this from its target (units, straight line) a contestant heads for it.
inline constexpr float kContestantRunDistance = 10.0f;
// How far above the contestant its blood is spawned, units.
inline constexpr float kContestantBloodRaise = 1.0f;

template <std::size_t Row>
class Contestant : public Component {
 public:
  static constexpr const ContestantTable& Table = kContestantRows[Row];
  static constexpr const ContestantTable& kTable = Table;
  static constexpr const char* kKindName = Table.name.data();
  static void register_type(TypeRegistry& registry);

  // The first contestant of this class to start while none registered is alive (each engine
  // keeps its own). Nothing in the game reads it.
  static Ref<Contestant> Instance(Engine& engine) { return engine.instance<Contestant>(); }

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
  void bloodhit() requires(kContestantRows[Row].is_runner());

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

namespace contestant_detail {
inline constexpr int kIdleId = animator_id("Idle");
inline constexpr int kRunId = animator_id("Run");
inline constexpr int kDeathId = animator_id("Death");
}  // namespace contestant_detail

template <std::size_t Row>
void Contestant<Row>::register_type(TypeRegistry& r) {
  auto b = r.add<Contestant>(std::string(Table.name));
  b.field("agent", &Contestant::agent)
      .field("Timer", &Contestant::Timer)
      .field("blood", &Contestant::blood)
      .template method<&Contestant::SetAnimation>("SetAnimation")
      .template method<&Contestant::Idle>("Idle")
      .template method<&Contestant::Run>("Run")
      .template method<&Contestant::Death>("Death")
      .template method<&Contestant::hit>("hit");
  if constexpr (Table.is_runner()) b.template method<&Contestant::bloodhit>("bloodhit");
}

template <std::size_t Row>
void Contestant<Row>::start() {
  engine().claim_instance(*this);
  anim = object().template get_component<Animator>();
  target_ = engine().find_with_tag(Table.target_tag);
  CountDown = Table.countdown_start;
}

// Within one frame the steps set the bools and the stopped flag several times over: the distance
// step runs and resumes, then every schedule entry at or above the countdown sets its state in
// turn. Only the last of each counts: the animator and the crowd read them after the frame's
// updates. So the steps' requests are gathered and handed over once, when the steps end (also
// when one of them fails on an empty reference, so the frame leaves what the steps before it
// asked for). The trace then shows each change once instead of every flip inside the frame, and
// a frame costs a handful of calls instead of four per schedule entry.
template <std::size_t Row>
class Contestant<Row>::FrameScope {
 public:
  explicit FrameScope(Contestant& c) : c_(c) { c_.in_frame_ = true; }
  ~FrameScope() {
    c_.in_frame_ = false;
    c_.flush();
  }
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

 private:
  Contestant& c_;
};

template <std::size_t Row>
void Contestant<Row>::update() {
  FrameScope frame(*this);
  // Every step reads the countdown as this frame found it; it falls only at the end.
  SetAnimation();
  show_countdown(*Timer, CountDown);
  apply_schedule();
  lower_countdown(CountDown, engine().delta_time());
}

template <std::size_t Row>
void Contestant<Row>::SetAnimation() {
  target_position_ = target_->position();
  distance = glm::distance(target_position_, object().position());
  if constexpr (Table.is_runner()) {
    if (Table.blood_window()->holds(CountDown)) hit();
  }
  if (distance > kContestantRunDistance) {
    Run();
    set_stopped(false);
    agent->set_destination(target_position_);
  }
}

template <std::size_t Row>
void Contestant<Row>::apply_schedule() {
  // Each entry is tested on its own and every one at or above the countdown applies, in order;
  // the thresholds fall, so the frame ends in the state of the last of them.
  for (const ScheduleEntry& e : Table) {
    if (!(CountDown <= e.threshold)) continue;
    switch (e.action) {
      case ContestantAction::Idle:
        Idle();
        set_stopped(true);
        break;
      case ContestantAction::Run:
        Run();
        set_stopped(false);
        break;
      case ContestantAction::Death:
        Death();
        break;
    }
  }
}

template <std::size_t Row>
void Contestant<Row>::Idle() {
  set_bools(true, false, false);
}

template <std::size_t Row>
void Contestant<Row>::Run() {
  set_bools(false, true, false);
}

template <std::size_t Row>
void Contestant<Row>::Death() {
  if (in_frame_) {
    agent.checked();
    pending_.halt = true;
  } else {
    agent->set_speed(0.0f);
  }
  set_bools(false, false, true);
}

template <std::size_t Row>
void Contestant<Row>::hit() {
  engine().spawn(*blood, object().position() + Vec3(0.0f, kContestantBloodRaise, 0.0f),
                 identity_rotation());
}

template <std::size_t Row>
void Contestant<Row>::bloodhit() requires(kContestantRows[Row].is_runner()) {
  if (Table.blood_window()->holds(CountDown)) hit();
}

template <std::size_t Row>
void Contestant<Row>::set_bools(bool idle, bool run, bool death) {
  anim.checked();  // an empty animator fails the step here, as setting the bools would
  pending_.idle = idle;
  pending_.run = run;
  pending_.death = death;
  pending_.bools = true;
  if (!in_frame_) flush();
}

template <std::size_t Row>
void Contestant<Row>::set_stopped(bool stopped) {
  agent.checked();
  pending_.stopped = stopped;
  pending_.stop = true;
  if (!in_frame_) flush();
}

template <std::size_t Row>
void Contestant<Row>::flush() noexcept {
  const Pending p = pending_;
  pending_ = {};
  if (NavAgent* a = agent.get()) {
    if (p.halt) a->set_speed(0.0f);
    if (p.stop) a->set_stopped(p.stopped);
  }
  if (Animator* a = anim.get(); a && p.bools) {
    a->set_bool(contestant_detail::kIdleId, p.idle);
    a->set_bool(contestant_detail::kRunId, p.run);
    a->set_bool(contestant_detail::kDeathId, p.death);
  }
}

}  // namespace rl
