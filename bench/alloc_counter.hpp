#pragma once
// Counts heap allocations in a benchmark binary: the global operator new is replaced in
// alloc_counter.cpp. Read the count before and after the code under test.

#include <cstdint>

namespace rl::bench {

std::uint64_t allocations();

}  // namespace rl::bench
