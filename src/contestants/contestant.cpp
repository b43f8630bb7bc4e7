#include "contestants/contestant.hpp"

#include "levels/countdown.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

namespace {

constexpr int kIdleId = animator_id("Idle");
constexpr int kRunId = animator_id("Run");
constexpr int kDeathId = animator_id("Death");

}  // namespace

template <const ContestantTable& Table>
void Contestant<Table>::register_type(TypeRegistry& r) {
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

template <const ContestantTable& Table>
void Contestant<Table>::start() {
  if (!Instance) Instance = this;
  anim = object().template get_component<Animator>();
  target_ = engine().find_with_tag(Table.target_tag);
  capsule = object().template get_component<CapsuleCollider>();
  CountDown = Table.countdown_start;
}

// Within one frame the steps set the bools and the stopped flag several times over: the distance
// step runs and resumes, then every schedule entry at or above the countdown sets its state in
// turn. Only the last of each counts: the animator and the crowd read them after the frame's
// updates. So the steps' requests are gathered and handed over once, when the steps end (also
// when one of them fails on an empty reference, so the frame leaves what the steps before it
// asked for). The trace then shows each change once instead of every flip inside the frame, and
// a frame costs a handful of calls instead of four per schedule entry.
template <const ContestantTable& Table>
class Contestant<Table>::FrameScope {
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

template <const ContestantTable& Table>
void Contestant<Table>::update() {
  FrameScope frame(*this);
  // Every step reads the countdown as this frame found it; it falls only at the end.
  SetAnimation();
  show_countdown(*Timer, CountDown);
  apply_schedule();
  lower_countdown(CountDown, engine().delta_time());
}

template <const ContestantTable& Table>
void Contestant<Table>::SetAnimation() {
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

template <const ContestantTable& Table>
void Contestant<Table>::apply_schedule() {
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

template <const ContestantTable& Table>
void Contestant<Table>::Idle() {
  set_bools(true, false, false);
}

template <const ContestantTable& Table>
void Contestant<Table>::Run() {
  set_bools(false, true, false);
}

template <const ContestantTable& Table>
void Contestant<Table>::Death() {
  if (in_frame_) {
    agent.checked();
    pending_.halt = true;
  } else {
    agent->set_speed(0.0f);
  }
  set_bools(false, false, true);
}

template <const ContestantTable& Table>
void Contestant<Table>::hit() {
  engine().spawn(*blood, object().position() + Vec3(0.0f, kContestantBloodRaise, 0.0f),
                 identity_rotation());
}

template <const ContestantTable& Table>
void Contestant<Table>::bloodhit() requires(Table.is_runner()) {
  if (Table.blood_window()->holds(CountDown)) hit();
}

template <const ContestantTable& Table>
void Contestant<Table>::set_bools(bool idle, bool run, bool death) {
  anim.checked();  // an empty animator fails the step here, as setting the bools would
  pending_.idle = idle;
  pending_.run = run;
  pending_.death = death;
  pending_.bools = true;
  if (!in_frame_) flush();
}

template <const ContestantTable& Table>
void Contestant<Table>::set_stopped(bool stopped) {
  agent.checked();
  pending_.stopped = stopped;
  pending_.stop = true;
  if (!in_frame_) flush();
}

template <const ContestantTable& Table>
void Contestant<Table>::flush() noexcept {
  const Pending p = pending_;
  pending_ = {};
  if (NavAgent* a = agent.get()) {
    if (p.halt) a->set_speed(0.0f);
    if (p.stop) a->set_stopped(p.stopped);
  }
  if (Animator* a = anim.get(); a && p.bools) {
    a->set_bool(kIdleId, p.idle);
    a->set_bool(kRunId, p.run);
    a->set_bool(kDeathId, p.death);
  }
}

template class Contestant<kAnim1G1>;
template class Contestant<kAnim2G1>;
template class Contestant<kAnim3G1>;
template class Contestant<kAnim4G1>;
template class Contestant<kAnim1G11>;
template class Contestant<kAnim2G11>;
template class Contestant<kAnim3G11>;
template class Contestant<kAnim4G11>;
template class Contestant<kAnim1G2>;
template class Contestant<kAnim2>;
template class Contestant<kAnim3G2>;
template class Contestant<kAnim4G2>;
template class Contestant<kAnim1G22>;
template class Contestant<kAnim2G22>;
template class Contestant<kAnim3G22>;
template class Contestant<kAnim4G22>;
template class Contestant<kAnim1G3>;
template class Contestant<kAnim2G3>;
template class Contestant<kAnim3G3>;
template class Contestant<kAnim4G3>;
template class Contestant<kAnim1G4>;
template class Contestant<kAnimWinG1>;
template class Contestant<kAnimWinG11>;
template class Contestant<kAnimWinG2>;
template class Contestant<kAnimWinG22>;
template class Contestant<kAnimWinG3>;

void register_contestant_components(TypeRegistry& r) {
  Anim1G1::register_type(r);
  Anim2G1::register_type(r);
  Anim3G1::register_type(r);
  Anim4G1::register_type(r);
  Anim1G11::register_type(r);
  Anim2G11::register_type(r);
  Anim3G11::register_type(r);
  Anim4G11::register_type(r);
  Anim1G2::register_type(r);
  Anim2::register_type(r);
  Anim3G2::register_type(r);
  Anim4G2::register_type(r);
  Anim1G22::register_type(r);
  Anim2G22::register_type(r);
  Anim3G22::register_type(r);
  Anim4G22::register_type(r);
  Anim1G3::register_type(r);
  Anim2G3::register_type(r);
  Anim3G3::register_type(r);
  Anim4G3::register_type(r);
  Anim1G4::register_type(r);
  AnimWinG1::register_type(r);
  AnimWinG11::register_type(r);
  AnimWinG2::register_type(r);
  AnimWinG22::register_type(r);
  AnimWinG3::register_type(r);
}

}  // namespace rl
