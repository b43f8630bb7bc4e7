#include "platform/handle.hpp"

#include <algorithm>

namespace rl {

namespace {
// Table ids are never reused, so a handle from a table that is gone can never name a slot of a
// later one.
std::uint32_t next_table_id = 1;
}  // namespace

HandleTable::HandleTable() : id_(next_table_id++) {
  live_tables().push_back(this);
}

HandleTable::~HandleTable() {
  auto& tables = live_tables();
  tables.erase(std::find(tables.begin(), tables.end(), this));
}

Handle HandleTable::acquire(Lifetime* owner) {
  const SlotId id = pool_.add(owner);
  return Handle{id_, id.index, id.generation};
}

void HandleTable::release(Handle h) {
  if (h.table == id_) pool_.remove(SlotId{h.index, h.generation});
}

}  // namespace rl
