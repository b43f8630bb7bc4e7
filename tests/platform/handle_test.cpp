// Slot pools and the handles built on them: a freed slot's old id finds nothing, even once the
// slot is reused; each engine's objects live in that engine's table, and a reference names its
// table, so one engine's references never find another engine's objects, not even those of a
// later engine built where an earlier one stood.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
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

TEST(HandleTable, EachEngineResolvesOnlyItsOwnObjects) {
  Engine first(quiet_config()), second(quiet_config());
  first.registry().add<Marker>("Marker");
  second.registry().add<Marker>("Marker");
  GameObject& mine = first.create_object("mine");
  GameObject& other = second.create_object("other");
  const Ref<GameObject> mine_ref = mine, other_ref = other;
  const Ref<Marker> marker = first.add_component<Marker>(mine);
  // Both engines made their first object in the same slot of their own table.
  EXPECT_EQ(mine.handle().index, other.handle().index);
  EXPECT_EQ(mine_ref.get(), &mine);
  EXPECT_EQ(other_ref.get(), &other);
  EXPECT_EQ(first.handles().live_count(), 2u);
  EXPECT_EQ(second.handles().live_count(), 1u);

  // Gone in one engine, the slot reused by the next object there: the old reference stays empty,
  // and the other engine's object in the same slot is untouched.
  first.destroy(mine);
  first.frame(0.02f);
  EXPECT_FALSE(mine_ref.alive());
  EXPECT_FALSE(marker.alive());
  EXPECT_THROW(marker->object(), MissingReference);
  GameObject& later = first.create_object("later");
  EXPECT_EQ(later.handle().index, mine_ref.handle().index);
  EXPECT_FALSE(mine_ref.alive());
  EXPECT_EQ(other_ref.get(), &other);
}

// A reference kept past its engine is a fault of its holder, but it must read empty rather than
// name whatever the next engine built in the same place put in the same slot: same table address,
// same slot index, same generation.
TEST(HandleTable, AReferenceFromAnEarlierEngineInTheSamePlaceFindsNothing) {
  std::optional<Engine> engine(std::in_place, quiet_config());
  const HandleTable* first_table = &engine->handles();
  const Ref<GameObject> kept = engine->create_object("kept");
  ASSERT_TRUE(kept.alive());
  engine.reset();

  engine.emplace(quiet_config());
  ASSERT_EQ(&engine->handles(), first_table);
  GameObject& now = engine->create_object("now");
  ASSERT_EQ(now.handle().index, kept.handle().index);
  ASSERT_EQ(now.handle().generation, kept.handle().generation);
  EXPECT_FALSE(kept.alive());
  EXPECT_EQ(Ref<GameObject>(now).get(), &now);
  EXPECT_EQ(engine->handles().live_count(), 1u);
}

}  // namespace
}  // namespace rl
