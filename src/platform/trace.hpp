#pragma once
// The trace: observable state changes as JSON Lines, one object per line, each starting with
//   {"frame":N,"t":seconds since the scene loaded,"scene":"Game1","event":"…", …}
// It is off unless opened; callers test on() first, so a closed trace costs one branch.
//
//   if (trace.on()) trace.event("active").field("object", name).field("value", true);

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file_write.hpp"
#include "platform/math.hpp"

namespace rl {

class Trace {
 public:
  class Event {
   public:
    Event(Event&& o) noexcept : trace_(o.trace_) { o.trace_ = nullptr; }
    Event(const Event&) = delete;
    ~Event();
    Event& field(std::string_view key, std::string_view value);
    Event& field(std::string_view key, const char* value) {
      return field(key, std::string_view(value));
    }
    Event& field(std::string_view key, const std::string& value) {
      return field(key, std::string_view(value));
    }
    Event& field(std::string_view key, bool value);
    Event& field(std::string_view key, int value);
    Event& field(std::string_view key, std::int64_t value);
    Event& field(std::string_view key, float value);
    Event& field(std::string_view key, double value);
    Event& field(std::string_view key, const Vec2& value);
    Event& field(std::string_view key, const Vec3& value);

   private:
    friend class Trace;
    explicit Event(Trace* t) : trace_(t) {}
    Trace* trace_;
  };

  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // "-" writes to standard output. A file is written as every kept file is
  // (platform/file_write.hpp): beside the target, and put in place whole by close(); a device or
  // a pipe (/dev/null, a FIFO) is written as it is. Returns false when it cannot be opened
  // (error() says why).
  bool open(const std::string& path);
  // Collects lines in memory (tests).
  void open_memory();
  // Also appends every line to `lines` (which must outlive the trace, or the next close()),
  // whether or not a file or memory is open; a trace that was closed is on from here.
  void collect(std::string* lines);
  // Flushes and closes, putting a file in place; false when any line could not be written or the
  // close failed (a full disk): error() says why, and an earlier file at the path is kept.
  bool close();
  // Closes without putting a file in place (a run that failed before it ended): the earlier file
  // at the path stays as it was.
  void abandon();
  const std::string& error() const { return error_; }
  bool on() const { return open_; }
  // The lines collected by open_memory().
  const std::string& memory() const { return memory_; }
  void clear_memory() { memory_.clear(); }

  void set_context(std::uint64_t frame, double scene_time, std::string_view scene) {
    frame_ = frame;
    scene_time_ = scene_time;
    scene_ = scene;
  }
  Event event(std::string_view name);

  // JSON helpers shared with other writers.
  static void append_string(std::string& out, std::string_view s);
  static void append_number(std::string& out, double v);
  static void append_number(std::string& out, float v);

 private:
  void key(std::string_view k);
  void finish_line();

  // Lines wait in `pending_` and go out in blocks of about kBlockBytes.
  static constexpr std::size_t kBlockBytes = 64 * 1024;
  void write_pending();

  std::FILE* stdout_ = nullptr;  // "-"
  ReplacingFile file_;
  std::string pending_;
  bool open_ = false;
  bool to_memory_ = false;
  std::string* collected_ = nullptr;
  std::string line_;
  std::string error_;
  std::string memory_;
  std::uint64_t frame_ = 0;
  double scene_time_ = 0.0;
  std::string scene_;
};

}  // namespace rl
