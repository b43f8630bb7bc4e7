/*
 * Replaces Bullet's allocator with malloc plus an atomic counter, leaving free to release the
 * memory.
 */
#include "platform/physics/physics_allocations.hpp"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>

namespace rl {
namespace {

std::atomic<std::uint64_t> g_count{0};
std::atomic<bool> g_installed{false};

void* counted_alloc(std::size_t size) {
  g_count.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void release(void* ptr) {
  std::free(ptr);
}

}  // namespace

void install_physics_allocation_counter() {
  // exchange() returns the old value, so just the first caller goes on, even when threads race.
  if (g_installed.exchange(true)) return;
  btAlignedAllocSetCustom(counted_alloc, release);
}

std::uint64_t physics_allocation_count() {
  return g_count.load(std::memory_order_relaxed);
}

}  // namespace rl
