// PlayerController's exact rules, stepped one fixed step per frame: speeds and their rates, the
// jump latch, turning (camera-relative target, airborne factor), input blocking by state tag, the
// footstep latch, landing banks, emotes on state entry, the order of the driver's steps, and the
// enable, disable, reset and respawn operations.

#include <gtest/gtest.h>

#include <cmath>

#include "motor_fixture.hpp"

namespace rl {
namespace {

using testing::MotorTest;

TEST_F(MotorTest, ForwardSpeedRisesAt20AndFallsAt25PerSecondTowardTheStickLength) {
  struct Case {
    Vec2 stick;
    int steps;       // fixed steps with the stick seen
    float expected;  // forward speed then
  };
  const Case cases[] = {
      {{1.0f, 1.0f}, 1, 0.4f},  {{1.0f, 1.0f}, 10, 4.0f},
      {{1.0f, 1.0f}, 30, 8.0f},  // (1, 1) is normalised first: 8, not 11.3
      {{0.5f, 0.0f}, 30, 4.0f}, {{0.0f, -0.25f}, 30, 2.0f},
  };
  for (const Case& c : cases) {
    stick({0.0f, 0.0f});
    step(30);
    ASSERT_EQ(motor->forward_speed(), 0.0f);
    stick(c.stick);
    step(1 + c.steps);  // the first frame's update samples the stick
    EXPECT_NEAR(motor->forward_speed(), c.expected, 1e-4f) << c.stick.x << "," << c.stick.y;
    EXPECT_NEAR(animator->get_float("ForwardSpeed"), motor->forward_speed(), 1e-6f);
  }
  // Released: 25 per second down, and no orientation update keeps AngleDeltaRad as it was.
  const float angle = animator->get_float("AngleDeltaRad");
  stick({0.0f, 0.0f});
  step(2);
  EXPECT_NEAR(motor->forward_speed(), 2.0f - 0.5f, 1e-5f);
  EXPECT_EQ(motor->desired_forward_speed(), 0.0f);
  step(3);
  EXPECT_EQ(motor->forward_speed(), 0.0f);
  EXPECT_EQ(animator->get_float("AngleDeltaRad"), angle);
}

TEST_F(MotorTest, AHeldJumpJumpsOnceAndReleasingWhileRisingCutsTheRise) {
  jump(true);
  step(2);  // sampled, then the jump
  EXPECT_FALSE(motor->grounded());
  EXPECT_NEAR(motor->vertical_speed(), 10.0f, 1e-5f);
  EXPECT_FALSE(motor->ready_to_jump());
  step(1);  // airborne, held: gravity only
  EXPECT_NEAR(motor->vertical_speed(), 10.0f - 20.0f * 0.02f, 1e-4f);
  jump(false);
  step(2);  // released while rising: 10 more per second squared
  EXPECT_NEAR(motor->vertical_speed(), 9.6f - 20.0f * 0.02f - 30.0f * 0.02f, 1e-4f);
  jump(true);  // held again through the landing
  for (int i = 0; i < 200 && !motor->grounded(); ++i) step();
  ASSERT_TRUE(motor->grounded());
  step();
  EXPECT_NEAR(motor->vertical_speed(), -6.0f, 1e-5f);  // the sticking speed
  step(20);
  EXPECT_TRUE(motor->grounded());  // no second jump while it stays held
  jump(false);
  step(2);
  EXPECT_TRUE(motor->ready_to_jump());
  jump(true);
  step(2);
  EXPECT_FALSE(motor->grounded());
}

TEST_F(MotorTest, NoJumpDuringACombo) {
  go(3);
  ASSERT_TRUE(motor->in_combo());
  jump(true);
  step(5);
  EXPECT_TRUE(motor->grounded());
  EXPECT_NEAR(motor->vertical_speed(), -6.0f, 1e-5f);
  go(0);
  step(2);
  EXPECT_FALSE(motor->in_combo());
  jump(false);
  step(2);
  jump(true);
  step(2);
  EXPECT_FALSE(motor->grounded());
}

TEST_F(MotorTest, TheTargetLooksAlongTheStickSeenFromTheCameraHeading) {
  struct Case {
    float camera;  // rig heading, degrees
    Vec2 stick;
    float target;  // heading the character turns toward
  };
  const Case cases[] = {
      {0.0f, {0.0f, 1.0f}, 0.0f},      {0.0f, {1.0f, 0.0f}, 90.0f},
      {30.0f, {0.0f, 1.0f}, 30.0f},    {90.0f, {1.0f, 0.0f}, 180.0f},
      {0.0f, {0.0f, -1.0f}, 180.0f},  // straight back: exactly away from the camera heading
      {90.0f, {0.0f, -1.0f}, -90.0f},  {-135.0f, {0.0f, -1.0f}, 45.0f},
      {45.0f, {-1.0f, -1.0f}, -90.0f},
  };
  for (const Case& c : cases) {
    rig->horizontal_axis.value = c.camera;
    stick(c.stick);
    step(1);
    const float before = heading();
    step(1);
    // The step's angle difference runs from the heading it started with to the target.
    const float got = before + motor->angle_diff();
    EXPECT_NEAR(delta_angle(got, c.target), 0.0f, 1e-3f)
        << "camera " << c.camera << " stick " << c.stick.x << "," << c.stick.y << " got " << got;
    const Vec3 up = motor->target_rotation() * kUp;
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);
  }
}

TEST_F(MotorTest, TurnsAtTheGroundedRateOrTheAirborneFactorOfTheStickAngle) {
  struct Case {
    bool airborne;
    Vec2 stick;
    float turn;  // degrees in the first step that sees the stick
  };
  // From rest, the first step's forward speed is 0.4 of a desired 8: 1200 - 800 * 0.05 = 1160
  // degrees per second on the ground; in the air times angle / 180 * 5.4.
  const Case cases[] = {
      {false, {1.0f, 0.0f}, 1160.0f * 0.02f},
      {true, {1.0f, 0.0f}, 1160.0f * 90.0f / 180.0f * 5.4f * 0.02f},
      {true, {-1.0f, 0.0f}, -1160.0f * 90.0f / 180.0f * 5.4f * 0.02f},
      {true, {0.0f, 1.0f}, 0.0f},  // along the character's forward: no airborne turn
  };
  for (const Case& c : cases) {
    keldra->set_rotation(identity_rotation());
    if (c.airborne) {
      jump(true);
      step(3);
      jump(false);
      ASSERT_FALSE(motor->grounded());
    }
    stick(c.stick);
    step(1);  // sampled
    const float before = heading();
    step(1);
    EXPECT_NEAR(delta_angle(before, heading()), c.turn, 1e-2f)
        << (c.airborne ? "air " : "ground ") << c.stick.x << "," << c.stick.y;
    stick({0.0f, 0.0f});
    for (int i = 0; i < 300 && !(motor->grounded() && motor->forward_speed() == 0.0f); ++i) step();
  }
}

TEST_F(MotorTest, BlockInputTagBlocksUnlessTransitioningOutOfItOrWhenTheNextStateHasIt) {
  struct Case {
    int go;    // state first
    int fade;  // then a long transition (0: none)
    bool blocked;
  };
  const Case cases[] = {
      {9, 0, true},    // current tagged, no transition
      {8, 0, true},    // KeldraDeath is tagged too
      {9, 1, false},   // tagged current, transition to an untagged state: no block
      {10, 2, true},   // untagged current, transition into a tagged state
      {10, 0, false},  // untagged
  };
  stick({0.0f, 1.0f});
  for (const Case& c : cases) {
    animator->set_int("Fade", 0);
    go(c.go);
    if (c.fade) {
      animator->set_int("Fade", c.fade);
      step(2);
      ASSERT_TRUE(animator->in_transition());
    }
    EXPECT_EQ(input->playerControllerInputBlocked, c.blocked) << c.go << " " << c.fade;
    // The same step's movement already sees the block.
    EXPECT_EQ(motor->desired_forward_speed(), c.blocked ? 0.0f : 8.0f) << c.go << " " << c.fade;
    // Let any transition finish before the next case.
    animator->set_int("Fade", 0);
    step(520);
  }
}

TEST_F(MotorTest, OneFootstepEachTimeFootFallRisesAboveOneHundredthAfterFallingBelowIt) {
  struct Case {
    float footfall;
    bool plays;
  };
  const Case cases[] = {
      {0.5f, false},                    // the first footstep needs the curve below 0.01 once
      {0.5f, false},  {0.0f, false},    // arms
      {0.5f, true},                     // plays
      {0.5f, false},                    // `playing` clears
      {0.5f, false},  {0.01f, false},   // exactly 0.01 neither plays nor re-arms
      {0.5f, false},  {0.005f, false},  // re-arms
      {0.011f, true}, {0.2f, false},
  };
  load();  // the curve is high from the very first step
  forget_sounds();
  int i = 0;
  for (const Case& c : cases) {
    animator->set_float("FootFall", c.footfall);
    step();
    EXPECT_EQ(plays("FootstepSource"), c.plays ? 1 : 0)
        << "step " << i << " footfall " << c.footfall;
    ++i;
  }
  EXPECT_EQ(last_clip("FootstepSource"), "audio/step.json");  // standing: the slow bank
}

TEST_F(MotorTest, LandingUsesTheSlowBankBelowForwardSpeed4AndTheFastOneFrom4) {
  struct Case {
    float stick;  // forward stick: speed = 8 x stick
    const char* landing;
  };
  const Case cases[] = {
      {0.4875f, "audio/land.json"}, {0.5f, "audio/land_fast.json"}, {1.0f, "audio/land_fast.json"}};
  for (const Case& c : cases) {
    keldra->set_pose({0.0f, 0.05f, -40.0f}, identity_rotation());
    stick({0.0f, c.stick});
    step(40);
    ASSERT_NEAR(motor->forward_speed(), 8.0f * c.stick, 1e-5f);
    jump(true);
    step(2);
    jump(false);
    forget_sounds();
    int landed_at = -1;
    for (int i = 0; i < 200; ++i) {
      step();
      if (landed_at < 0 && motor->grounded()) landed_at = i;
      if (plays("LandingSource")) {
        // The first fixed step after the root-motion step reported ground.
        EXPECT_EQ(i, landed_at + 1);
        break;
      }
    }
    EXPECT_EQ(last_clip("LandingSource"), c.landing) << c.stick;
    EXPECT_EQ(plays("EmoteLanding"), 1);
    stick({0.0f, 0.0f});
    step(30);
  }
}

TEST_F(MotorTest, GroundWithoutARendererHasNoMaterialSoStepsAndLandingsAreSilent) {
  step(2);
  ASSERT_NE(motor->current_walking_surface(), nullptr);
  EXPECT_EQ(motor->current_walking_surface()->path, "materials/grass.json");
  keldra->set_position({150.0f, 0.05f, 0.0f});
  step(2);
  EXPECT_EQ(motor->current_walking_surface(), nullptr);
  forget_sounds();
  animator->set_float("FootFall", 0.0f);
  step();
  animator->set_float("FootFall", 1.0f);
  step();
  jump(true);
  step(2);
  jump(false);
  for (int i = 0; i < 200 && !motor->grounded(); ++i) step();
  step(2);
  EXPECT_EQ(plays("FootstepSource"), 0);
  EXPECT_EQ(plays("LandingSource"), 0);
  EXPECT_EQ(plays("EmoteLanding"), 1);  // the emote has no material to need
  EXPECT_EQ(plays("EmoteJump"), 1);
}

TEST_F(MotorTest, DeathHurtAndAttackEmotesPlayOnceOnEntry) {
  struct Case {
    int state;
    const char* source;
  };
  const Case cases[] = {{8, "EmoteDeath"},  {7, "HurtSource"},  {3, "EmoteAttack"},
                        {4, "EmoteAttack"}, {6, "EmoteAttack"}, {0, nullptr}};
  forget_sounds();
  for (const Case& c : cases) {
    go(c.state);
    step(20);
    for (const char* s : {"EmoteDeath", "HurtSource", "EmoteAttack"})
      EXPECT_EQ(plays(s), c.source && std::string(s) == c.source ? 1 : 0)
          << "state " << c.state << " " << s;
  }
}

TEST_F(MotorTest, TheDriverRunsItsStepsInOrder) {
  // The jump emote sounds in the very step of the jump: the vertical step runs before the sounds.
  forget_sounds();
  jump(true);
  step(1);
  EXPECT_EQ(plays("EmoteJump"), 0);
  step(1);
  EXPECT_FALSE(motor->grounded());
  EXPECT_EQ(plays("EmoteJump"), 1);
  jump(false);
  for (int i = 0; i < 200 && !motor->grounded(); ++i) step();

  // StateTime is the fractional part of the normalised time cached at the step's start.
  go(0);
  step(70);
  const float cached = animator->current_state().normalized_time;
  step(1);
  EXPECT_NEAR(animator->get_float("StateTime"), cached - std::floor(cached), 1e-6f);
  EXPECT_GT(cached, 1.0f);

  // The combo step clears an attack begun by the swing event before the orientation gate reads
  // it, so a combo state still turns the character toward the stick.
  go(10);  // an untagged state outside the gate...
  stick({1.0f, 0.0f});
  step(3);
  EXPECT_NEAR(heading(), 0.0f, 1e-3f);  // ...does not turn
  go(3);                                // a combo
  motor->MeleeAttackStart(0);
  EXPECT_TRUE(motor->in_attack());
  const float before = heading();
  step(1);
  EXPECT_FALSE(motor->in_attack());
  EXPECT_GT(heading(), before);
  EXPECT_TRUE(engine.find_object("Weapon")->active_self());
  go(10);
  EXPECT_FALSE(engine.find_object("Weapon")->active_self());
}

TEST_F(MotorTest, TheMeleeTriggerFollowsTheAttackPulseOnlyWhenAttacksAreAllowed) {
  for (bool allowed : {false, true}) {
    motor->SetCanAttack(allowed);
    attack(true);
    step(2);
    EXPECT_EQ(animator->get_bool("MeleeAttack"), allowed) << allowed;
    attack(false);
    step(4);  // the pulse is over: reset every step, not set again
    EXPECT_FALSE(animator->get_bool("MeleeAttack"));
  }
}

TEST_F(MotorTest, TheIdleTimerCountsGroundedStillnessAndRestartsAtTheTimeout) {
  motor->idleTimeout = 0.1f;
  step(2);
  const float t0 = motor->idle_timer();
  step(1);
  EXPECT_NEAR(motor->idle_timer(), std::fmod(t0 + 0.02f, 0.1f), 1e-5f);
  for (int i = 0; i < 12; ++i) {
    step();
    EXPECT_LT(motor->idle_timer(), 0.1f);
  }
  EXPECT_FALSE(animator->get_bool("InputDetected"));
  stick({0.0f, 0.3f});
  step(2);
  EXPECT_EQ(motor->idle_timer(), 0.0f);
  EXPECT_TRUE(animator->get_bool("InputDetected"));
}

TEST_F(MotorTest, EnablingMakesInvulnerableAndDisablingRestoresTheRenderers) {
  // At the scene's start the Damageable's own reset cleared the enable step's invulnerability.
  auto* damageable = keldra->get_component<Damageable>();
  EXPECT_FALSE(damageable->isInvulnerable);
  EXPECT_EQ(events->resets, 1);
  ASSERT_EQ(damageable->onDamageMessageReceivers.size(), 1u);
  ASSERT_EQ(motor->renderers().size(), 1u);

  auto* body = engine.find_object("Body")->get_component<Renderer>();
  body->set_enabled(false);
  motor->set_enabled(false);
  EXPECT_TRUE(body->enabled());
  EXPECT_TRUE(damageable->onDamageMessageReceivers.empty());

  motor->set_enabled(true);
  EXPECT_TRUE(damageable->isInvulnerable);
  EXPECT_FALSE(engine.find_object("Weapon")->active_self());
  run(2, 0.25f);  // 0.5 s: not yet over (strictly more is needed)
  EXPECT_TRUE(damageable->isInvulnerable);
  run(1, 0.25f);
  EXPECT_FALSE(damageable->isInvulnerable);
  EXPECT_EQ(events->vulnerable, 1);
  EXPECT_EQ(events->resets, 1);
}

TEST_F(MotorTest, ResetWiresTheWeaponAndTheThreeNamedChildren) {
  motor->meleeWeapon = nullptr;
  motor->footstepPlayer = nullptr;
  motor->hurtAudioPlayer = nullptr;
  motor->landingPlayer = motor->emoteJumpPlayer;
  motor->emoteDeathPlayer = nullptr;
  engine.destroy(*engine.find_object("LandingSource"));
  step(1);
  motor->Reset();
  EXPECT_FALSE(motor->meleeWeapon);  // the weapon's object is inactive outside a combo
  engine.find_object("Weapon")->set_active(true);
  motor->Reset();
  EXPECT_EQ(motor->meleeWeapon.get(), engine.find_object("Weapon")->get_component<MeleeWeapon>());
  EXPECT_EQ(motor->footstepPlayer.get(),
            engine.find_object("FootstepSource")->get_component<RandomAudioPlayer>());
  EXPECT_EQ(motor->hurtAudioPlayer.get(),
            engine.find_object("HurtSource")->get_component<RandomAudioPlayer>());
  EXPECT_EQ(motor->landingPlayer, motor->emoteJumpPlayer);  // no such child: left as it was
  EXPECT_FALSE(motor->emoteDeathPlayer);                    // emotes are wired by hand
}

TEST_F(MotorTest, RespawnWaitsForATransitionOutOfDeathAndChangesNothing) {
  const std::size_t running = engine.routines().running();
  motor->Respawn();
  EXPECT_EQ(engine.routines().running(), running + 1);
  go(8);
  step(5);
  EXPECT_EQ(engine.routines().running(), running + 1);  // dead, but no transition yet
  animator->set_int("Fade", 1);
  step(3);
  EXPECT_EQ(engine.routines().running(), running);
  EXPECT_FALSE(motor->respawning());
  EXPECT_EQ(animator->current_state_name(), "KeldraDeath");
}

}  // namespace
}  // namespace rl
