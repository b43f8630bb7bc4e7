// The target distributor: its arc table, the arc search (rounding, wrap, neighbour order, rays),
// the per-frame assignment pass and its lifecycle, and how it survives bad counts and indices.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "camera/camera_components.hpp"
#include "camera/target_distributor.hpp"
#include "platform/engine.hpp"

namespace rl {
namespace {

using Follower = TargetDistributor::TargetFollower;

class TargetDistributorTest : public ::testing::Test {
 protected:
  TargetDistributorTest() {
    register_camera_components(engine.registry());
    engine.log().add_sink(log.sink());
  }

  // A distributor with `arcs` arcs on an object at `position`, enabled with that count.
  TargetDistributor& make(int arcs, Vec3 position = Vec3(0.0f)) {
    GameObject& o = engine.create_object("Target");
    o.set_active(false);
    o.set_position(position);
    auto& d = engine.add_component<TargetDistributor>(o);
    d.arcsCount = arcs;
    o.set_active(true);
    return d;
  }

  // A point at `bearing` degrees (0 along +z, growing anticlockwise seen from above), `range`
  // units out from `centre`.
  static Vec3 at_bearing(float bearing, float range = 5.0f, Vec3 centre = Vec3(0.0f)) {
    const float r = bearing * kDegToRad;
    return centre + Vec3(-std::sin(r), 0.0f, std::cos(r)) * range;
  }

  std::vector<int> taken(const TargetDistributor& d) const {
    std::vector<int> out;
    for (int i = 0; i < d.arc_count(); ++i)
      if (!d.is_free(i)) out.push_back(i);
    return out;
  }

  LogCapture log;  // before the engine: it logs while it shuts down
  Engine engine;
};

TEST_F(TargetDistributorTest, ArcsPointAnticlockwiseFromForward) {
  auto& d = make(8);
  EXPECT_FLOAT_EQ(d.arc_degree(), 45.0f);
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * 45.0f * kDegToRad;
    const Vec3 dir = d.GetDirection(i);
    EXPECT_NEAR(dir.x, -std::sin(a), 1e-5f) << i;
    EXPECT_NEAR(dir.y, 0.0f, 1e-6f) << i;
    EXPECT_NEAR(dir.z, std::cos(a), 1e-5f) << i;
    EXPECT_TRUE(d.is_free(i));
  }
  EXPECT_EQ(d.GetDirection(2), d.GetDirection(2));
}

TEST_F(TargetDistributorTest, PreferredArcFollowsTheBearing) {
  struct Case {
    int arcs;
    Vec3 point;
    int arc;
  };
  const Case cases[] = {
      {4, at_bearing(0.0f), 0},
      {4, at_bearing(90.0f), 1},  // -x is anticlockwise of forward
      {4, at_bearing(270.0f), 3},
      {4, at_bearing(44.0f), 0},
      {4, at_bearing(46.0f), 1},
      // Exactly halfway goes to the even neighbour.
      {4, Vec3(-1.0f, 0.0f, 1.0f), 0},   // 45 degrees
      {4, Vec3(-1.0f, 0.0f, -1.0f), 2},  // 135 degrees
      {4, Vec3(1.0f, 0.0f, 1.0f), 0},    // 315 degrees: 3.5 rounds to 4, which wraps to 0
      {4, at_bearing(359.9f), 0},        // just under a full turn wraps too
      {4, Vec3(0.0f, 7.0f, 0.0f), 0},    // straight above: no horizontal offset, bearing 0
      {4, Vec3(0.0f, -3.0f, 0.0f), 0},   // straight below
      {4, Vec3(-2.0f, 9.0f, 0.0f), 1},   // height does not count
      {3, at_bearing(240.0f), 2},
      {1, at_bearing(200.0f), 0},
  };
  for (const Case& c : cases) {
    Engine e;
    register_camera_components(e.registry());
    GameObject& o = e.create_object("Target");
    o.set_active(false);
    auto& d = e.add_component<TargetDistributor>(o);
    d.arcsCount = c.arcs;
    o.set_active(true);
    Follower f;
    f.requiredPoint = c.point;
    EXPECT_EQ(d.GetFreeArcIndex(f), c.arc)
        << c.arcs << " arcs, point " << c.point.x << "," << c.point.y << "," << c.point.z;
  }
}

TEST_F(TargetDistributorTest, TheBearingIsTakenFromTheTargetsPosition) {
  auto& d = make(4, Vec3(10.0f, 0.0f, 10.0f));
  Follower f;
  f.requiredPoint = Vec3(10.0f, 0.0f, 4.0f);  // behind the target, though ahead of the origin
  EXPECT_EQ(d.GetFreeArcIndex(f), 2);
}

TEST_F(TargetDistributorTest, TakenArcsSendTheSearchToNeighboursLowerFirst) {
  auto& d = make(8);
  Follower f;
  f.requiredPoint = at_bearing(90.0f);  // arc 2
  // Each search takes an arc: 2, then 1, 3, 0, 4, 7, 5, and the opposite one, 6, last.
  std::vector<int> order;
  for (int i = 0; i < 8; ++i) order.push_back(d.GetFreeArcIndex(f));
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3, 0, 4, 7, 5, 6}));
  // Every arc taken: nothing left, nothing changed.
  EXPECT_EQ(d.GetFreeArcIndex(f), -1);
  EXPECT_EQ(taken(d).size(), 8u);
}

