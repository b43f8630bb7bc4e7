#include "platform/handle.hpp"

namespace rl {

HandleTable& HandleTable::get() {
  static HandleTable table;
  return table;
}

HandleTable::HandleTable() {
  slots_.resize(1);
}

Handle HandleTable::acquire(Lifetime* owner) {
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  slots_[index].owner = owner;
  ++live_;
  return Handle{index, slots_[index].generation};
}

void HandleTable::release(Handle h) {
  if (h.index == 0 || h.index >= slots_.size()) return;
  Slot& s = slots_[h.index];
  if (s.generation != h.generation) return;
  s.owner = nullptr;
  ++s.generation;
  if (s.generation == 0) s.generation = 1;
  free_.push_back(h.index);
  --live_;
}

}  // namespace rl
