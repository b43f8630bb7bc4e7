#include "contestants/contestant.hpp"

#include <glm/geometric.hpp>

#include "platform/animation/animator.hpp"
#include "platform/animation/animator_runtime.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/navigation/nav_agent.hpp"
#include "platform/type_registry.hpp"
#include "platform/ui/text.hpp"

namespace rl {

namespace {
constexpr int kIdleId = animator_id("Idle");
constexpr int kRunId = animator_id("Run");
constexpr int kDeathId = animator_id("Death");
}  // namespace

void Contestant::register_kind(TypeRegistry& r, const ContestantTable& table) {
  auto b = r.add<Contestant>(table.name);
  b.data(table)
      .field("agent", &Contestant::agent)
      .field("Timer", &Contestant::Timer)
      .field("blood", &Contestant::blood)
      .method<&Contestant::SetAnimation>("SetAnimation")
      .method<&Contestant::Idle>("Idle")
      .method<&Contestant::Run>("Run")
      .method<&Contestant::Death>("Death")
      .method<&Contestant::hit>("hit")
      .update_pass(&Contestant::update_pass);
  if (table.is_runner()) b.method<&Contestant::bloodhit>("bloodhit");
}

Ref<Contestant> Contestant::Instance(Engine& engine, const TypeInfo& kind) {
  return engine.instance<Contestant>(kind);
}

const ContestantTable& Contestant::table() const {
  return type().data<ContestantTable>();
}

void Contestant::start() {
  table_ = &table();
  engine().claim_instance(*this);
  anim = object().get_component<Animator>();
  target_ = engine().find_with_tag(table_->target_tag);
  CountDown = table_->countdown_start;
  blood_window_ = table_->blood_window();
}

// Within one frame the steps set the bools and the stopped flag several times over: the distance
// step runs and resumes, then every schedule entry at or above the countdown sets its state in
// turn. Only the last of each counts: the animator and the crowd read them after the frame's
// updates. So the steps' requests are gathered and handed over once, when the steps end (also
// when one of them fails on an empty reference, so the frame leaves what the steps before it
// asked for). The trace then shows each change once instead of every flip inside the frame, and
// a frame costs a handful of calls instead of four per schedule entry.
class Contestant::FrameScope {
 public:
  explicit FrameScope(Contestant& c) : c_(c) { c_.in_frame_ = true; }
  ~FrameScope() {
    c_.in_frame_ = false;
    c_.anim_checked_ = c_.agent_checked_ = false;
    c_.flush();
  }
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

 private:
  Contestant& c_;
};

void Contestant::update() {
  step(engine().delta_time());
}

void Contestant::update_pass(Component* const* it, Component* const* last) {
  if (it == last) return;
  const float dt = (*it)->engine().delta_time();  // one frame's, the same for the whole run
  for (; it != last; ++it) {
    Component* c = *it;
    if (!c->runs_hooks()) continue;
    try {
      static_cast<Contestant*>(c)->step(dt);
    } catch (...) {
      report_hook_failure(*c, 1);
    }
  }
}

void Contestant::step(float dt) {
  FrameScope frame(*this);
  // Every step reads the countdown as this frame found it; it falls only at the end.
  SetAnimation();
  show_countdown(*Timer, CountDown);
  apply_schedule();
  lower_countdown(CountDown, dt);
}

void Contestant::SetAnimation() {
  target_position_ = target_->position();
  distance = glm::distance(target_position_, object().position());
  if (blood_window_ && blood_window_->holds(CountDown)) hit();
  if (distance > kContestantRunDistance) {
    Run();
    set_stopped(false);
    agent->set_destination(target_position_);
  }
}

void Contestant::apply_schedule() {
  // Each entry is tested on its own and every one at or above the countdown applies, in order;
  // the thresholds fall, so the frame ends in the state of the last of them.
  for (const ScheduleEntry& e : *table_) {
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

void Contestant::Idle() {
  set_bools(true, false, false);
}

void Contestant::Run() {
  set_bools(false, true, false);
}

void Contestant::Death() {
  if (in_frame_) {
    if (!agent_checked_) agent.checked();
    agent_checked_ = true;
    pending_.halt = true;
  } else {
    agent->set_speed(0.0f);
  }
  set_bools(false, false, true);
}

void Contestant::hit() {
  engine().spawn(*blood, object().position() + Vec3(0.0f, kContestantBloodRaise, 0.0f),
                 identity_rotation());
}

void Contestant::bloodhit() {
  if (table().blood_window()->holds(CountDown)) hit();
}

void Contestant::set_bools(bool idle, bool run, bool death) {
  // An empty animator fails the step here, as setting the bools would.
  if (!anim_checked_) anim.checked();
  anim_checked_ = in_frame_;
  pending_.idle = idle;
  pending_.run = run;
  pending_.death = death;
  pending_.bools = true;
  if (!in_frame_) flush();
}

void Contestant::set_stopped(bool stopped) {
  if (!agent_checked_) agent.checked();
  agent_checked_ = in_frame_;
  pending_.stopped = stopped;
  pending_.stop = true;
  if (!in_frame_) flush();
}

void Contestant::flush() noexcept {
  const Pending p = pending_;
  pending_ = {};
  if (NavAgent* a = agent.get()) {
    if (p.halt) a->set_speed(0.0f);
    if (p.stop) a->set_stopped(p.stopped);
  }
  if (Animator* a = anim.get(); a && p.bools) {
    if (AnimatorRuntime* rt = a->runtime()) {
      if (rt != hinted_) {
        hinted_ = rt;
        bool_at_[0] = rt->bool_index(kIdleId);
        bool_at_[1] = rt->bool_index(kRunId);
        bool_at_[2] = rt->bool_index(kDeathId);
      }
      rt->set_bool_at(bool_at_[0], kIdleId, p.idle);
      rt->set_bool_at(bool_at_[1], kRunId, p.run);
      rt->set_bool_at(bool_at_[2], kDeathId, p.death);
    }
  }
}

void register_contestant_components(TypeRegistry& r, const LevelCatalogue& catalogue) {
  for (const ContestantTable& t : catalogue.contestants()) Contestant::register_kind(r, t);
}

}  // namespace rl
