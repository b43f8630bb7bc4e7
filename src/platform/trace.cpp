/*
 * Formats trace events as lines of JSON and sends them to standard output, a file, memory or a
 * caller's string. event() starts a line from the current context, the Event it returns appends
 * fields, and the end of that Event closes the line and hands it on. All events share one line
 * buffer, so an Event must be gone before the next begins. The first write error is kept, stops
 * further writing and is reported by close().
 */
#include "platform/trace.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/number_text.hpp"

namespace rl {

// Without a close() beforehand, a traced file is not put in place.
Trace::~Trace() {
  abandon();
}

// A failure leaves the trace off, since abandon() has already cleared the flag.
bool Trace::open(const std::string& path) {
  abandon();
  error_.clear();
  if (path == "-") {
    stdout_ = stdout;
  } else if (!file_.open(path, true)) {
    error_ = file_.error();
    return false;
  }
  open_ = true;
  line_.reserve(256);
  // Room for a block and the line that carries it past the limit, so lines up to about 4 KB cause
  // no new allocation.
  pending_.reserve(kBlockBytes + 4096);
  return true;
}

// Lines from an earlier use stay in memory_ until clear_memory().
void Trace::open_memory() {
  abandon();
  to_memory_ = true;
  open_ = true;
}

// Adds to whatever is open instead of replacing it. Null ends the collecting but leaves the trace
// on or off as it was.
void Trace::collect(std::string* lines) {
  collected_ = lines;
  if (lines) open_ = true;
  line_.reserve(256);
}

// Does nothing once an error is set, so error_ keeps the first cause.
void Trace::write_pending() {
  if (pending_.empty() || !error_.empty()) return;
  if (stdout_) {
    if (std::fwrite(pending_.data(), 1, pending_.size(), stdout_) != pending_.size())
      error_ = std::strerror(errno);
  } else if (file_.is_open() && !file_.write(pending_)) {
    error_ = file_.error();
  }
  pending_.clear();
}

bool Trace::close() {
  write_pending();
  if (stdout_) {
    if (std::fflush(stdout_) != 0 && error_.empty()) error_ = std::strerror(errno);
    // The stream's error flag is sticky, so this also catches a failure that an earlier call left
    // behind.
    if (std::ferror(stdout_) && error_.empty()) error_ = "write error";
  }
  if (file_.is_open()) {
    // Commits only if all writes succeeded; otherwise a trace with lines missing would replace the
    // earlier file.
    if (error_.empty() && !file_.commit()) error_ = file_.error();
    file_.abandon();
  }
  // error_ is not cleared here, so the caller can still read the reason after a false result.
  const bool ok = error_.empty();
  stdout_ = nullptr;
  to_memory_ = false;
  collected_ = nullptr;
  open_ = false;
  return ok;
}

// Resets the outputs but keeps error_ and memory_ readable.
void Trace::abandon() {
  // Standard output replaces nothing: what was traced goes out.
  if (stdout_) {
    write_pending();
    std::fflush(stdout_);
  }
  file_.abandon();
  pending_.clear();
  stdout_ = nullptr;
  to_memory_ = false;
  collected_ = nullptr;
  open_ = false;
}

void Trace::append_string(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void Trace::append_number(std::string& out, double v) {
  // JSON has no NaN or infinity.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[kNumberTextMax];
  out.append(buf, number_text(buf, v));
}

void Trace::append_number(std::string& out, float v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  if (v == 0.0f) v = 0.0f;  // no "-0"
  char buf[kNumberTextMax];
  out.append(buf, number_text(buf, v));
}

Trace::Event Trace::event(std::string_view name) {
  line_.clear();
  line_ += "{\"frame\":";
  // The largest 64-bit count has 20 digits, so the conversion cannot run out of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, frame_);
  line_.append(buf, r.ptr);
  line_ += ",\"t\":";
  append_number(line_, static_cast<float>(scene_time_));
  line_ += ",\"scene\":";
  append_string(line_, scene_);
  line_ += ",\"event\":";
  append_string(line_, name);
  return Event(this);
}

// The comma needs no condition, because event() has already written members before any field.
void Trace::key(std::string_view k) {
  line_ += ',';
  append_string(line_, k);
  line_ += ':';
}

void Trace::finish_line() {
  line_ += "}\n";
  // Memory takes the place of standard output and the file; the collecting string below gets the
  // line in either case, even after a write error.
  if (to_memory_) {
    memory_ += line_;
  } else if ((stdout_ || file_.is_open()) && error_.empty()) {
    // A full disk stops the writing; close() reports it.
    pending_ += line_;
    // Standard output goes out line by line (its stream buffers it), for whoever watches it
    // live: a terminal, a browser's console.
    if (stdout_ || pending_.size() >= kBlockBytes) write_pending();
  }
  if (collected_) *collected_ += line_;
}

Trace::Event::~Event() {
  // Null after a move, so a line is finished once. In a chained call the temporary lives to the
  // end of the statement, when all fields are in.
  if (trace_) trace_->finish_line();
}

Trace::Event& Trace::Event::field(std::string_view k, std::string_view value) {
  trace_->key(k);
  append_string(trace_->line_, value);
  return *this;
}
Trace::Event& Trace::Event::field(std::string_view k, bool value) {
  trace_->key(k);
  trace_->line_ += value ? "true" : "false";
  return *this;
}
Trace::Event& Trace::Event::field(std::string_view k, int value) {
  return field(k, static_cast<std::int64_t>(value));
}
Trace::Event& Trace::Event::field(std::string_view k, std::int64_t value) {
  trace_->key(k);
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  trace_->line_.append(buf, r.ptr);
  return *this;
}
Trace::Event& Trace::Event::field(std::string_view k, float value) {
  trace_->key(k);
  append_number(trace_->line_, value);
  return *this;
}
Trace::Event& Trace::Event::field(std::string_view k, double value) {
  trace_->key(k);
  append_number(trace_->line_, value);
  return *this;
}
// Vectors are written as arrays; a component that is not finite becomes null, so the array keeps
// its length.
Trace::Event& Trace::Event::field(std::string_view k, const Vec2& v) {
  trace_->key(k);
  trace_->line_ += '[';
  append_number(trace_->line_, v.x);
  trace_->line_ += ',';
  append_number(trace_->line_, v.y);
  trace_->line_ += ']';
  return *this;
}

Trace::Event& Trace::Event::field(std::string_view k, const Vec3& v) {
  trace_->key(k);
  trace_->line_ += '[';
  append_number(trace_->line_, v.x);
  trace_->line_ += ',';
  append_number(trace_->line_, v.y);
  trace_->line_ += ',';
  append_number(trace_->line_, v.z);
  trace_->line_ += ']';
  return *this;
}

}  // namespace rl
