#include "platform/json_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "platform/load_error.hpp"

namespace rl {

namespace {

// Where the parser is, as a JSON path, and which keys each open object has seen.
class ParseWatch {
 public:
  ParseWatch(const std::string& name, int max_depth) : name_(name), max_depth_(max_depth) {}

  void open(bool object) {
    if (static_cast<int>(open_.size()) >= max_depth_)
      throw LoadError(name_, path(),
                      "nested deeper than " + std::to_string(max_depth_) + " levels");
    open_.push_back({object, {}, {}, 0});
  }
  void key(const std::string& key) {
    Level& top = open_.back();
    top.key = key;
    if (!top.keys.insert(top.key).second)
      throw LoadError(name_, path(), "duplicate key \"" + top.key + "\"");
  }
  void close() {
    open_.pop_back();
    value();
  }
  // A value (a scalar, or a container just closed) is finished.
  void value() {
    if (!open_.empty() && !open_.back().object) ++open_.back().count;
  }

  std::string path() const {
    std::string p;
    for (const Level& l : open_) {
      if (l.object) {
        if (!l.key.empty() || !l.keys.empty()) p += "/" + l.key;
      } else {
        p += "/" + std::to_string(l.count);
      }
    }
    return p;
  }

 private:
  struct Level {
    bool object;
    std::set<std::string> keys;
    std::string key;
    std::size_t count;  // arrays: values finished so far (the index of the one being read)
  };

  const std::string& name_;
  int max_depth_;
  std::vector<Level> open_;
};

// The parser's events, watched and built into a document in one pass. (The library's parse with
// a callback rescans an array's elements each time one of its objects ends: a file of many small
// objects took time growing with the square of their number.)
class WatchedBuild {
 public:
  using json = nlohmann::json;
  WatchedBuild(ParseWatch& watch, const std::string& name, std::size_t max_memory,
               const StreamedArrays* streamed)
      : watch_(watch), name_(name), max_memory_(max_memory), streamed_(streamed) {}

  bool null() { return scalar(nullptr); }
  bool boolean(bool v) { return scalar(v); }
  bool number_integer(json::number_integer_t v) { return scalar(v); }
  bool number_unsigned(json::number_unsigned_t v) { return scalar(v); }
  bool number_float(json::number_float_t v, const json::string_t&) { return scalar(v); }
  bool string(json::string_t& v) {
    hold(kStringBytes + long_text(v.size()));
    return scalar(std::move(v));
  }
  bool binary(json::binary_t& v) {
    hold(kStringBytes + long_text(v.size()));
    return scalar(json::binary(std::move(v)));
  }
  bool start_object(std::size_t) {
    hold(kObjectBytes);
    return open(json::value_t::object, true);
  }
  bool start_array(std::size_t) {
    hold(kArrayBytes);
    return open(json::value_t::array, false);
  }
  bool key(json::string_t& k) {
    // The member's node in the object, and the key's copy in the duplicate check's set.
    hold(kMemberBytes + 2 * long_text(k.size()));
    watch_.key(k);
    if (open_.size() == 1) last_key_ = k;
    slot_ = &(*open_.back())[k];
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  // Syntax errors and numbers out of range are thrown as the library's own exceptions.
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    throw ex;
  }

  json take() { return std::move(root_); }

 private:
  // What each part of a document takes, as libstdc++, glibc's allocator and the library lay it
  // out (16-byte values; vectors, maps, map nodes and strings on the heap, each allocation
  // rounded up with its 8-byte header), with room for a vector's growth and the old storage
  // while it moves: an estimate meant to stay above what is really held (a file of 2.8 million
  // empty objects, measured: 256 MiB estimated for 280 MiB held).
  static constexpr std::size_t kSlotBytes = 48;     // an array element, growth included
  static constexpr std::size_t kArrayBytes = 48;    // a vector's own storage
  static constexpr std::size_t kObjectBytes = 80;   // a map's own storage
  static constexpr std::size_t kMemberBytes = 176;  // a map node and its key in the duplicate set
  static constexpr std::size_t kStringBytes = 48;   // a string value's own storage
  // Text beyond what a string keeps inside itself (15 bytes) takes its own allocation.
  static std::size_t long_text(std::size_t size) { return size > 15 ? size + 17 : 0; }

  void hold(std::size_t bytes) {
    held_ += bytes;
    if (held_ > max_memory_)
      throw LoadError(name_, watch_.path(),
                      "too large to hold: its values would take more than " +
                          byte_size_text(max_memory_) + " of memory");
  }

  // Where the next value goes: the root, the end of the open array, or the key just read.
  template <class V>
  json* place(V&& v) {
    if (open_.empty()) {
      root_ = json(std::forward<V>(v));
      return &root_;
    }
    if (open_.back()->is_array()) {
      hold(kSlotBytes);
      open_.back()->emplace_back(std::forward<V>(v));
      return &open_.back()->back();
    }
    *slot_ = json(std::forward<V>(v));
    return slot_;
  }
  template <class V>
  bool scalar(V&& v) {
    place(std::forward<V>(v));
    watch_.value();
    element_done();
    return true;
  }
  bool open(json::value_t kind, bool object) {
    if (streamed_ && kind == json::value_t::array && open_.size() == 1 &&
        open_.front()->is_object() && !streaming_) {
      for (const std::string& k : streamed_->keys) streaming_ = streaming_ || k == last_key_;
      index_ = 0;
      if (streaming_) element_held_ = held_;
    }
    watch_.open(object);
    open_.push_back(place(kind));
    return true;
  }
  bool close() {
    open_.pop_back();
    watch_.close();
    if (streaming_ && open_.size() == 1) streaming_ = false;  // the streamed array ended
    element_done();
    return true;
  }
  // An element of a streamed array is whole: handed over, and its memory given back.
  void element_done() {
    if (!streaming_ || open_.size() != 2) return;
    auto& elements = open_.back()->get_ref<json::array_t&>();
    streamed_->element(last_key_, index_++, elements.back());
    elements.pop_back();
    held_ = element_held_;
  }

