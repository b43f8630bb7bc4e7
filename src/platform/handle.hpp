#pragma once
// Generation-checked handles. Every scene object and component owns a slot in one process-wide
// table; destroying it bumps the slot's generation, so every handle to it reads empty from then
// on, and a reused slot is never mistaken for the old owner. Single-threaded, like the game.

#include <cstdint>
#include <vector>

namespace rl {

class Lifetime;

struct Handle {
  std::uint32_t index = 0;  // 0 is never a live slot: a default handle is empty
  std::uint32_t generation = 0;
  friend bool operator==(const Handle&, const Handle&) = default;
};

class HandleTable {
 public:
  static HandleTable& get();

  Handle acquire(Lifetime* owner);
  void release(Handle h);
  Lifetime* resolve(Handle h) const {
    if (h.index == 0 || h.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[h.index];
    return s.generation == h.generation ? s.owner : nullptr;
  }
  std::size_t live_count() const { return live_; }

 private:
  HandleTable();
  struct Slot {
    Lifetime* owner = nullptr;
    std::uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
};

// Base of everything a handle can name: holds its own slot for its whole life.
class Lifetime {
 public:
  Lifetime() : handle_(HandleTable::get().acquire(this)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  ~Lifetime() { HandleTable::get().release(handle_); }

  Handle handle() const { return handle_; }
  // Ends this owner's life early (destroy takes effect before the memory goes): handles read empty.
  void expire() {
    HandleTable::get().release(handle_);
    handle_ = {};
  }

 private:
  Handle handle_;
};

}  // namespace rl
