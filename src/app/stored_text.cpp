/*
 * Keeps small named texts between runs, with one of two backends chosen when the program is
 * compiled: the page's localStorage under Emscripten, files in the settings folder elsewhere.
 * Reading and writing both clear the error first and check the name before they touch the storage.
 * A caller can so tell nothing kept (no text, empty error) from a failure (no text, error set).
 */
#include "app/stored_text.hpp"

#include <cstdlib>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include "platform/file_write.hpp"
#include "platform/json_file.hpp"
#include "platform/load_error.hpp"
#endif

namespace rl {

// Takes 1 to 128 ASCII characters. The slash is not among them and a leading dot is refused, so
// neither a/b nor .. passes, while best-runs.json does.
bool valid_stored_name(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

#ifdef __EMSCRIPTEN__

namespace {

// The page's storage. Each call answers with a text the caller frees: "=" and the value, "!" and
// the reason it failed, or (reading) null when nothing is kept under the key.
// clang-format off (JavaScript)
EM_JS(char*, page_storage_get, (const char* key, double max_bytes), {
  var answer;
  try {
    // getItem gives null for a missing key, which leaves as a null pointer; a kept empty text
    // leaves as a lone = instead, so the two stay apart.
    var value = window.localStorage.getItem(UTF8ToString(key));
    if (value == null) return 0;
    answer = value.length > max_bytes ? "!more than " + max_bytes + " bytes" : "=" + value;
  } catch (e) {
    answer = "!the browser keeps no storage for this page (" + e.message + ")";
  }
  var size = lengthBytesUTF8(answer) + 1;
  var out = _malloc(size);
  stringToUTF8(answer, out, size);
  return out;
});
EM_JS(char*, page_storage_set, (const char* key, const char* value), {
  var answer;
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    answer = "=";
  } catch (e) {
    answer = "!the browser did not keep it (" + e.message + ")";
  }
  var size = lengthBytesUTF8(answer) + 1;
  var out = _malloc(size);
  stringToUTF8(answer, out, size);
  return out;
});

// clang-format on

std::optional<std::string> take_answer(char* answer, std::string& error) {
  // Null leaves error untouched, and the caller has cleared it: nothing is kept. Otherwise =abc
  // gives the text abc, and !full gives no text and the error full.
  if (!answer) return std::nullopt;
  // The answer came from malloc on the page's side, so it is copied and then freed here, once.
  std::string text(answer);
  std::free(answer);
  if (!text.empty() && text.front() == '=') return text.substr(1);
  error = text.empty() ? std::string("no answer") : text.substr(1);
  return std::nullopt;
}

}  // namespace

std::filesystem::path stored_text_folder() {
  return {};
}

std::optional<std::string> read_stored_text(std::string_view name, std::size_t max_bytes,
                                            std::string& error) {
  error.clear();
  if (!valid_stored_name(name)) {
    error = "not a name the store takes";
    return std::nullopt;
  }
  const std::string key = "redlight." + std::string(name);
  std::optional<std::string> text =
      take_answer(page_storage_get(key.c_str(), static_cast<double>(max_bytes)), error);
  if (!error.empty()) error = key + ": " + error;
  return text;
}

bool write_stored_text(std::string_view name, std::string_view text, std::string& error) {
  error.clear();
  if (!valid_stored_name(name)) {
    error = "not a name the store takes";
    return false;
  }
  const std::string key = "redlight." + std::string(name);
  take_answer(page_storage_set(key.c_str(), std::string(text).c_str()), error);
  if (!error.empty()) error = key + ": " + error;
  return error.empty();
}

#else

std::filesystem::path stored_text_folder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A variable set to nothing counts as unset: an empty XDG_CONFIG_HOME falls through to HOME.
  if (xdg && *xdg) return std::filesystem::path(xdg) / "redlight";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".config" / "redlight";
  return {};
}

std::optional<std::string> read_stored_text(std::string_view name, std::size_t max_bytes,
                                            std::string& error) {
  error.clear();
  const std::filesystem::path folder = stored_text_folder();
  if (!valid_stored_name(name)) {
    error = std::string(name) + ": not a name the store takes";
    return std::nullopt;
  }
  // With no folder nothing can have been kept, so a read reports no error; a write would lose the
  // text and does report one.
  if (folder.empty()) return std::nullopt;
  const std::filesystem::path file = folder / std::string(name);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  try {
    return read_text_file(file, file.string(), max_bytes);
  } catch (const LoadError& e) {
    error = e.what();
  }
  return std::nullopt;
}

bool write_stored_text(std::string_view name, std::string_view text, std::string& error) {
  error.clear();
  const std::filesystem::path folder = stored_text_folder();
  if (!valid_stored_name(name)) {
    error = std::string(name) + ": not a name the store takes";
    return false;
  }
  if (folder.empty()) {
    error = "no settings folder (neither XDG_CONFIG_HOME nor HOME is set)";
    return false;
  }
  std::error_code ec;
  // The first save makes the folder and its parents. Passing ec keeps this call from throwing on a
  // file system error; the result comes from the write below.
  std::filesystem::create_directories(folder, ec);
  return write_file_replacing(folder / std::string(name), text, error);
}

#endif

}  // namespace rl
