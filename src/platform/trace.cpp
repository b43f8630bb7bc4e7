#include "platform/trace.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/number_text.hpp"

namespace rl {

Trace::~Trace() {
  close();
}

bool Trace::open(const std::string& path) {
  close();
  if (path == "-") {
    file_ = stdout;
    owns_file_ = false;
  } else {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
      error_ = std::strerror(errno);
      return false;
    }
    owns_file_ = true;
  }
  error_.clear();
  open_ = true;
  line_.reserve(256);
  return true;
}

void Trace::open_memory() {
  close();
  to_memory_ = true;
  open_ = true;
}

void Trace::collect(std::string* lines) {
  collected_ = lines;
  if (lines) open_ = true;
  line_.reserve(256);
}

bool Trace::close() {
  if (file_) {
    if (std::fflush(file_) != 0 && error_.empty()) error_ = std::strerror(errno);
    if (std::ferror(file_) && error_.empty()) error_ = "write error";
    if (owns_file_ && std::fclose(file_) != 0 && error_.empty()) error_ = std::strerror(errno);
  }
  const bool ok = error_.empty();
  file_ = nullptr;
  owns_file_ = false;
  to_memory_ = false;
  collected_ = nullptr;
  open_ = false;
  return ok;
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

void Trace::key(std::string_view k) {
  line_ += ',';
  append_string(line_, k);
  line_ += ':';
}

void Trace::finish_line() {
  line_ += "}\n";
  if (to_memory_) {
    memory_ += line_;
  } else if (file_ && error_.empty()) {
    // A full disk stops the writing; close() reports it.
    if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size())
      error_ = std::strerror(errno);
  }
  if (collected_) *collected_ += line_;
}

Trace::Event::~Event() {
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
