#include <array>
#include <new>
#include <vector>

#include "platform/component.hpp"
#include "platform/due_time.hpp"
#include "platform/routine_runner.hpp"

namespace rl {

namespace {

// Free lists of coroutine frames by 64-byte size class; large frames go to the heap.
constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kClasses = 16;

struct FramePool {
  std::array<std::vector<void*>, kClasses> free;
  ~FramePool() {
    for (auto& list : free)
      for (void* p : list) ::operator delete(p);
  }
};

FramePool& pool() {
  static FramePool p;
  return p;
}

std::size_t size_class(std::size_t size) {
  return (size + kClassBytes - 1) / kClassBytes;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  std::size_t c = size_class(size);
  if (c >= kClasses) return ::operator new(size);
  auto& list = pool().free[c];
  if (!list.empty()) {
    void* p = list.back();
    list.pop_back();
    return p;
  }
  return ::operator new(c* kClassBytes);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) {
  std::size_t c = size_class(size);
  if (c >= kClasses) {
    ::operator delete(p);
    return;
  }
  pool().free[c].push_back(p);
}

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
  waits_frame = false;
  wake_time = (runner ? runner->now() : 0.0) + static_cast<double>(w.seconds);
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitNextFrame) {
  waits_frame = true;
  wait_frame = runner ? runner->frame() : 0;
  return {};
}

RoutineRunner::~RoutineRunner() {
  for (auto& s : slots_)
    if (s.live) s.coroutine.destroy();
}

RoutineHandle RoutineRunner::start(Component& owner, Routine routine) {
  Routine::Coroutine co = routine.release();
  if (!co) return {};
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.coroutine = co;
  s.owner = owner.handle();
  s.owner_ptr = &owner;
  s.live = true;
  ++running_;
  co.promise().runner = this;
  RoutineHandle h{index, s.generation};
  run(index);
  return h;
}

void RoutineRunner::run(std::uint32_t index) {
  Routine::Coroutine co = slots_[index].coroutine;
  co.resume();
  // The slot may have been stopped from inside the routine; only finish what is still ours.
  if (!slots_[index].live || slots_[index].coroutine != co) return;
  if (co.done()) {
    if (co.promise().error && on_error_) on_error_(*slots_[index].owner_ptr, co.promise().error);
    finish(index);
  }
}

void RoutineRunner::finish(std::uint32_t index) {
  Slot& s = slots_[index];
  Routine::Coroutine co = s.coroutine;
  s.coroutine = {};
  s.live = false;
  s.owner_ptr = nullptr;
  if (++s.generation == 0) s.generation = 1;
  free_.push_back(index);
  --running_;
  co.destroy();
}

void RoutineRunner::stop(RoutineHandle h) {
  if (h.index >= slots_.size()) return;
  Slot& s = slots_[h.index];
  if (!s.live || s.generation != h.generation) return;
  finish(h.index);
}

void RoutineRunner::stop_all(const Component& owner) {
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].live && slots_[i].owner_ptr == &owner) finish(i);
  }
}

void RoutineRunner::resume_due() {
  const std::size_t count = slots_.size();
  for (std::uint32_t i = 0; i < count; ++i) {
    Slot& s = slots_[i];
    if (!s.live) continue;
    const auto& p = s.coroutine.promise();
    const bool due = p.waits_frame ? p.wait_frame < frame_ : is_due(p.wake_time, now_);
    if (!due) continue;
    if (!HandleTable::get().resolve(s.owner)) {
      finish(i);
      continue;
    }
    run(i);
  }
}

}  // namespace rl