  ParseWatch& watch_;
  const std::string& name_;
  std::size_t max_memory_;
  std::size_t held_ = 0;
  const StreamedArrays* streamed_;
  bool streaming_ = false;        // inside a streamed array
  std::string last_key_;          // the root object's key being read
  std::size_t index_ = 0;         // of the streamed element being read
  std::size_t element_held_ = 0;  // what was held before the element began
  json root_;
  std::vector<json*> open_;  // the containers being filled, outermost first
  json* slot_ = nullptr;
};

}  // namespace

std::string byte_size_text(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

namespace {

std::string read_text(const std::filesystem::path& path, const std::string& name,
                      std::size_t max_bytes) {
  // O_NONBLOCK: opening a pipe with no writer must not wait; it is refused below anyway.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw LoadError(name, "", std::string("cannot be read: ") + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw LoadError(name, "", "is not a regular file");
  if (static_cast<std::size_t>(st.st_size) > max_bytes)
    throw LoadError(name, "", "larger than " + byte_size_text(max_bytes));
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  // The file may grow while it is read: read to its end, but never past the limit.
  for (;;) {
    if (got == text.size()) {
      if (text.size() > max_bytes)
        throw LoadError(name, "", "larger than " + byte_size_text(max_bytes));
      text.resize(std::min(max_bytes + 1, std::max<std::size_t>(text.size() * 2, 4096)));
    }
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw LoadError(name, "", std::string("cannot be read: ") + std::strerror(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > max_bytes) throw LoadError(name, "", "larger than " + byte_size_text(max_bytes));
  text.resize(got);
  return text;
}

// Where byte `offset` of `text` is, as an editor counts: "line L, column C".
std::string line_and_column(std::string_view text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    column = text[i] == '\n' ? 1 : column + 1;
    line += text[i] == '\n' ? 1 : 0;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::string read_text_file(const std::filesystem::path& path, const std::string& name,
                           std::size_t max_bytes) {
  try {
    return read_text(path, name, max_bytes);
  } catch (const std::bad_alloc&) {
    throw LoadError(name, "", "too large to hold");
  }
}

namespace {

nlohmann::json parse_watched(std::string_view text, const std::string& name, int max_depth,
                             std::size_t max_memory, const StreamedArrays* streamed) {
  if (text.starts_with("\xff\xfe") || text.starts_with("\xfe\xff"))
    throw LoadError(name, "", "is UTF-16 text; a JSON file is UTF-8");
  // The library takes a NUL byte for the end of the input and would not look past it.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos)
    throw LoadError(name, "",
                    "a NUL byte at " + line_and_column(text, nul) + ": a JSON file is text");
  ParseWatch watch(name, max_depth);
  WatchedBuild build(watch, name, max_memory, streamed);
  try {
    nlohmann::json::sax_parse(text.begin(), text.end(), &build);
    return build.take();
  } catch (const std::bad_alloc&) {
    throw LoadError(name, watch.path(), "too large to hold");
  } catch (const nlohmann::json::parse_error&) {
    throw;
  } catch (const nlohmann::json::exception& e) {
    // The one other error the parser raises: a number beyond a double's range.
    std::string what = e.what();
    if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
    if (e.id == 406) what = "a number beyond the range of a double";
    throw LoadError(name, watch.path(), what);
  }
}

// A syntax error as LoadError "malformed JSON: ... line, column".
nlohmann::json parse_worded(std::string_view text, const std::string& name, int max_depth,
                            std::size_t max_memory, const StreamedArrays* streamed) {
  try {
    return parse_watched(text, name, max_depth, max_memory, streamed);
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    // nlohmann's message starts with "[json.exception.parse_error.101] "; keep the useful part.
    if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
    throw LoadError(name, "", "malformed JSON: " + what);
  }
}

}  // namespace

nlohmann::json parse_json_limited(std::string_view text, const std::string& name, int max_depth,
                                  std::size_t max_memory) {
  return parse_watched(text, name, max_depth, max_memory, nullptr);
}

nlohmann::json parse_json_text(std::string_view text, const std::string& name, int max_depth,
                               std::size_t max_memory) {
  return parse_worded(text, name, max_depth, max_memory, nullptr);
}

nlohmann::json parse_json_streaming(std::string_view text, const std::string& name,
                                    const StreamedArrays& streamed, int max_depth,
                                    std::size_t max_memory) {
  return parse_worded(text, name, max_depth, max_memory, &streamed);
}

nlohmann::json read_json_file(const std::filesystem::path& path, const std::string& name,
                              std::size_t max_bytes, int max_depth) {
  return parse_json_text(read_text_file(path, name, max_bytes), name, max_depth,
                         kJsonMemoryPerByte * max_bytes);
}

}  // namespace rl
