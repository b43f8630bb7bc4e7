#pragma once
// The engine's one way of naming things that come and go: a pool of slots, each with a
// generation. Adding a value gives an id {slot, generation}; removing it bumps the slot's
// generation, so the old id finds nothing from then on, even once the slot holds a later value.
// Freed slots are reused last-freed first; slot 0 is never used, so a default id names nothing.
// The handle table of objects and components, the running routines and the physics world's
// colliders all keep their entries in one of these. Single-threaded, like the game.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace rl {

struct SlotId {
  std::uint32_t index = 0;  // 0 is never a live slot
  std::uint32_t generation = 0;
  friend bool operator==(const SlotId&, const SlotId&) = default;
};

template <class T>
class SlotPool {
 public:
  SlotPool() : slots_(1) {}

  SlotId add(T value) {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.value = std::move(value);
    s.live = true;
    ++live_;
    return SlotId{index, s.generation};
  }

  // Frees the slot an id names; the value is destroyed after the slot is free, so its destructor
  // may use the pool. A stale or empty id frees nothing and returns false.
  bool remove(SlotId id) {
    if (!find(id)) return false;
    Slot& s = slots_[id.index];
    [[maybe_unused]] T gone = std::move(s.value);
    s.value = T{};
    s.live = false;
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(id.index);
    --live_;
    return true;
  }

  // The live value an id names, or nullptr.
  T* find(SlotId id) {
    if (id.index == 0 || id.index >= slots_.size()) return nullptr;
    Slot& s = slots_[id.index];
    return s.live && s.generation == id.generation ? &s.value : nullptr;
  }
  const T* find(SlotId id) const { return const_cast<SlotPool*>(this)->find(id); }

  // Walking the slots in order: indices 1 to end() - 1; at() is nullptr for a free slot.
  std::uint32_t end() const { return static_cast<std::uint32_t>(slots_.size()); }
  T* at(std::uint32_t index) {
    Slot& s = slots_[index];
    return s.live ? &s.value : nullptr;
  }
  SlotId id_at(std::uint32_t index) const { return SlotId{index, slots_[index].generation}; }
  template <class F>
  void for_each(F&& f) {
    for (Slot& s : slots_)
      if (s.live) f(s.value);
  }

  std::size_t size() const { return live_; }

 private:
  struct Slot {
    T value{};
    std::uint32_t generation = 1;
    bool live = false;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
};

}  // namespace rl
