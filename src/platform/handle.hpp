#pragma once
// Generation-checked handles. Every scene object and component owns a slot in its engine's handle
// table; destroying it bumps the slot's generation, so every handle to it reads empty from then
// on, and a reused slot is never mistaken for the old owner. A handle names its table directly, so
// resolving one is an index into that table: one engine's handles never find another engine's
// objects. The engine owns its table and everything that holds its handles, so a handle does not
// outlive its table; and should one be kept past its engine by mistake, the table's serial, which
// no later table shares, keeps it from finding an object of the next engine built in the same
// place (same table address, same slot, same generation).

#include <cstdint>

#include "platform/slot_pool.hpp"

namespace rl {

class HandleTable;
class Lifetime;

struct Handle {
  HandleTable* table = nullptr;  // the table it was made in; none: an empty handle
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  std::uint32_t serial = 0;  // that table's serial
  friend bool operator==(const Handle&, const Handle&) = default;
};

// One engine's table of objects and components (the engine owns it; it outlives them).
class HandleTable {
 public:
  HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  Handle acquire(Lifetime* owner) {
    const SlotId id = pool_.add(owner);
    return Handle{this, id.index, id.generation, serial_};
  }
  void release(Handle h) {
    if (h.table == this && h.serial == serial_) pool_.remove(SlotId{h.index, h.generation});
  }
  std::size_t live_count() const { return pool_.size(); }
  std::uint32_t serial() const { return serial_; }

  // The live owner a handle names, or nullptr once the owner is gone (or for an empty handle).
  static Lifetime* resolve(Handle h) {
    if (!h.table || h.table->serial_ != h.serial) return nullptr;
    Lifetime* const* owner = h.table->pool_.find(SlotId{h.index, h.generation});
    return owner ? *owner : nullptr;
  }

 private:
  std::uint32_t serial_;  // unique among the process's tables, never 0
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

  void join(HandleTable& table) { handle_ = table.acquire(this); }
  Handle handle() const { return handle_; }
  // Ends this owner's life early (destroy takes effect before the memory goes): handles read empty.
  void expire() {
    if (handle_.table) handle_.table->release(handle_);
    handle_ = {};
  }

 private:
  Handle handle_;
};

}  // namespace rl
