// Damageable: the invulnerability timer, what ApplyDamage does (and does not), the reset at
// start, the collider switch, the scheduled action and the scene events it raises.

#include <gtest/gtest.h>

#include "motor_fixture.hpp"
#include "platform/physics/physics_system.hpp"
#include "player/damageable.hpp"

namespace rl {
namespace {

// Loads a scene with one crate and drives it through its public fields and methods, in frames of
// chosen length. The crate's scene events are bound to an EventLog that counts calls, so results
// are read from those counters and from the crate's own state. The first frame starts the crate
// and resets it, so most tests run one frame before they set up their own state.
class DamageableTest : public testing::PlayerTest {
 protected:
  DamageableTest() {
    testing::EventLog::register_type(engine.registry());
    // Gone is bound before Log for OnBecomeVulnerable, so a count on Log shows that the dispatch
    // went on past a destroyed target.
    assets.write("scenes/D.json", R"({"objects": [
      {"id": "log", "name": "Log", "components": [{"type": "EventLog"}]},
      {"id": "gone", "name": "Gone", "components": [{"type": "EventLog"}]},
      {"name": "Crate", "position": [0, 0, 5], "components": [
        {"type": "BoxCollider"},
        {"type": "Damageable", "fields": {"maxHitPoints": 3, "invulnerabiltyTime": 0.5,
          "OnResetDamage": [{"object": {"ref": "log"}, "component": "EventLog", "method": "reset"}],
          "OnBecomeVulnerable": [
            {"object": {"ref": "gone"}, "component": "EventLog", "method": "became_vulnerable"},
            {"object": {"ref": "log"}, "component": "EventLog", "method": "became_vulnerable"}],
          "OnHitWhileInvulnerable": [
            {"object": {"ref": "log"}, "component": "EventLog", "method": "hit"}]}}]}]})");
    engine.load_scene_now("D");
    crate = engine.find_object("Crate")->get_component<Damageable>();
    events = engine.find_object("Log")->get_component<testing::EventLog>();
  }
  Damageable* crate = nullptr;
  testing::EventLog* events = nullptr;
};

TEST_F(DamageableTest, StartResetsOnceAndTheTimerEndsInvulnerabilityAfterStrictlyMore) {
  crate->isInvulnerable = true;  // before start: the reset clears it
  // The timer cannot be what clears the flag here: one frame of 0.25 stays below the limit of 0.5.
  run(1, 0.25f);
  EXPECT_FALSE(crate->isInvulnerable);
  EXPECT_EQ(crate->currentHitPoints(), 3);
  EXPECT_EQ(events->resets, 1);

  struct Case {
    float invulnerable_for;
    float dt;
    int frames;  // frames until vulnerable again
  };
  // The steps are exact in binary, so the sums meet the limit precisely: eight steps of 0.125 give
  // 1.0, which is not more, and the ninth ends it.
  const Case cases[] = {
      {0.5f, 0.25f, 3},  // 0.25, 0.5 (not more), 0.75
      {0.0f, 0.25f, 1},  // the first frame with a positive delta
      {1.0f, 0.125f, 9},
  };
  for (const Case& c : cases) {
    crate->invulnerabiltyTime = c.invulnerable_for;
    crate->isInvulnerable = true;
    int frames = 0;
    while (crate->isInvulnerable && frames < 100) {
      run(1, c.dt);
      ++frames;
      // If setting the flag again restarted the timer, the first case would take 4 frames instead
      // of 3.
      if (frames == 1 && crate->isInvulnerable) crate->isInvulnerable = true;  // no restart
    }
    EXPECT_EQ(frames, c.frames) << c.invulnerable_for;
    EXPECT_EQ(crate->timeSinceLastHit(), 0.0f);
  }
  // One event per case; the flag cleared by the start reset raised none.
  EXPECT_EQ(events->vulnerable, 3);
  // A zero delta never ends it.
  crate->invulnerabiltyTime = 0.0f;
  crate->isInvulnerable = true;
  run(3, 0.0f);
  EXPECT_TRUE(crate->isInvulnerable);
}

TEST_F(DamageableTest, ApplyDamageOnlyReportsAHitWhileInvulnerableWithHitPointsLeft) {
  struct Case {
    int max_hit_points;
    bool invulnerable;
    int hits;
  };
  const Case cases[] = {{3, true, 1}, {3, false, 0}, {0, true, 0}, {-2, true, 0}};
  for (const Case& c : cases) {
    crate->maxHitPoints = c.max_hit_points;
    // Refills the hit points from the new maximum and clears the flag, so it has to come before
    // the case sets the flag.
    crate->ResetDamage();
    crate->isInvulnerable = c.invulnerable;
    events->hits = 0;
    crate->ApplyDamage();
    EXPECT_EQ(events->hits, c.hits) << c.max_hit_points << " " << c.invulnerable;
    EXPECT_EQ(crate->currentHitPoints(), c.max_hit_points);  // damage lowers nothing
    EXPECT_EQ(crate->isInvulnerable, c.invulnerable);
  }
}

TEST_F(DamageableTest, SceneEventsSkipABoundTargetThatIsGone) {
  run(1, 0.25f);
  engine.destroy(*engine.find_object("Gone"));
  run(1, 0.25f);
  crate->invulnerabiltyTime = 0.0f;
  crate->isInvulnerable = true;
  run(1, 0.25f);
  EXPECT_EQ(events->vulnerable, 1);  // the binding after the gone one still ran
  EXPECT_TRUE(log.contains("EventLog.became_vulnerable is gone"));
}

TEST_F(DamageableTest, SetColliderStateSwitchesTheCollider) {
  run(1, 0.25f);
  // No frame runs between a switch and the next ray, so the change has to reach the physics at
  // once.
  auto hit = [&] {
    return physics(engine).raycast({0.0f, 0.0f, 0.0f}, kForward, 10.0f).has_value();
  };
  EXPECT_TRUE(hit());
  crate->SetColliderState(false);
  EXPECT_FALSE(hit());
  crate->SetColliderState(true);
  EXPECT_TRUE(hit());
}

TEST_F(DamageableTest, AScheduledActionRunsOnceAfterTheFrameUpdates) {
  run(1, 0.25f);
  int runs = 0;
  // The action has to be emptied once it has run, or three frames would count three runs.
  crate->schedule = [&] { ++runs; };
  run(3, 0.25f);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(crate->schedule);
}

}  // namespace
}  // namespace rl
