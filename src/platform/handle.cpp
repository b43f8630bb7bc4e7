#include "platform/handle.hpp"

#include <atomic>

namespace rl {

namespace {

// The serial of the next handle table. It is the one value the process's engines share, and it
// only tells their tables apart: it holds nothing of any engine's game.
std::atomic<std::uint32_t> g_next_serial{1};

}  // namespace

HandleTable::HandleTable() {
  std::uint32_t s;
  do {
    s = g_next_serial.fetch_add(1, std::memory_order_relaxed);
  } while (s == 0);  // 0 is the empty handle's
  serial_ = s;
}

}  // namespace rl
