#pragma once
// Counts heap and Bullet allocations over a benchmark's iterations and reports them per
// iteration as the counters "heap_allocs" and "bullet_allocs".

#include <benchmark/benchmark.h>

#include <cstdint>

#include "alloc_counter.hpp"
#include "platform/physics/physics_allocations.hpp"

namespace rl::bench {

struct AllocationWatch {
  AllocationWatch() {
    install_physics_allocation_counter();
    heap = allocations();
    bullet = physics_allocation_count();
  }
  void report(benchmark::State& state) const {
    const double n = static_cast<double>(state.iterations());
    state.counters["heap_allocs"] = static_cast<double>(allocations() - heap) / n;
    state.counters["bullet_allocs"] = static_cast<double>(physics_allocation_count() - bullet) / n;
  }
  std::uint64_t heap;
  std::uint64_t bullet;
};

}  // namespace rl::bench
