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
// of UTF-8) written as \xNN, so a name taken from a file or the command line cannot move the
// cursor, recolour or retitle the terminal. Other UTF-8 text is kept.
inline std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&out](unsigned char b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7f) {
      escape(b);
    } else if (b == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      escape(b);
      escape(static_cast<unsigned char>(text[++i]));
    } else {
      out += text[i];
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
