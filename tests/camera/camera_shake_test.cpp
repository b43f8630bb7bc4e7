// Camera shake: the jitter of the look-at target and its rest position, restarts, stops, the
// engine's list in enable order (one engine's shake never reaches another's cameras), disabled
// shakers, and shakers with nothing to shake.

#include <gtest/gtest.h>

#include "camera/camera_components.hpp"
#include "camera/camera_shake.hpp"
#include "platform/camera/virtual_camera.hpp"
#include "platform/engine.hpp"

namespace rl {
namespace {

// Runs an engine in fixed 0.02 s frames and checks how shakers move a head object and return it to
// rest. Shake and Stop take an engine and act on its list of enabled shakers; a shaker jitters the
// look-at target of the virtual camera on its own object. Frames use up the shake time, and when
// it runs out the head goes back to the local position stored when the shake began. The tests
// therefore compare local positions with kRest, and count frames against the shake time.
constexpr float kDt = 0.02f;

class CameraShakeTest : public ::testing::Test {
 protected:
  // The member initialisers have already created player and head when this body runs, so the head
  // can be put at its rest here.
  CameraShakeTest() {
    register_camera_components(engine.registry());
    VirtualCamera::register_type(engine.registry());
    engine.log().add_sink(log.sink());
    head.set_local_position(kRest);
  }

  // A virtual camera aiming at `target`, with a shaker beside it.
  CameraShake& make_shaker(GameObject* target, const char* name = "VirtualCamera") {
    GameObject& o = engine.create_object(name);
    // The camera gets its target before the shaker is added. A null target is allowed and gives a
    // shaker with nothing to shake.
    engine.add_component<VirtualCamera>(o).look_at = target;
    return engine.add_component<CameraShake>(o);
  }
  // Measured in the parent's space, so the player's own walking adds nothing to it.
  float offset() const { return glm::length(head.local_position() - kRest); }

