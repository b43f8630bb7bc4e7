// Per-frame cost of the engine's loop against a plain loop doing the same work, delayed calls
// and routines against a std::function call, and heap allocations per frame.
//
//   build/default/bench/engine_bench                       Google Benchmark figures
//   valgrind --tool=callgrind build/default/bench/engine_bench --frames=N
//            --mode=engine|plain|empty|call|request|function   instruction counts (scripts/bench)

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "platform/engine.hpp"

namespace rl {
namespace {

// The shape of the game's level scripts: a countdown tested against a few windows every frame.
struct Windows {
  static bool in(float c, float lo, float hi) { return lo <= c && c <= hi; }
  // The windows do not overlap, so a step scores at most one hit: a countdown of 16.5 scores one,
  // 20 scores none. The tests use the value from before the decrement.
  static int step(float& countdown, float dt) {
    int hits = 0;
    const float c = countdown;
    if (in(c, 39.0f, 40.0f)) ++hits;
    if (in(c, 29.0f, 30.0f)) ++hits;
    if (in(c, 16.0f, 17.0f)) ++hits;
    if (in(c, 0.0f, 1.0f)) ++hits;
    countdown = c > 0.0f ? c - dt : 50.0f;  // wraps so the benchmark stays in steady state
    return hits;
  }
};

// Does the same arithmetic as the PlainScript loop, so the difference between the two is the
// engine's cost of reaching update() and reading the delta time.
class CountdownScript : public Component {
 public:
  float CountDown = 50.0f;
  int hits = 0;
  void update() override { hits += Windows::step(CountDown, engine().delta_time()); }
};

class Target : public Component {
 public:
  int calls = 0;
  void poke() { ++calls; }
  // Never finishes: each resumption runs to the next co_await, so a frame pays for one resume and
  // one suspend.
  Routine loop() {
    for (;;) co_await next_frame();
  }
};

struct PlainScript {
  float CountDown = 50.0f;
  int hits = 0;
};

constexpr int kComponents = 1000;
constexpr float kDt = 1.0f / 60.0f;

std::unique_ptr<Engine> make_engine(int scripts) {
  auto engine = std::make_unique<Engine>();
  // The benchmarks look poke up by this exact string and dereference the result, so the
  // registration has to come before any find_method("poke").
  engine->registry().add<Target>("Target").method<&Target::poke>("poke");
  for (int i = 0; i < scripts; ++i) {
    GameObject& o = engine->create_object("script");
    auto& s = engine->add_component<CountdownScript>(o);
    // Spreads the starting values from 50 down to 1, repeating every 50 scripts (i = 49 gives 1, i
    // = 50 gives 50 again), so the scripts do not all enter a window in the same frame.
    s.CountDown = 50.0f - static_cast<float>(i % 50);
  }
  // One frame is spent here so that the new scripts' first frame stays out of the callers'
  // measurements.
  engine->frame(kDt);
  return engine;
}

void BM_EngineFrame1000Scripts(benchmark::State& state) {
  auto engine = make_engine(kComponents);
  for (auto _ : state) engine->frame(kDt);
  // A rate that is then inverted gives seconds per component update: 1,000 iterations of 1,000
  // components in 10 ms is 0.01 / 1,000,000, or 10 ns.
  state.counters["ns/component"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kComponents,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineFrame1000Scripts);

void BM_PlainLoop1000Scripts(benchmark::State& state) {
  std::vector<PlainScript> scripts(kComponents);
  for (int i = 0; i < kComponents; ++i)
    scripts[static_cast<std::size_t>(i)].CountDown = 50.0f - static_cast<float>(i % 50);
  for (auto _ : state) {
    for (auto& s : scripts) s.hits += Windows::step(s.CountDown, kDt);
    // Together with the clobber below, this makes the compiler treat the array as read after every
    // pass, so it cannot drop or merge the stores.
    benchmark::DoNotOptimize(scripts.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns/component"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kComponents,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoop1000Scripts);

void BM_EmptyFrame(benchmark::State& state) {
  // With no scripts, what remains is the fixed cost of a frame, the baseline for the benchmarks
  // that run a frame per iteration.
  auto engine = make_engine(0);
  for (auto _ : state) engine->frame(kDt);
}
BENCHMARK(BM_EmptyFrame);

void BM_StdFunctionCall(benchmark::State& state) {
  Target t;
  std::function<void()> f = [&t] { t.poke(); };
  // Hides the callable from the optimiser, which could otherwise see the lambda and inline the
  // call being measured.
  benchmark::DoNotOptimize(f);
  for (auto _ : state) f();
  benchmark::DoNotOptimize(t.calls);
}
BENCHMARK(BM_StdFunctionCall);

// Request and fire one delayed call per iteration: the method was resolved at request.
void BM_DelayedCallRequestAndFire(benchmark::State& state) {
  auto engine = make_engine(0);
  GameObject& o = engine->create_object("t");
  auto& t = engine->add_component<Target>(o);
  // Looked up once, outside the loop, so the search by name is not part of the cost per call.
  const MethodInfo* poke = t.type().find_method("poke");
  engine->frame(kDt);
  for (auto _ : state) {
    engine->invoke(t, *poke, 0.0f);
    engine->frame(kDt);
  }
  state.counters["calls"] = t.calls;
}
BENCHMARK(BM_DelayedCallRequestAndFire);

void BM_RoutineResumeInFrame(benchmark::State& state) {
  auto engine = make_engine(0);
  GameObject& o = engine->create_object("t");
  auto& t = engine->add_component<Target>(o);
  // Started once before timing; each timed frame then resumes the same routine, and the figure
  // includes the rest of the frame.
  t.start_routine(t.loop());
  for (auto _ : state) engine->frame(kDt);
}
BENCHMARK(BM_RoutineResumeInFrame);

void BM_Request10000DelayedCalls(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // A new engine for every iteration keeps requests from piling up across iterations; building
    // it is left out of the time.
    auto engine = make_engine(0);
    GameObject& o = engine->create_object("t");
    auto& t = engine->add_component<Target>(o);
    const MethodInfo* poke = t.type().find_method("poke");
    state.ResumeTiming();
    // Delays climb from 1.0 to 1.9999 s and no frame is run, so nothing fires and only the
    // requests are timed.
    for (int i = 0; i < 10000; ++i)
      engine->invoke(t, *poke, 1.0f + 0.0001f * static_cast<float>(i));
    state.PauseTiming();
    // Destroys the engine with its 10,000 pending calls while the clock is stopped. The references
    // o and t must not be used after this.
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["ns/request"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 10000,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Request10000DelayedCalls);

void BM_Dispatch10000DelayedCalls(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = make_engine(0);
    GameObject& o = engine->create_object("t");
    auto& t = engine->add_component<Target>(o);
    const MethodInfo* poke = t.type().find_method("poke");
    for (int i = 0; i < 10000; ++i) engine->invoke(t, *poke, 0.0f);
    state.ResumeTiming();
    engine->frame(kDt);  // all 10,000 fall due in this frame
    state.PauseTiming();
    // Read before the reset below, because the component goes away with the engine. A short count
    // would make the figure per call meaningless.
    if (t.calls != 10000) state.SkipWithError("not all calls ran");
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["ns/dispatch"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 10000,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Dispatch10000DelayedCalls);

void BM_AllocationsPerFrame(benchmark::State& state) {
  auto engine = make_engine(kComponents);
  GameObject& o = engine->create_object("t");
  auto& t = engine->add_component<Target>(o);
  t.start_routine(t.loop());
  // Two seconds of game time let buffers that grow on first use settle before the allocation count
  // is taken.
  for (int i = 0; i < 120; ++i) engine->frame(kDt);
  const std::uint64_t before = bench::allocations();
  std::int64_t frames = 0;
  for (auto _ : state) {
    engine->frame(kDt);
    ++frames;
  }
  // An average, so rare allocations show as a fraction: 3 over 1,000 frames gives 0.003.
  state.counters["allocs/frame"] =
      static_cast<double>(bench::allocations() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_AllocationsPerFrame);

// For callgrind: run N frames of one mode and exit, so two runs' difference is per frame.
int run_frames(const char* mode, long frames) {
  // This mode and "function" return before any engine is built, so their instruction counts hold
  // no engine setup.
  if (std::strcmp(mode, "plain") == 0) {
    std::vector<PlainScript> scripts(kComponents);
    for (long f = 0; f < frames; ++f) {
      for (auto& s : scripts) s.hits += Windows::step(s.CountDown, kDt);
      benchmark::DoNotOptimize(scripts.data());
    }
    return 0;
  }
  if (std::strcmp(mode, "function") == 0) {  // N calls through a std::function
    Target t;
    std::function<void()> f = [&t] { t.poke(); };
    benchmark::DoNotOptimize(f);
    for (long i = 0; i < frames; ++i) {
      // Repeated on every pass so that the compiler cannot carry over what it knew of the callable
      // from the pass before.
      benchmark::DoNotOptimize(f);
      f();
    }
    benchmark::DoNotOptimize(t.calls);
    return 0;
  }
  // Only "engine" gets scripts. "empty" is not tested by name: like any unrecognised mode, it
  // falls through to the frame loop at the end with no scripts.
  auto engine = make_engine(std::strcmp(mode, "engine") == 0 ? kComponents : 0);
  if (std::strcmp(mode, "call") == 0 || std::strcmp(mode, "request") == 0) {
    // "call": a delayed call requested and fired in each of N frames; "request": N requests of
    // calls falling due ever later, no frame (a frame's fire is then call - empty - request).
    GameObject& o = engine->create_object("t");
    auto& t = engine->add_component<Target>(o);
    const MethodInfo* poke = t.type().find_method("poke");
    engine->frame(kDt);
    const bool fire = std::strcmp(mode, "call") == 0;
    for (long f = 0; f < frames; ++f) {
      engine->invoke(t, *poke, fire ? 0.0f : 1000.0f + static_cast<float>(f));
      if (fire) engine->frame(kDt);
    }
    return 0;
  }
  for (long f = 0; f < frames; ++f) engine->frame(kDt);
  return 0;
}

}  // namespace
}  // namespace rl

int main(int argc, char** argv) {
  const char* mode = nullptr;
  long frames = 0;
  for (int i = 1; i < argc; ++i) {
    // The offsets 9 and 7 are the lengths of the prefixes. Text that is not a number gives 0
    // frames, which leaves only a mode's setup.
    if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::atol(argv[i] + 9);
    if (std::strncmp(argv[i], "--mode=", 7) == 0) mode = argv[i] + 7;
  }
  // Taken before the benchmark library is initialised, so a counted run does not include its work.
  // Without a mode, the frame count goes unused here.
  if (mode) return rl::run_frames(mode, frames);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
