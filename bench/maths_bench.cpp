// The maths functions the simulation calls most, one call at a time: the program's own portable
// copy (cmake/portable_maths.cmake, what every build runs) against the system's libm, looked up
// by name in the shared library so that both run in the same process on the same inputs.
// The whole simulation frame with one or the other is measured by levels_bench in two builds
// (docs/performance.md, "Portable maths").
#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>

namespace {

using Unary = float (*)(float);
using Binary = float (*)(float, float);
using UnaryD = double (*)(double);
using BinaryD = double (*)(double, double);

void* system_libm() {
  static void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  if (libm == nullptr) {
    std::fprintf(stderr, "maths_bench: cannot open libm.so.6: %s\n", dlerror());
    std::exit(1);
  }
  return libm;
}

template <typename F>
F system_function(const char* name) {
  void* found = dlsym(system_libm(), name);
  if (found == nullptr) {
    std::fprintf(stderr, "maths_bench: libm.so.6 has no %s\n", name);
    std::exit(1);
  }
  return reinterpret_cast<F>(found);
}

// Angles, stick values and exponents of the sizes a frame sees, spread so that no branch
// predictor learns one path.
template <typename T>
const std::array<T, 256>& inputs() {
  static const std::array<T, 256> values = [] {
    std::array<T, 256> v{};
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i] = static_cast<T>(-6.0 + 12.0 * static_cast<double>((i * 97) % 256) / 256.0);
    return v;
  }();
  return values;
}

template <typename T, typename F>
void run_unary(benchmark::State& state, F f) {
  const auto& in = inputs<T>();
  for (auto _ : state) {
    T sum = 0;
    for (T x : in) sum += f(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

template <typename T, typename F>
void run_binary(benchmark::State& state, F f) {
  const auto& in = inputs<T>();
  for (auto _ : state) {
    T sum = 0;
    for (std::size_t i = 0; i < in.size(); ++i)
      sum += f(in[i], std::fabs(in[(i + 1) % in.size()]) + T(0.5));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

// Each function twice: "portable" calls the name as the game does (bound to the program's copy),
// "system" the same name in libm.so.6.
#define RL_MATHS_BENCH(kind, type, fptr, name)         \
  void BM_##name##_portable(benchmark::State& s) {     \
    run_##kind<type>(s, static_cast<fptr>(::name));    \
  }                                                    \
  void BM_##name##_system(benchmark::State& s) {       \
    run_##kind<type>(s, system_function<fptr>(#name)); \
  }                                                    \
  BENCHMARK(BM_##name##_portable);                     \
  BENCHMARK(BM_##name##_system)

RL_MATHS_BENCH(unary, float, Unary, sinf);
RL_MATHS_BENCH(unary, float, Unary, cosf);
RL_MATHS_BENCH(unary, float, Unary, expf);
RL_MATHS_BENCH(binary, float, Binary, atan2f);
RL_MATHS_BENCH(binary, float, Binary, powf);
RL_MATHS_BENCH(unary, double, UnaryD, sin);
RL_MATHS_BENCH(unary, double, UnaryD, cos);
RL_MATHS_BENCH(unary, double, UnaryD, exp);
RL_MATHS_BENCH(binary, double, BinaryD, atan2);
RL_MATHS_BENCH(binary, double, BinaryD, pow);

}  // namespace

BENCHMARK_MAIN();
