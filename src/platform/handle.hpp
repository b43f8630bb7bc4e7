#pragma once
// Generation-checked handles. Every scene object and component owns a slot in its engine's handle
// table; destroying it bumps the slot's generation, so every handle to it reads empty from then
// on, and a reused slot is never mistaken for the old owner. A handle also names its table: one
// kept past its engine (a class-wide Instance outlives every engine of a test run) reads empty
// once that engine is gone, and never finds an owner in another engine's table.

#include <cstdint>
#include <vector>

#include "platform/slot_pool.hpp"

namespace rl {

class Lifetime;

struct Handle {
  std::uint32_t table = 0;  // the id of the table it was made in; 0 is no table: an empty handle
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  friend bool operator==(const Handle&, const Handle&) = default;
};

// One engine's table of objects and components (the engine owns it; it outlives them).
class HandleTable {
 public:
  HandleTable();
  ~HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  Handle acquire(Lifetime* owner);
  void release(Handle h);
  std::size_t live_count() const { return pool_.size(); }

  // The live owner a handle names, in whichever table it was made; nullptr once the owner or its
  // table is gone. A program has one engine, tests a few at a time, so the scan is short.
  static Lifetime* resolve(Handle h) {
    if (h.table == 0) return nullptr;
    for (const HandleTable* t : live_tables()) {
      if (t->id_ != h.table) continue;
      Lifetime* const* owner = t->pool_.find(SlotId{h.index, h.generation});
      return owner ? *owner : nullptr;
    }
    return nullptr;
  }

 private:
  static std::vector<HandleTable*>& live_tables() {
    static std::vector<HandleTable*> tables;
    return tables;
  }
  std::uint32_t id_;
  SlotPool<Lifetime*> pool_;
};

// Base of everything a handle can name. It joins its engine's table when it enters the engine
// (an object when it is made, a component when it is put on an object) and holds that slot for
// its whole life; until then its handle is empty.
class Lifetime {
 public:
  Lifetime() = default;
  explicit Lifetime(HandleTable& table) { join(table); }
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  ~Lifetime() { expire(); }

  void join(HandleTable& table) {
    table_ = &table;
    handle_ = table.acquire(this);
  }
  Handle handle() const { return handle_; }
  // Ends this owner's life early (destroy takes effect before the memory goes): handles read empty.
  void expire() {
    if (table_) table_->release(handle_);
    table_ = nullptr;
    handle_ = {};
  }

 private:
  HandleTable* table_ = nullptr;
  Handle handle_;
};

}  // namespace rl