TEST_F(TargetDistributorTest, OddCountsSearchEveryArcOnce) {
  auto& d = make(5);
  Follower f;
  f.requiredPoint = at_bearing(0.0f);
  std::vector<int> order;
  for (int i = 0; i < 6; ++i) order.push_back(d.GetFreeArcIndex(f));
  EXPECT_EQ(order, (std::vector<int>{0, 4, 1, 3, 2, -1}));
}

TEST_F(TargetDistributorTest, OneArcHasNoNeighbours) {
  auto& d = make(1);
  Follower f;
  f.requiredPoint = at_bearing(180.0f);
  EXPECT_EQ(d.GetFreeArcIndex(f), 0);
  EXPECT_EQ(d.GetFreeArcIndex(f), -1);
  d.FreeIndex(0);
  EXPECT_EQ(d.GetFreeArcIndex(f), 0);
}

TEST_F(TargetDistributorTest, AssignmentPassKeepsEachFollowerOnItsArc) {
  auto& d = make(4);
  auto a = d.RegisterNewFollower();
  auto b = d.RegisterNewFollower();
  EXPECT_EQ(a->distributor.get(), &d);
  EXPECT_EQ(a->assignedSlot, -1);
  EXPECT_FALSE(a->requireSlot);
  a->requireSlot = b->requireSlot = true;
  a->requiredPoint = b->requiredPoint = at_bearing(0.0f);
  engine.frame(0.02f);
  EXPECT_EQ(a->assignedSlot, 0);
  EXPECT_EQ(b->assignedSlot, 3);  // arc 0 held by a, the lower neighbour comes first
  for (int i = 0; i < 5; ++i) engine.frame(0.02f);
  EXPECT_EQ(a->assignedSlot, 0);
  EXPECT_EQ(b->assignedSlot, 3);
  EXPECT_EQ(taken(d), (std::vector<int>{0, 3}));

  // b wants the left side now: it frees 3 and takes 1 in the same pass.
  b->requiredPoint = at_bearing(90.0f);
  engine.frame(0.02f);
  EXPECT_EQ(b->assignedSlot, 1);
  EXPECT_EQ(taken(d), (std::vector<int>{0, 1}));
}

TEST_F(TargetDistributorTest, AllArcsTakenGivesMinusOneAndLeavesOthersAlone) {
  auto& d = make(2);
  std::vector<std::shared_ptr<Follower>> f;
  for (int i = 0; i < 3; ++i) {
    f.push_back(d.RegisterNewFollower());
    f.back()->requireSlot = true;
    f.back()->requiredPoint = at_bearing(0.0f);
  }
  for (int i = 0; i < 3; ++i) engine.frame(0.02f);
  EXPECT_EQ(f[0]->assignedSlot, 0);
  EXPECT_EQ(f[1]->assignedSlot, 1);
  EXPECT_EQ(f[2]->assignedSlot, -1);
  EXPECT_EQ(taken(d), (std::vector<int>{0, 1}));
}

TEST_F(TargetDistributorTest, AFollowerThatStopsAskingKeepsItsNumberButNotItsArc) {
  auto& d = make(4);
  auto a = d.RegisterNewFollower();
  auto b = d.RegisterNewFollower();
  a->requireSlot = true;
  a->requiredPoint = at_bearing(0.0f);
  engine.frame(0.02f);
  ASSERT_EQ(a->assignedSlot, 0);

  a->requireSlot = false;
  b->requireSlot = true;
  b->requiredPoint = at_bearing(0.0f);
  engine.frame(0.02f);
  EXPECT_EQ(a->assignedSlot, 0);  // stale, not reset
  EXPECT_EQ(b->assignedSlot, 0);  // the same arc, given to b in the same pass
  // Every pass a frees "its" arc 0 again before b searches, so b keeps finding it.
  engine.frame(0.02f);
  EXPECT_EQ(b->assignedSlot, 0);
  EXPECT_EQ(taken(d), (std::vector<int>{0}));
}

