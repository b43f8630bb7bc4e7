// A component whose hook throws is isolated: for each hook (and for delayed calls and routines),
// a component throwing there leaves its neighbours before and after it, on its own object and on
// another, running that same hook in that same frame; the failure is logged once when it first
// happens and once more with its count.

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/routine.hpp"
#include "platform/type_registry.hpp"

namespace rl::testing {
namespace {

struct Tally {
  int wake = 0, enable = 0, start = 0, fixed = 0, update = 0, late = 0, call = 0, routine = 0,
      disable = 0, destroyed = 0;
  bool operator==(const Tally&) const = default;
  int of(const std::string& hook) const {
    if (hook == "wake") return wake;
    if (hook == "enable") return enable;
    if (hook == "start") return start;
    if (hook == "fixed_step") return fixed;
    if (hook == "update") return update;
    if (hook == "late_update") return late;
    if (hook == "ping") return call;
    if (hook == "routine") return routine;
    if (hook == "disable") return disable;
    return destroyed;
  }
};

// Counts every hook into `tally` (which outlives it); a Thrower throws in the one named `hook`.
class Counter : public Component {
 public:
  Tally* tally = nullptr;
  std::string hook;
  void wake() override { hit("wake", tally->wake); }
  void enable() override { hit("enable", tally->enable); }
  void start() override {
    hit("start", tally->start);
    start_routine(beat());
  }
  void fixed_step() override { hit("fixed_step", tally->fixed); }
  void update() override {
    invoke("ping", 0.0f);
    hit("update", tally->update);
  }
  void late_update() override { hit("late_update", tally->late); }
  void disable() override { hit("disable", tally->disable); }
  void destroyed() override { hit("destroyed", tally->destroyed); }
  void ping() { hit("ping", tally->call); }
  Routine beat() {
    for (;;) {
      co_await next_frame();
      hit("routine", tally->routine);
    }
  }
  virtual bool throws() const { return false; }
  static void register_type(TypeRegistry& r) {
    r.add<Counter>("Counter").method<&Counter::ping>("ping");
  }

 private:
  void hit(const char* name, int& n) {
    ++n;
    if (throws() && hook == name) throw std::runtime_error(std::string("boom in ") + name);
  }
};

class Thrower : public Counter {
 public:
  bool throws() const override { return true; }
  static void register_type(TypeRegistry& r) {
    r.add<Thrower>("Thrower").method<&Thrower::ping>("ping");
  }
};

TEST(HookIsolation, AThrowingHookLeavesTheOthersOfThatFrameRunning) {
  constexpr int kFrames = 10;
  const struct {
    const char* hook;
    bool repeats;  // runs in every frame
  } cases[] = {{"wake", false},    {"enable", false},     {"start", false}, {"fixed_step", true},
               {"update", true},   {"late_update", true}, {"ping", true},   {"routine", false},
               {"disable", false}, {"destroyed", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook);
    LogCapture log;
    Tally before, thrower, after, other;
    {
      Engine engine;
      engine.log().add_sink(log.sink());
      Counter::register_type(engine.registry());
      Thrower::register_type(engine.registry());
      // Inactive while the components are put on, so each has its tally before it wakes.
      GameObject& a = engine.create_object("a");
      GameObject& b = engine.create_object("b");
      a.set_active(false);
      b.set_active(false);
      engine.add_component<Counter>(a).tally = &before;
      auto& t = engine.add_component<Thrower>(a);
      t.tally = &thrower;
      t.hook = c.hook;
      engine.add_component<Counter>(a).tally = &after;
      engine.add_component<Counter>(b).tally = &other;
      a.set_active(true);
      b.set_active(true);
      // A fixed step in each frame; the update's call runs after the updates of the same frame.
      for (int i = 0; i < kFrames; ++i) engine.frame(0.02f);
      a.set_active(false);
      b.set_active(false);
      engine.destroy(a);
      engine.destroy(b);
      engine.frame(0.02f);
      engine.flush_failure_counts();
    }
    // The thrower's hook ran as often as everyone else's, except a routine: its exception ends it.
    const int times = before.of(c.hook);
    EXPECT_GE(times, c.repeats ? kFrames : 1);
    EXPECT_EQ(thrower.of(c.hook), std::string(c.hook) == "routine" ? 1 : times);
    EXPECT_TRUE(before == after) << "a neighbour after the thrower missed a hook";
    EXPECT_TRUE(before == other) << "a component of another object missed a hook";
    const std::string report =
        std::string("Thrower on \"a\" failed in ") + c.hook + ": boom in " + c.hook;
    const int n = thrower.of(c.hook);
    int first = 0, counted = 0;
    for (const auto& line : log.lines) {
      first += line.message == report;
      counted += line.message == report + " (repeated " + std::to_string(n) + " times)";
    }
    EXPECT_EQ(first, 1) << "the failure is not logged once";
    EXPECT_EQ(counted, n > 1 ? 1 : 0) << "the repeat count is not logged";
    EXPECT_EQ(log.lines.size(), n > 1 ? 2u : 1u);
  }
}

}  // namespace
}  // namespace rl::testing
