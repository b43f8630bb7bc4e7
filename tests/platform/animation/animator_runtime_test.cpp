/*
 * Drives an AnimatorRuntime on its own, with no engine, over the controllers that test::machine
 * builds from the shared JSON. The state-machine cases are tables: run() plays each Timeline
 * against one runtime, applying a Step's input, updating, then comparing states and normalised
 * times. The remaining tests set parameters first, since transitions are decided inside update(),
 * and then read back curves, root motion, events, warnings and change reports, partly through
 * hooks that record into local variables.
 */
#include "platform/animation/animator_runtime.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "animator_fixture.hpp"

namespace rl {
namespace {

using Act = std::function<void(AnimatorRuntime&)>;

// One update of a timeline: what the game does first, the step, and what the animator shows.
struct Step {
  Act act;
  float dt;
  const char* current;
  const char* next;    // "" when no transition should run
  float current_time;  // normalised
  float next_time = 0.0f;
  Act check = nullptr;
};

// One scenario for run(); start names the state in which the controller begins.
struct Timeline {
  const char* what;
  std::vector<Step> steps;
  const char* start = "Idle";
};

// Plays the steps in order on one runtime, so expected times build up from row to row. The act
// comes before update() and the check after the comparisons, so a check sees the result of its own
// step, and the nested traces name the timeline and step index when an expectation fails.
void run(const Timeline& tl) {
  SCOPED_TRACE(tl.what);
  AnimatorRuntime a(test::machine(tl.start));
  for (std::size_t i = 0; i < tl.steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const Step& s = tl.steps[i];
    if (s.act) s.act(a);
    a.update(s.dt);
    EXPECT_EQ(a.current_state_name(), s.current);
    EXPECT_EQ(a.next_state_name(), s.next);
    EXPECT_EQ(a.in_transition(), std::string(s.next) != "");
    EXPECT_FLOAT_EQ(a.current_state().normalized_time, s.current_time);
    EXPECT_FLOAT_EQ(a.next_state().normalized_time, s.next_time);
    if (s.check) s.check(a);
  }
}

Act speed(float v) {
  return [v](AnimatorRuntime& a) { a.set_float("Speed", v); };
}
Act set_bool(const char* name, bool v) {
  return [=](AnimatorRuntime& a) { a.set_bool(name, v); };
}
Act trigger(const char* name) {
  return [=](AnimatorRuntime& a) { a.set_trigger(name); };
}
// For use as a check: get_bool reads a trigger too, and is true while the trigger is set and no
// transition has consumed it.
Act expect_trigger(bool set) {
  return [set](AnimatorRuntime& a) { EXPECT_EQ(a.get_bool("Jump"), set) << "trigger Jump"; };
}

TEST(AnimatorRuntime, StateMachineTimelines) {
  // Time advances first and transitions are tested afterwards. In the first timeline Idle reaches
  // 0.125 and only then does the fade start, with Walk at 0; one step later Walk, whose clip lasts
  // 0.5 s, is at 0.125 / 0.5 = 0.25, and after 0.25 s of fade it becomes current at 0.5. An update
  // of 0 s still tests transitions, so a row can start one without moving a clock.
  const Timeline timelines[] = {
      {"a float condition starts a fade; the next state takes over when its duration is over",
       {
           {speed(1), 0.125f, "Idle", "Walk", 0.125f, 0.0f},
           {nullptr, 0.125f, "Idle", "Walk", 0.25f, 0.25f},
           {nullptr, 0.125f, "Walk", "", 0.5f},
           {speed(0), 0.0f, "Walk", "Idle", 0.5f, 0.0f},
       }},
      {"a trigger fires a zero-length transition at once and is consumed by it",
       {
           {trigger("Jump"), 0.125f, "Jump", "", 0.0f, 0.0f, expect_trigger(false)},
           // No transition out of Jump tests the trigger: set again, it stays set.
           {trigger("Jump"), 0.125f, "Jump", "", 0.25f, 0.0f, expect_trigger(true)},
       }},
      {"a pending trigger waits until a state with a transition on it is current",
       {
           {[](AnimatorRuntime& a) {
              // Both transitions out of Idle are now satisfied. The one to Walk stands first in
              // the controller and wins, so the trigger is left unconsumed.
              a.set_float("Speed", 1);
              a.set_trigger("Jump");
            },
            0.125f, "Idle", "Walk", 0.125f, 0.0f, expect_trigger(true)},
           {nullptr, 0.125f, "Idle", "Walk", 0.25f, 0.25f, expect_trigger(true)},
           // The fade ends and, in the same update, Walk's jump transition fires.
           {nullptr, 0.125f, "Jump", "", 0.0f, 0.0f, expect_trigger(false)},
       }},
      {"an exit time holds a transition until the clip's end; conditions must hold then too",
       {
           {trigger("Jump"), 0.0f, "Jump", "", 0.0f},
           {set_bool("Grounded", false), 0.25f, "Jump", "", 0.5f},
           {nullptr, 0.25f, "Jump", "", 1.0f},
           // A clip that does not loop holds its end while normalised time counts on.
           {nullptr, 0.25f, "Jump", "", 1.5f},
           {set_bool("Grounded", true), 0.0f, "Jump", "Land", 1.5f, 0.0f},
           // The fade into Land ends with Land at 0.5, its exit time: it leaves at once.
           {nullptr, 0.125f, "Land", "Idle", 0.5f, 0.0f},
       }},
      {"the exit time fires in the update that reaches it",
       {
           {trigger("Jump"), 0.0f, "Jump", "", 0.0f},
           {nullptr, 0.375f, "Jump", "", 0.75f},
           {nullptr, 0.125f, "Jump", "Land", 1.0f, 0.0f},
       }},
      {"an any-state transition waits for a running fade and never restarts its own target",
       {
           {speed(1), 0.125f, "Idle", "Walk", 0.125f, 0.0f},
           {set_bool("Death", true), 0.125f, "Idle", "Walk", 0.25f, 0.25f},
           {nullptr, 0.125f, "Walk", "Dead", 0.5f, 0.0f},
           {nullptr, 0.25f, "Dead", "", 0.125f},
           {nullptr, 1.0f, "Dead", "", 0.625f},
           {nullptr, 2.0f, "Dead", "", 1.625f},
       }},
      {"int equals and not-equals",
       {
           {[](AnimatorRuntime& a) { a.set_int("Mode", 2); }, 0.0f, "Turn", "", 0.0f},
           {[](AnimatorRuntime& a) { a.set_int("Mode", 2); }, 0.5f, "Turn", "", 0.5f},
           {[](AnimatorRuntime& a) { a.set_int("Mode", 3); }, 0.0f, "Idle", "", 0.0f},
       }},
      {"a looping clip counts its cycles in normalised time",
       {
           {nullptr, 2.5f, "Idle", "", 2.5f},
           {nullptr, 0.75f, "Idle", "", 3.25f},
       }},
  };
  for (const Timeline& tl : timelines) run(tl);
}

TEST(AnimatorRuntime, StateRecordsCarryNameAndTagIdsAndTheNextRecordIsEmptyOutsideFades) {
  AnimatorRuntime a(test::machine("Walk"));
  // Walk returns to Idle while Speed is below 0.5, and Speed starts at 0, so without this the
  // first update would begin a fade and next_state() would not be empty.
  a.set_float("Speed", 1);
  a.update(0.125f);
  AnimatorStateInfo cur = a.current_state();
  EXPECT_TRUE(cur.is_name(animator_id("Walk")));
  EXPECT_TRUE(cur.is_tag(animator_id("Moving")));
  EXPECT_FLOAT_EQ(cur.length, 0.5f);
  EXPECT_TRUE(cur.loop);
  const AnimatorStateInfo none = a.next_state();
  EXPECT_EQ(none.short_name_id, 0);
  EXPECT_EQ(none.tag_id, 0);
  EXPECT_EQ(none.normalized_time, 0.0f);
  EXPECT_EQ(none.length, 0.0f);

  a.set_bool("Death", true);
  a.update(0.125f);
  ASSERT_TRUE(a.in_transition());
  const AnimatorStateInfo next = a.next_state();
  EXPECT_EQ(next.short_name_id, animator_id("Dead"));
  EXPECT_EQ(next.tag_id, animator_id("BlockInput"));
  EXPECT_FALSE(next.loop);
  EXPECT_EQ(a.current_state().short_name_id, animator_id("Walk"));
  a.update(0.125f);
  EXPECT_FLOAT_EQ(a.transition_progress(), 0.5f);

  // An untagged state has tag id 0.
  AnimatorRuntime idle(test::machine());
  EXPECT_EQ(idle.current_state().tag_id, 0);
}

TEST(AnimatorRuntime, CurvesWriteTheirParameterAndFadeWithTheTransition) {
  AnimatorRuntime a(test::machine("Walk"));
  a.set_float("Speed", 1);
  // Steps are increments, and the curve is linear between its keys (0, 0), (0.25, 1) and (0.5, 0):
  // at 0.0625 s it gives 0.0625 / 0.25 = 0.25, and at 0.375 s, half-way down, 0.5.
  struct Case {
    float dt, footfall;
  } cases[] = {
      {0.0f, 0.0f},   {0.0625f, 0.25f}, {0.0625f, 0.5f},
      {0.125f, 1.0f}, {0.125f, 0.5f},   {0.25f, 0.5f},  // 0.625 s: the loop wrapped to 0.125
  };
  for (const Case& k : cases) {
    a.update(k.dt);
    EXPECT_FLOAT_EQ(a.get_float("FootFall"), k.footfall) << a.current_state().normalized_time;
  }
  // At 0.75 s (1.0 on the curve's peak of the second cycle) start fading to Idle, which has no
  // FootFall curve and so pulls it toward the parameter's default, 0.
  a.update(0.125f);
  EXPECT_FLOAT_EQ(a.get_float("FootFall"), 1.0f);
  a.set_float("Speed", 0);
  // A zero-length update starts the fade without using up any of it, so the next 0.125 s is
  // exactly half of its 0.25 s.
  a.update(0.0f);
  ASSERT_TRUE(a.in_transition());
  a.update(0.125f);  // half-way: walk at 0.875 s (0.5 on the curve), weight 0.5 -> 0.25
  EXPECT_FLOAT_EQ(a.get_float("FootFall"), 0.25f);
  a.update(0.125f);
  EXPECT_FALSE(a.in_transition());
  EXPECT_FLOAT_EQ(a.get_float("FootFall"), 0.0f);
}

// Gives Step:1 for an event with an argument and just Peak for one without, so the expectations
// can tell a missing argument from 0.
std::string event_text(const AnimationEvent& e) {
  return e.method + (e.has_argument ? ":" + std::to_string(e.argument) : "");
}

TEST(AnimatorRuntime, EventsFireOnceWhenTheirTimeIsCrossedIncludingLoopWraps) {
  struct Case {
    float dt;
    std::vector<std::string> fired;
  };
  // An update fires the events after the old time up to and including the new one; entry also
  // takes those at 0. Walk going from 0.5 s to 1.5 s meets 0.75, 1.0, 1.25 and 1.5, hence four
  // events in time order, although the controller lists the one at 0.25 before the one at 0.
  struct Track {
    const char* state;
    std::vector<Case> cases;
  } tracks[] = {
      {"Walk",
       {
           {0.25f, {"Step:0", "Step:1"}},  // entry takes the event at 0, and the one at the end
           {0.25f, {"Step:0"}},            // 0.5 is the next cycle's 0
           {0.0f, {}},
           {1.0f, {"Step:1", "Step:0", "Step:1", "Step:0"}},  // two whole cycles
           {0.125f, {}},
       }},
      {"Jump",
       {
           {0.25f, {}},
           {0.25f, {"Peak", "Top"}},  // an event at the very end of a clip that does not loop
           {1.0f, {}},
       }},
  };
  for (const Track& tr : tracks) {
    SCOPED_TRACE(tr.state);
    AnimatorRuntime a(test::machine(tr.state));
    a.set_float("Speed", 1);
    // Grounded defaults to true, which would let Jump fade to Land once its exit time of 1 is
    // reached, and the last update would then end in another state.
    a.set_bool("Grounded", false);
    std::vector<std::string> fired;
    a.hooks().event = [&](const AnimationEvent& e) {
      // Events run after the update is complete: the state is already the updated one.
      EXPECT_EQ(a.current_state_name(), tr.state);
      fired.push_back(event_text(e));
    };
    for (std::size_t i = 0; i < tr.cases.size(); ++i) {
      fired.clear();
      a.update(tr.cases[i].dt);
      EXPECT_EQ(fired, tr.cases[i].fired) << "update " << i;
    }
  }
}

TEST(AnimatorRuntime, RootMotionFollowsTheClipScaledByItsParameterInWorldSpace) {
  const Quat quarter_right = glm::angleAxis(glm::radians(90.0f), kUp);
  struct Case {
    const char* what;
    const char* state;
    Act setup;
    float dt;
    Quat rotation;
    Vec3 position;
    float turn_degrees;
  } cases[] = {
      {"walk at Speed 8", "Walk", speed(8), 0.5f, Quat(1, 0, 0, 0), {0, 0, 4}, 0},
      {"walk turned to face +x", "Walk", speed(8), 0.5f, quarter_right, {4, 0, 0}, 0},
      {"turning clip: the step follows the mid-update heading",
       "Turn",
       [](AnimatorRuntime& a) { a.set_int("Mode", 2); },
       1.0f,
       Quat(1, 0, 0, 0),
       {4 * 0.70710678f, 0, 4 * 0.70710678f},
       90},
      {"turn rate scaled by its parameter",
       "Turn",
       [](AnimatorRuntime& a) {
         // Mode must stay 2 or Turn leaves for Idle. At half rate the clip turns 90 * 0.5 * 0.5 s
         // = 22.5 degrees; the step of 4 * 0.5 = 2 points along the middle heading, 11.25 degrees,
         // whose sine and cosine are the factors below.
         a.set_int("Mode", 2);
         a.set_float("TurnRate", 0.5f);
       },
       0.5f,
       Quat(1, 0, 0, 0),
       {2 * 0.19509032f, 0, 2 * 0.98078528f},
       22.5f},
      {"fading out of the walk, it moves by its weight at mid-update (1 - 0.25)",
       "Walk",
       [](AnimatorRuntime& a) {
         // At full weight the walk would move 8 * 0.125 = 1. The middle of the update is 0.0625 s
         // into the 0.25 s fade, so a quarter of the weight has gone, and Dead adds no motion of
         // its own: 0.75 remains.
         a.set_float("Speed", 8);
         a.set_bool("Death", true);
         a.update(0.0f);  // the 0.25 s fade to Dead starts
       },
       0.125f,
       Quat(1, 0, 0, 0),
       {0, 0, 0.75f},
       0},
      {"a clip that does not loop stops moving at its end",
       "Jump",
       [](AnimatorRuntime& a) { a.set_bool("Grounded", false); },
       1.0f,
       Quat(1, 0, 0, 0),
       {0, 0, 1},
       0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    AnimatorRuntime a(test::machine(k.state));
    k.setup(a);
    // A value that no case expects, so a hook that is never called fails the comparison with
    // delta_position().
    Vec3 hooked{-1.0f};
    a.hooks().root_motion = [&](const Vec3& p, const Quat&) { hooked = p; };
    a.update(k.dt, k.rotation);
    EXPECT_NEAR(a.delta_position().x, k.position.x, 1e-5f);
    EXPECT_NEAR(a.delta_position().y, k.position.y, 1e-5f);
    EXPECT_NEAR(a.delta_position().z, k.position.z, 1e-5f);
    EXPECT_EQ(hooked, a.delta_position());
    // Comparing the heading of a rotated forward vector avoids the sign ambiguity of quaternions,
    // where q and -q are the same rotation.
    const Vec3 f = a.delta_rotation() * kForward;
    EXPECT_NEAR(std::atan2(f.x, f.z) * kRadToDeg, k.turn_degrees, 1e-3f);
  }
  // Past the jump's end nothing moves any more.
  AnimatorRuntime a(test::machine("Jump"));
  a.set_bool("Grounded", false);
  a.update(0.5f);
  a.update(0.5f);
  EXPECT_EQ(a.delta_position(), Vec3(0.0f));
}

TEST(AnimatorRuntime, ParametersByNameAndIdWithUnknownOnesIgnoredAndReported) {
  AnimatorRuntime a(test::machine());
  std::vector<std::string> warnings;
  std::vector<std::string> changes;
  a.hooks().warning = [&](std::string_view m) { warnings.emplace_back(m); };
  a.hooks().parameter_changed = [&](std::string_view name, const ParameterValue& v) {
    std::string value;
    // Bool and Trigger share the default branch: both carry their value in flag.
    switch (v.kind) {
      case ParameterKind::Float:
        value = std::to_string(v.number);
        break;
      case ParameterKind::Int:
        value = std::to_string(v.integer);
        break;
      default:
        value = v.flag ? "true" : "false";
    }
    changes.push_back(std::string(name) + "=" + value);
  };

  EXPECT_TRUE(a.get_bool("Grounded"));  // file default
  EXPECT_FLOAT_EQ(a.get_float(animator_id("TurnRate")), 1.0f);
  a.set_float(animator_id("Speed"), 2.5f);
  EXPECT_FLOAT_EQ(a.get_float("Speed"), 2.5f);
  a.set_float("Speed", 2.5f);  // same value: no change reported
  a.set_int(animator_id("Mode"), 7);
  EXPECT_EQ(a.get_int("Mode"), 7);
  a.set_trigger(animator_id("Jump"));
  EXPECT_TRUE(a.get_bool(animator_id("Jump")));
  a.reset_trigger("Jump");
  EXPECT_FALSE(a.get_bool("Jump"));
  EXPECT_EQ(changes,
            (std::vector<std::string>{"Speed=2.500000", "Mode=7", "Jump=true", "Jump=false"}));
  EXPECT_TRUE(warnings.empty());

  // Unknown names and ids, and the wrong kind, change nothing and say why.
  a.set_bool("Flying", true);
  a.set_float(12345, 1.0f);
  a.set_float("Grounded", 1.0f);
  a.set_trigger("Death");
  EXPECT_FALSE(a.get_bool("Flying"));
  EXPECT_TRUE(a.get_bool("Grounded"));
  EXPECT_FALSE(a.get_bool("Death"));
  // Four refused writes and one read: get_bool on the unknown Flying also warns, and returns
  // false.
  ASSERT_EQ(warnings.size(), 5u);
  EXPECT_NE(warnings[0].find("\"Flying\""), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("identifier 12345"), std::string::npos) << warnings[1];
  EXPECT_NE(warnings[2].find("\"Grounded\" is a bool parameter"), std::string::npos);
  EXPECT_NE(warnings[3].find("\"Death\" is a bool parameter"), std::string::npos);
  EXPECT_NE(warnings[4].find("\"Flying\""), std::string::npos);
  EXPECT_EQ(changes.size(), 4u);
}

TEST(AnimatorRuntime, ABoolSetAtAHintedPlaceIsSetBoolAndAWrongHintFallsBackToTheSearch) {
  AnimatorRuntime a(test::machine());
  std::vector<std::string> warnings;
  a.hooks().warning = [&](std::string_view m) { warnings.emplace_back(m); };
  const int death = animator_id("Death"), grounded = animator_id("Grounded");
  const int at = a.bool_index(death);
  ASSERT_GE(at, 0);
  // Jump is a trigger, which get_bool can read, yet it has no bool index: the lookup is for
  // parameters of kind bool alone.
  for (const char* not_a_bool : {"Speed", "Mode", "Jump", "Flying"})
    EXPECT_EQ(a.bool_index(animator_id(not_a_bool)), -1) << not_a_bool;

  a.set_bool_at(at, death, true);
  EXPECT_TRUE(a.get_bool(death));
  // A place that holds another bool, or none at all, is only a hint: the bool named is set.
  for (const int hint : {at, -1, 9999}) {
    // Grounded begins true, so false comes first to make each of the two writes a visible change.
    // With the hint at, the write must land on Grounded and not on Death, whose place it is; Death
    // is checked after the loop.
    a.set_bool_at(hint, grounded, false);
    EXPECT_FALSE(a.get_bool(grounded)) << hint;
    a.set_bool_at(hint, grounded, true);
    EXPECT_TRUE(a.get_bool(grounded)) << hint;
  }
  EXPECT_TRUE(a.get_bool(death));
  EXPECT_TRUE(warnings.empty());
  a.set_bool_at(at, animator_id("Flying"), true);  // no such bool: refused as set_bool does
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("identifier"), std::string::npos) << warnings[0];
}

TEST(AnimatorRuntime, StateHookReportsEachNewCurrentStateAndResetIsSilent) {
  AnimatorRuntime a(test::machine());
  std::vector<std::string> states;
  a.hooks().state_changed = [&](std::string_view s) { states.emplace_back(s); };
  a.set_float("Speed", 1);
  // The first update starts the fade and the third completes its 0.25 s. The hook reports Walk at
  // that point, when it becomes current, and not when the fade begins.
  for (int i = 0; i < 4; ++i) a.update(0.125f);
  a.set_trigger("Jump");
  a.update(0.0f);
  EXPECT_EQ(states, (std::vector<std::string>{"Walk", "Jump"}));

  int changes = 0;
  // Set only now, so the count covers reset() alone, which puts Speed back from 1 to 0 and the
  // state from Jump to Idle.
  a.hooks().parameter_changed = [&](std::string_view, const ParameterValue&) { ++changes; };
  a.reset();
  EXPECT_EQ(a.current_state_name(), "Idle");
  EXPECT_FLOAT_EQ(a.get_float("Speed"), 0.0f);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(states.size(), 2u);
}

}  // namespace
}  // namespace rl
