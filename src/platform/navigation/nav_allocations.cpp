/*
 * Swaps in malloc-based hooks for both libraries that bump one shared atomic counter; frees are
 * not counted.
 */
#include "platform/navigation/nav_allocations.hpp"

#include <DetourAlloc.h>
#include <RecastAlloc.h>

#include <atomic>
#include <cstdlib>

namespace rl {
namespace {

std::atomic<std::uint64_t> g_count{0};
std::atomic<bool> g_installed{false};

void* detour_alloc(std::size_t size, dtAllocHint) {
  g_count.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void* recast_alloc(std::size_t size, rcAllocHint) {
  g_count.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void release(void* ptr) {
  std::free(ptr);
}

}  // namespace

void install_navigation_allocation_counter() {
  // The atomic exchange lets just the first caller through, even when several threads race to
  // install the hooks.
  if (g_installed.exchange(true)) return;
  dtAllocSetCustom(detour_alloc, release);
  rcAllocSetCustom(recast_alloc, release);
}

std::uint64_t navigation_allocation_count() {
  return g_count.load(std::memory_order_relaxed);
}

}  // namespace rl
