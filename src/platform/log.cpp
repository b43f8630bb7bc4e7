/*
 * Hands each log line to the attached sinks in the order they were added, and searches captured
 * lines.
 */
#include "platform/log.hpp"

#include <algorithm>

namespace rl {

const char* to_string(LogLevel level) {
  switch (level) {
    case LogLevel::info:
      return "info";
    case LogLevel::warning:
      return "warning";
    case LogLevel::error:
      return "error";
  }
  return "info";
}

// A sink must not add or remove sinks while it runs, since that changes the vector being looped
// over.
void Log::write(LogLevel level, std::string_view message) {
  for (auto& [id, sink] : sinks_) sink(level, message);
}

int Log::add_sink(Sink sink) {
  // Ids count up from 1 and are not reused after removal.
  sinks_.emplace_back(next_id_, std::move(sink));
  return next_id_++;
}

void Log::remove_sink(int id) {
  std::erase_if(sinks_, [id](const auto& s) { return s.first == id; });
}

std::size_t LogCapture::count(LogLevel level) const {
  return static_cast<std::size_t>(std::count_if(
      lines.begin(), lines.end(), [level](const Line& l) { return l.level == level; }));
}

bool LogCapture::contains(std::string_view text) const {
  return std::any_of(lines.begin(), lines.end(),
                     [text](const Line& l) { return l.message.find(text) != std::string::npos; });
}

}  // namespace rl
