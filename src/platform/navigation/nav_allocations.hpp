#pragma once
// Counts the heap allocations Recast and Detour make, through their own allocator hooks (they
// allocate with malloc, which a counting operator new does not see). Benchmarks and tests call
// install_navigation_allocation_counter() once, then compare counts around a frame.

#include <cstdint>

namespace rl {

// Routes Recast's and Detour's allocations through a counter (still malloc underneath, so memory
// allocated before the call is freed correctly after it). Later calls do nothing.
void install_navigation_allocation_counter();

// Allocations made by Recast and Detour since the counter was installed (0 if it never was).
std::uint64_t navigation_allocation_count();

}  // namespace rl