  static constexpr Vec3 kRest{0.0f, 1.6f, 0.1f};
  LogCapture log;  // before the engine: it logs while it shuts down
  // Must stay above player and head, whose initialisers create objects in it.
  Engine engine;
  GameObject& player = engine.create_object("Keldra");
  GameObject& head = engine.create_object("HeadTarget", &player);
};

TEST_F(CameraShakeTest, JittersTheTargetAroundItsRestThenPutsItBack) {
  ASSERT_TRUE(CameraShake::cameras(engine).empty());
  CameraShake::Shake(engine, 1.0f, 1.0f);  // no shaker: nothing to do
  CameraShake& s = make_shaker(&head);
  engine.frame(kDt);

  CameraShake::Shake(engine, 0.5f, 0.1f);
  EXPECT_TRUE(s.is_shaking());
  EXPECT_EQ(s.original_local_position(), kRest);
  int frames = 0;
  float largest = 0.0f;
  // The limit of 20 frames ends the loop even if the shake never does.
  while (s.is_shaking() && frames < 20) {
    // The parent walks on: the jitter and the rest are relative to it.
    player.set_position(player.position() + Vec3(0.1f, 0.0f, 0.3f));
    engine.frame(kDt);
    ++frames;
    // The frame that ends the shake also puts the head back, so only frames still shaking count as
    // jitter.
    if (s.is_shaking()) {
      EXPECT_LE(offset(), 0.5f + 1e-5f);
      largest = std::max(largest, offset());
    }
  }
  EXPECT_GE(frames, 5);
  EXPECT_LE(frames, 6);  // 0.1 s in 0.02 s frames, give or take the float sum
  EXPECT_GT(largest, 0.0f);
  EXPECT_EQ(head.local_position(), kRest);
  EXPECT_FALSE(s.is_shaking());
}

// The second shake starts while the head is off its rest. Were the rest read again at that moment,
// the jittered position would become the new rest and the head would drift with each restart.
TEST_F(CameraShakeTest, ShakingAgainKeepsTheFirstRestAndReplacesAmountAndTime) {
  CameraShake& s = make_shaker(&head);
  engine.frame(kDt);
  CameraShake::Shake(engine, 0.5f, 1.0f);
  engine.frame(kDt);
  ASSERT_NE(head.local_position(), kRest);  // jittered when the second shake comes

  CameraShake::Shake(engine, 0.2f, 0.3f);
  EXPECT_EQ(s.original_local_position(), kRest);
  EXPECT_FLOAT_EQ(s.shake_amount(), 0.2f);
  EXPECT_FLOAT_EQ(s.remaining_shake_time(), 0.3f);  // replaced, not added
  // 20 frames are 0.4 s: longer than the new 0.3 s but shorter than the first shake's 1 s, so the
  // old time must be gone.
  for (int i = 0; i < 20; ++i) engine.frame(kDt);
  EXPECT_EQ(head.local_position(), kRest);  // no drift
}

// Even a time of 0 or -1 starts a shake; the next frame finds no time left and ends it.
TEST_F(CameraShakeTest, ZeroOrNegativeDurationRestoresInTheNextStep) {
  CameraShake& s = make_shaker(&head);
  engine.frame(kDt);
  for (float time : {0.0f, -1.0f}) {
    CameraShake::Shake(engine, 0.5f, time);
    EXPECT_TRUE(s.is_shaking());
    engine.frame(kDt);
    EXPECT_FALSE(s.is_shaking()) << time;
    EXPECT_EQ(head.local_position(), kRest) << time;
  }
}

TEST_F(CameraShakeTest, StopPutsBackDuringAShakeAndLeavesTheTargetWhenIdle) {
  CameraShake& s = make_shaker(&head);
  engine.frame(kDt);
  CameraShake::Shake(engine, 0.5f, 5.0f);
  engine.frame(kDt);
  CameraShake::Stop(engine);
  // No frame runs between Stop and this check: the head is put back within the call.
  EXPECT_EQ(head.local_position(), kRest);
  EXPECT_FALSE(s.is_shaking());

  // Idle: someone else moved the target; Stop leaves it there and only clears amount and time.
  CameraShake::Shake(engine, 0.5f, 5.0f);
  CameraShake::Stop(engine);
  head.set_local_position(Vec3(5.0f));
  CameraShake::Stop(engine);
  EXPECT_EQ(head.local_position(), Vec3(5.0f));
  EXPECT_EQ(s.shake_amount(), 0.0f);
  EXPECT_EQ(s.remaining_shake_time(), 0.0f);
}

// Disabling takes the shaker off the engine's list, so neither Shake nor Stop reaches it, and its
// frames no longer use up time.
TEST_F(CameraShakeTest, ADisabledShakerKeepsItsStateMissesCallsAndResumes) {
  CameraShake& s = make_shaker(&head);
  engine.frame(kDt);
  CameraShake::Shake(engine, 0.4f, 0.1f);
  engine.frame(kDt);
  s.set_enabled(false);
  EXPECT_TRUE(CameraShake::cameras(engine).empty());
  const Vec3 held = head.local_position();
  const float left = s.remaining_shake_time();

  CameraShake::Shake(engine, 9.0f, 9.0f);
  CameraShake::Stop(engine);
  // Ten frames are 0.2 s, more than the whole 0.1 s shake, so a shaker still counting would have
  // finished.
  for (int i = 0; i < 10; ++i) engine.frame(kDt);
  EXPECT_TRUE(s.is_shaking());
  EXPECT_EQ(s.shake_amount(), 0.4f);
  EXPECT_EQ(s.remaining_shake_time(), left);
  EXPECT_EQ(head.local_position(), held);  // frozen where the last jitter put it

  s.set_enabled(true);
  for (int i = 0; i < 10; ++i) engine.frame(kDt);
  EXPECT_FALSE(s.is_shaking());
  EXPECT_EQ(head.local_position(), kRest);
}

TEST_F(CameraShakeTest, TheEnginesListKeepsEnableOrderAndAnotherEngineKeepsItsOwn) {
  CameraShake& a = make_shaker(&head, "A");
  CameraShake& b = make_shaker(&head, "B");
  EXPECT_EQ(CameraShake::cameras(engine), (std::vector<CameraShake*>{&a, &b}));
  {
    // This engine lives only inside the block, so the list check after it also shows that its
    // shutdown leaves the first engine's list alone.
    Engine other;
    register_camera_components(other.registry());
    VirtualCamera::register_type(other.registry());
    GameObject& o = other.create_object("Elsewhere");
    other.add_component<VirtualCamera>(o).look_at = &other.create_object("Target");
    CameraShake& theirs = other.add_component<CameraShake>(o);
    other.frame(kDt);
    engine.frame(kDt);
    EXPECT_EQ(CameraShake::cameras(other), std::vector<CameraShake*>{&theirs});
    CameraShake::Shake(engine, 0.5f, 1.0f);
    EXPECT_TRUE(a.is_shaking());
    EXPECT_FALSE(theirs.is_shaking());
    CameraShake::Stop(engine);
  }
  EXPECT_EQ(CameraShake::cameras(engine), (std::vector<CameraShake*>{&a, &b}));
  a.set_enabled(false);
  // Enabling appends at the end: {a, b} becomes {b} and then {b, a}, with no frame needed in
  // between.
  a.set_enabled(true);
  EXPECT_EQ(CameraShake::cameras(engine), (std::vector<CameraShake*>{&b, &a}));
  engine.destroy(b.object());
  engine.frame(kDt);
  EXPECT_EQ(CameraShake::cameras(engine), (std::vector<CameraShake*>{&a}));
}

TEST_F(CameraShakeTest, ShakersWithNothingToShakeStayIdleWithoutStoppingTheOthers) {
  GameObject& bare = engine.create_object("NoCamera");
  CameraShake& no_camera = engine.add_component<CameraShake>(bare);
  CameraShake& no_target = make_shaker(nullptr, "NoTarget");
  // Created last, so it comes after the idle target-less shaker in enable order, and a pass that
  // gave up there would miss it.
  CameraShake& good = make_shaker(&head, "Good");
  engine.frame(kDt);

  CameraShake::Shake(engine, 0.5f, 1.0f);
  // Two calls meet two idle shakers, four occasions in all, yet only two warnings are expected
  // below.
  CameraShake::Shake(engine, 0.5f, 1.0f);
  EXPECT_FALSE(no_camera.is_shaking());
  EXPECT_FALSE(no_target.is_shaking());
  EXPECT_TRUE(good.is_shaking());
  EXPECT_EQ(log.count(LogLevel::warning), 2u);  // once per shaker
  EXPECT_TRUE(log.contains("CameraShake on \"NoTarget\" has no virtual camera with a look-at"));
  engine.frame(kDt);
  CameraShake::Stop(engine);
  EXPECT_EQ(log.count(LogLevel::error), 0u);

  // The target destroyed mid-shake: the shake ends quietly.
  CameraShake::Shake(engine, 0.5f, 1.0f);
  // The fixture's head reference is dead after this; nothing later in the test may read it,
  // offset() included.
  engine.destroy(head);
  engine.frame(kDt);
  engine.frame(kDt);
  EXPECT_FALSE(good.is_shaking());
  EXPECT_EQ(log.count(LogLevel::error), 0u);
}

TEST_F(CameraShakeTest, ScenesCanStopEveryShakeByName) {
  CameraShake& a = make_shaker(&head, "A");
  CameraShake& b = make_shaker(&head, "B");
  engine.frame(kDt);
  CameraShake::Shake(engine, CameraShake::k_PlayerHitShakeAmount,
                     CameraShake::k_PlayerHitShakeTime);
  ASSERT_TRUE(a.is_shaking() && b.is_shaking());
  // Called on a alone, yet b stops too: by name, Stop still covers the engine's whole list.
  ASSERT_TRUE(engine.call_method(a, "Stop"));
  EXPECT_FALSE(a.is_shaking());
  EXPECT_FALSE(b.is_shaking());
}

}  // namespace
}  // namespace rl
