#pragma once
// The error every loader of outside input throws: a scene, template or animator file, the scene
// list, an input script, the settings file. It names the file, the JSON path of the field
// (e.g. "/objects/3/components/0/fields/Timer") and what was wrong, so a user can fix it.
// The message (what()) is printable(); file(), path() and reason() are kept as they were.

#include <stdexcept>
#include <string>
#include <string_view>

namespace rl {

// `text` safe to print on a terminal: control bytes (escape, carriage return, the C1 controls
// of UTF-8) and bytes that are not UTF-8 (a UTF-16 file's, a stray 0xff) written as \xNN, so a
// name taken from a file or the command line cannot move the cursor, recolour or retitle the
// terminal, nor garble what follows. Other UTF-8 text is kept.
inline std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&out](unsigned char b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  auto at = [&text](std::size_t i) -> unsigned {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned b = at(i);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7f)
        escape(static_cast<unsigned char>(b));
      else
        out += static_cast<char>(b);
      ++i;
      continue;
    }
    // The length of a well-formed sequence starting here (0: none), by the lead byte and the
    // range its second byte may take (no overlong forms, no surrogates, nothing past U+10FFFF).
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xbf;
    if (b >= 0xc2 && b <= 0xdf) n = 2;
    if (b >= 0xe0 && b <= 0xef) n = 3;
    if (b >= 0xf0 && b <= 0xf4) n = 4;
    if (b == 0xe0) lo = 0xa0;
    if (b == 0xed) hi = 0x9f;
    if (b == 0xf0) lo = 0x90;
    if (b == 0xf4) hi = 0x8f;
    bool ok = n > 0 && at(i + 1) >= lo && at(i + 1) <= hi;
    for (std::size_t k = 2; ok && k < n; ++k) ok = at(i + k) >= 0x80 && at(i + k) <= 0xbf;
    if (!ok) {
      escape(static_cast<unsigned char>(b));
      ++i;
    } else if (b == 0xc2 && at(i + 1) <= 0x9f) {
      // U+0080..U+009F: the C1 controls.
      escape(static_cast<unsigned char>(b));
      escape(static_cast<unsigned char>(at(i + 1)));
      i += 2;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

class LoadError : public std::runtime_error {
 public:
  LoadError(std::string file, std::string path, std::string reason)
      : std::runtime_error(format(file, path, reason)),
        file_(std::move(file)),
        path_(std::move(path)),
        reason_(std::move(reason)) {}

  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  static std::string format(const std::string& file, const std::string& path,
                            const std::string& reason) {
    return printable(path.empty() ? file + ": " + reason : file + ": " + path + ": " + reason);
  }
  std::string file_, path_, reason_;
};

}  // namespace rl
