#pragma once
// Keeps the running routines of the scene's components and resumes the due ones each frame.
// Engine-internal: components start and stop routines through Component::start_routine.

#include <functional>
#include <string>
#include <vector>

#include "platform/handle.hpp"
#include "platform/routine.hpp"
#include "platform/slot_pool.hpp"

namespace rl {

class Component;

class RoutineRunner {
 public:
  using ErrorSink = std::function<void(Component&, const std::exception_ptr&)>;

  explicit RoutineRunner(ErrorSink on_error) : on_error_(std::move(on_error)) {}
  ~RoutineRunner();

  double now() const { return now_; }
  std::uint64_t frame() const { return frame_; }
  void set_clock(double now, std::uint64_t frame) {
    now_ = now;
    frame_ = frame;
  }

  RoutineHandle start(Component& owner, Routine routine);
  void stop(RoutineHandle h);
  void stop_all(const Component& owner);
  // Resumes every routine whose wait is over; routines started meanwhile wait for a later frame.
  void resume_due();
  std::size_t running() const { return slots_.size(); }

 private:
  struct Slot {
    Routine::Coroutine coroutine;
    Handle owner;
    Component* owner_ptr = nullptr;
  };
  void run(SlotId id);
  void finish(SlotId id);

  ErrorSink on_error_;
  SlotPool<Slot> slots_;
  double now_ = 0.0;
  std::uint64_t frame_ = 0;
};

}  // namespace rl
