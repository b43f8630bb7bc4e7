#include "platform/json_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
  explicit WatchedBuild(ParseWatch& watch) : watch_(watch) {}

  bool null() { return scalar(nullptr); }
  bool boolean(bool v) { return scalar(v); }
  bool number_integer(json::number_integer_t v) { return scalar(v); }
  bool number_unsigned(json::number_unsigned_t v) { return scalar(v); }
  bool number_float(json::number_float_t v, const json::string_t&) { return scalar(v); }
  bool string(json::string_t& v) { return scalar(std::move(v)); }
  bool binary(json::binary_t& v) { return scalar(json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(json::value_t::object, true); }
  bool start_array(std::size_t) { return open(json::value_t::array, false); }
  bool key(json::string_t& k) {
    watch_.key(k);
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
  // Where the next value goes: the root, the end of the open array, or the key just read.
  template <class V>
  json* place(V&& v) {
    if (open_.empty()) {
      root_ = json(std::forward<V>(v));
      return &root_;
    }
    if (open_.back()->is_array()) {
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
    return true;
  }
  bool open(json::value_t kind, bool object) {
    watch_.open(object);
    open_.push_back(place(kind));
    return true;
  }
  bool close() {
    open_.pop_back();
    watch_.close();
    return true;
  }

  ParseWatch& watch_;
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

std::string read_text_file(const std::filesystem::path& path, const std::string& name,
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

nlohmann::json parse_json_limited(std::string_view text, const std::string& name, int max_depth) {
  ParseWatch watch(name, max_depth);
  WatchedBuild build(watch);
  try {
    nlohmann::json::sax_parse(text.begin(), text.end(), &build);
    return build.take();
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

nlohmann::json parse_json_text(std::string_view text, const std::string& name, int max_depth) {
  try {
    return parse_json_limited(text, name, max_depth);
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    // nlohmann's message starts with "[json.exception.parse_error.101] "; keep the useful part.
    if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
    throw LoadError(name, "", "malformed JSON: " + what);
  }
}

nlohmann::json read_json_file(const std::filesystem::path& path, const std::string& name,
                              std::size_t max_bytes, int max_depth) {
  return parse_json_text(read_text_file(path, name, max_bytes), name, max_depth);
}

}  // namespace rl
