// Slot pools and the handles built on them: a freed slot's old id finds nothing, even once the
// slot is reused; each engine's objects live in that engine's table, and a reference kept past
// its engine (as a class-wide Instance is) reads empty instead of finding another engine's object.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine.hpp"
#include "platform/slot_pool.hpp"

namespace rl {
namespace {

TEST(SlotPool, AFreedSlotIsReusedUnderANewGenerationAndTheOldIdFindsNothing) {
  SlotPool<int> pool;
  EXPECT_EQ(pool.find(SlotId{}), nullptr);  // the default id names nothing

  const SlotId a = pool.add(10), b = pool.add(20);
  EXPECT_NE(a.index, 0u);
  EXPECT_EQ(*pool.find(a), 10);
  EXPECT_TRUE(pool.remove(a));
  EXPECT_FALSE(pool.remove(a));  // twice frees nothing
  EXPECT_EQ(pool.find(a), nullptr);

  const SlotId c = pool.add(30);
  EXPECT_EQ(c.index, a.index);
  EXPECT_NE(c.generation, a.generation);
  EXPECT_EQ(pool.find(a), nullptr);
  EXPECT_FALSE(pool.remove(a));  // the stale id does not free the slot's new value
  EXPECT_EQ(*pool.find(c), 30);
  EXPECT_EQ(*pool.find(b), 20);
  EXPECT_EQ(pool.size(), 2u);

  std::vector<int> walked;
  pool.for_each([&](int v) { walked.push_back(v); });
  EXPECT_EQ(walked, (std::vector<int>{30, 20}));  // slot order, not insertion order
}

// A value whose destructor adds to the pool it is being removed from (a routine whose locals
// start another routine as they go) must find the pool in order.
struct Reentrant {
  SlotPool<Reentrant>* pool = nullptr;
  std::unique_ptr<int> payload;
  Reentrant() = default;
  Reentrant(SlotPool<Reentrant>* p, int v) : pool(p), payload(std::make_unique<int>(v)) {}
  Reentrant(Reentrant&&) = default;
  Reentrant& operator=(Reentrant&&) = default;
  ~Reentrant() {
    if (pool && payload) pool->add(Reentrant{});
  }
};

TEST(SlotPool, AValueIsDestroyedOnlyOnceItsSlotIsFree) {
  SlotPool<Reentrant> pool;
  const SlotId a = pool.add(Reentrant{&pool, 1});
  ASSERT_TRUE(pool.remove(a));
  EXPECT_EQ(pool.size(), 1u);  // only what the destructor added
  EXPECT_EQ(pool.find(a), nullptr);
}

class Marker : public Component {};

EngineConfig quiet_config() {
  EngineConfig c;
  c.assets_root = ".";
  return c;
}

TEST(HandleTable, EachEngineResolvesOnlyItsOwnObjectsAndAReferenceOutlivingItsEngineReadsEmpty) {
  Ref<GameObject> first_object;
  Ref<Marker> first_marker;
  Engine second(quiet_config());
  GameObject& other = second.create_object("other");
  second.registry().add<Marker>("Marker");
  second.add_component<Marker>(other);
  {
    Engine first(quiet_config());
    first.registry().add<Marker>("Marker");
    GameObject& o = first.create_object("mine");
    first_object = o;
    first_marker = first.add_component<Marker>(o);
    // Both engines made their first object in the same slot of their own table.
    EXPECT_EQ(o.handle().index, other.handle().index);
    EXPECT_EQ(first_object.get(), &o);
    EXPECT_EQ(first.handles().live_count(), 2u);
    EXPECT_EQ(second.handles().live_count(), 2u);
  }
  EXPECT_FALSE(first_object.alive());
  EXPECT_FALSE(first_marker.alive());
  EXPECT_THROW(first_marker->object(), MissingReference);
  EXPECT_EQ(Ref<GameObject>(other).get(), &other);

  // A later engine reuses nothing of the gone one: the old reference stays empty.
  Engine third(quiet_config());
  third.create_object("later");
  EXPECT_FALSE(first_object.alive());
}

}  // namespace
}  // namespace rl
