#pragma once
// The engine's log at three levels. Lines go to every attached sink (stderr in the executable,
// the trace, a capture in tests). Logging is for the game's rare messages and for errors; no
// per-frame code logs in steady state.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rl {

enum class LogLevel { info, warning, error };

const char* to_string(LogLevel level);

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  void info(std::string_view message) { write(LogLevel::info, message); }
  void warning(std::string_view message) { write(LogLevel::warning, message); }
  void error(std::string_view message) { write(LogLevel::error, message); }
  void write(LogLevel level, std::string_view message);

  // Returns an id for remove_sink.
  int add_sink(Sink sink);
  void remove_sink(int id);

 private:
  std::vector<std::pair<int, Sink>> sinks_;
  int next_id_ = 1;
};

// A sink that keeps lines for tests to read.
struct LogCapture {
  struct Line {
    LogLevel level;
    std::string message;
  };
  std::vector<Line> lines;
  Log::Sink sink() {
    return [this](LogLevel l, std::string_view m) { lines.push_back({l, std::string(m)}); };
  }
  std::size_t count(LogLevel level) const;
  bool contains(std::string_view text) const;
};

}  // namespace rl
