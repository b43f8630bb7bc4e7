#pragma once
// Counts the heap allocations Bullet makes, through its own allocator hook (Bullet allocates with
// malloc, which a counting operator new does not see). Benchmarks and tests call
// install_physics_allocation_counter() once, then compare counts around the code they measure.

#include <cstdint>

namespace rl {

// Routes Bullet's allocations through a counter (still malloc underneath, so memory allocated
// before the call is freed correctly after it). Later calls do nothing.
void install_physics_allocation_counter();

// Allocations Bullet made since the counter was installed (0 if it never was).
std::uint64_t physics_allocation_count();

}  // namespace rl
