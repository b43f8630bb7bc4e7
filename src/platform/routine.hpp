#pragma once
// Timed routines: C++20 coroutines owned by a component and resumed by the engine once per frame,
// after the frame's delayed calls (docs/architecture.md). A routine waits with
//   co_await seconds(0.03f);   // resumes in the first frame at least that much game time later
//   co_await next_frame();     // resumes in the next frame
// Stopping a routine (or destroying its owner) destroys its frame, running its locals' destructors.
// Frames come from a small free-list pool, so starting a routine every frame allocates nothing
// once the pool has grown.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace rl {

struct WaitSeconds {
  float seconds = 0.0f;
};
struct WaitNextFrame {};

inline WaitSeconds seconds(float s) {
  return WaitSeconds{s};
}
inline WaitNextFrame next_frame() {
  return WaitNextFrame{};
}

struct RoutineHandle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

class RoutineRunner;

class Routine {
 public:
  struct promise_type {
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(WaitSeconds w);
    std::suspend_always await_transform(WaitNextFrame);

    RoutineRunner* runner = nullptr;
    double wake_time = 0.0;        // game time at which a timed wait ends
    std::uint64_t wait_frame = 0;  // frame number a next-frame wait was asked in
    bool waits_frame = false;
    std::exception_ptr error;
  };
  using Coroutine = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Coroutine h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = o.handle_;
      o.handle_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  Coroutine release() {
    Coroutine h = handle_;
    handle_ = {};
    return h;
  }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Coroutine handle_;
};

}  // namespace rl
