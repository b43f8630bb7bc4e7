#include <array>
#include <new>
#include <vector>

#include "platform/component.hpp"
#include "platform/due_time.hpp"
#include "platform/routine_runner.hpp"

namespace rl {

namespace {

// Free lists of coroutine frames by 64-byte size class; large frames go to the heap. A frame is
// made before the routine reaches its engine, so the lists are the thread's: an engine and its
// routines live on one thread, and engines on other threads keep lists of their own.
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
  thread_local FramePool p;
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
  slots_.for_each([](Slot& s) { s.coroutine.destroy(); });
}

RoutineHandle RoutineRunner::start(Component& owner, Routine routine) {
  Routine::Coroutine co = routine.release();
  if (!co) return {};
  const SlotId id = slots_.add(Slot{co, owner.handle(), &owner});
  co.promise().runner = this;
  run(id);
  return RoutineHandle{id.index, id.generation};
}

void RoutineRunner::run(SlotId id) {
  Routine::Coroutine co = slots_.find(id)->coroutine;
  co.resume();
  // The routine may have been stopped from inside itself; only finish what is still ours.
  const Slot* s = slots_.find(id);
  if (!s || !co.done()) return;
  if (co.promise().error && on_error_) on_error_(*s->owner_ptr, co.promise().error);
  finish(id);
}

void RoutineRunner::finish(SlotId id) {
  Routine::Coroutine co = slots_.find(id)->coroutine;
  slots_.remove(id);
  co.destroy();
}

void RoutineRunner::stop(RoutineHandle h) {
  const SlotId id{h.index, h.generation};
  if (slots_.find(id)) finish(id);
}

void RoutineRunner::stop_all(const Component& owner) {
  for (std::uint32_t i = 1; i < slots_.end(); ++i) {
    if (const Slot* s = slots_.at(i); s && s->owner_ptr == &owner) finish(slots_.id_at(i));
  }
}

void RoutineRunner::resume_due() {
  const std::uint32_t count = slots_.end();
  for (std::uint32_t i = 1; i < count; ++i) {
    const Slot* s = slots_.at(i);
    if (!s) continue;
    const auto& p = s->coroutine.promise();
    const bool due = p.waits_frame ? p.wait_frame < frame_ : is_due(p.wake_time, now_);
    if (!due) continue;
    if (!HandleTable::resolve(s->owner)) {
      finish(slots_.id_at(i));
      continue;
    }
    run(slots_.id_at(i));
  }
}

}  // namespace rl