TEST_F(TargetDistributorTest, UnregisterFreesTheNamedArcAndRemovesOnlyListedFollowers) {
  auto& d = make(4);
  auto a = d.RegisterNewFollower();
  auto b = d.RegisterNewFollower();
  a->requireSlot = true;
  a->requiredPoint = at_bearing(90.0f);
  engine.frame(0.02f);
  ASSERT_EQ(a->assignedSlot, 1);

  d.UnregisterFollower(*a);
  EXPECT_TRUE(d.is_free(1));
  EXPECT_EQ(a->assignedSlot, 1);  // left as it was
  ASSERT_EQ(d.followers().size(), 1u);
  EXPECT_EQ(d.followers()[0], b);

  // b has no slot: nothing freed.
  Follower taker;
  taker.requiredPoint = at_bearing(180.0f);
  ASSERT_EQ(d.GetFreeArcIndex(taker), 2);
  d.UnregisterFollower(*b);
  EXPECT_FALSE(d.is_free(2));
  EXPECT_TRUE(d.followers().empty());

  // Not in the list: the list stays, but the arc it names is freed all the same.
  Follower stranger;
  stranger.assignedSlot = 2;
  d.UnregisterFollower(stranger);
  EXPECT_TRUE(d.is_free(2));
  EXPECT_TRUE(d.followers().empty());
}

TEST_F(TargetDistributorTest, ReEnableFreesEveryArcAndForgetsEveryone) {
  auto& d = make(4);
  auto a = d.RegisterNewFollower();
  a->requireSlot = true;
  a->requiredPoint = at_bearing(0.0f);
  engine.frame(0.02f);
  ASSERT_EQ(taken(d), (std::vector<int>{0}));

  // Disabled: no passes, the tables and the list stay as they were.
  d.set_enabled(false);
  a->requiredPoint = at_bearing(180.0f);
  engine.frame(0.02f);
  EXPECT_EQ(a->assignedSlot, 0);
  EXPECT_EQ(taken(d), (std::vector<int>{0}));
  EXPECT_EQ(d.followers().size(), 1u);

  d.arcsCount = 6;
  d.set_enabled(true);
  EXPECT_TRUE(taken(d).empty());
  EXPECT_TRUE(d.followers().empty());
  EXPECT_EQ(d.arc_count(), 6);
  EXPECT_EQ(a->distributor.get(), &d);  // the follower still names it
  engine.frame(0.02f);
  EXPECT_EQ(a->assignedSlot, 0);  // forgotten: no pass touches it any more
}

TEST_F(TargetDistributorTest, BadCountsAndIndicesAreLoggedAndIgnored) {
  auto& none = make(0);
  EXPECT_TRUE(log.contains("arcsCount is 0"));
  EXPECT_EQ(none.arc_count(), 0);
  auto f = none.RegisterNewFollower();
  f->requireSlot = true;
  engine.frame(0.02f);
  EXPECT_EQ(f->assignedSlot, -1);
  EXPECT_EQ(none.GetDirection(0), Vec3(0.0f));

  auto& d = make(4);
  log.lines.clear();
  EXPECT_EQ(d.GetDirection(4), Vec3(0.0f));
  EXPECT_EQ(d.GetDirection(-1), Vec3(0.0f));
  d.FreeIndex(99);
  EXPECT_EQ(log.count(LogLevel::error), 1u);  // reported once per enable
  EXPECT_TRUE(log.contains("GetDirection(4) names no arc"));

  // A slot number the owner wrote by hand is not freed out of bounds, and the search goes on.
  auto g = d.RegisterNewFollower();
  g->assignedSlot = 17;
  g->requireSlot = true;
  engine.frame(0.02f);
  EXPECT_EQ(g->assignedSlot, 0);

  // A count changed while enabled: the search stays inside the tables built at enable.
  d.arcsCount = 64;
  Follower h;
  h.requiredPoint = at_bearing(300.0f);
  EXPECT_EQ(d.GetFreeArcIndex(h), 3);

  // A point that is not a point gets nothing rather than a wild index.
  Follower nan;
  nan.requiredPoint = Vec3(std::nanf(""), 0.0f, 1.0f);
  EXPECT_EQ(d.GetFreeArcIndex(nan), -1);
  EXPECT_TRUE(log.contains("not a finite point"));
}

// Reads a follower's slot in its own late update, as a follower's owner would.
class SlotReader : public Component {
 public:
  std::shared_ptr<TargetDistributor::TargetFollower> follower;
  int seen = -2;
  void late_update() override { seen = follower->assignedSlot; }
};

TEST_F(TargetDistributorTest, OwnersSeeTheSlotInTheSameFramesLateUpdate) {
  // The reader is created first, so only the distributor's order of -1 puts its pass before.
  GameObject& o = engine.create_object("Owner");
  auto& reader = engine.add_component<SlotReader>(o);
  auto& d = make(4);
  reader.follower = d.RegisterNewFollower();
  reader.follower->requireSlot = true;
  reader.follower->requiredPoint = at_bearing(180.0f);
  engine.frame(0.02f);
  EXPECT_EQ(reader.seen, 2);
}

}  // namespace
}  // namespace rl
