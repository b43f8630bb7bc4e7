#pragma once
// Reading a JSON file of outside input (an asset, an input script, a recording, the settings):
// one place that turns an unreadable file, a syntax error or a document the game cannot hold
// into a LoadError naming the file, the JSON path and the reason. Limits every reader shares:
//  - a file holds at most kMaxJsonFileBytes (recordings kMaxRecordingBytes) and is a regular
//    file (a device or a pipe could stream for ever or block);
//  - arrays and objects nest at most kMaxJsonDepth deep (values are copied and written out
//    recursively, so depth is stack);
//  - a key appears once per object (a second "objects" must not silently replace the first);
//  - numbers fit a double (1e309 is refused, not read as infinity);
//  - the file is UTF-8 text and the value is all of it: a NUL byte, a second value or anything
//    but white space after the first is refused (the library would stop at a NUL unseen);
//  - memory: the document built holds at most kJsonMemoryPerByte times the reader's file limit,
//    counted as the values are read (each value's slot, arrays' and objects' storage, keys and
//    long strings as the library lays them out, growth included), so a file of many tiny values
//    is refused before it holds more; the memory running out anyway is "too large to hold".

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace rl {

inline constexpr std::size_t kMaxJsonFileBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxRecordingBytes = std::size_t{64} << 20;
inline constexpr int kMaxJsonDepth = 64;
// Input scripts nest one level less: a recording keeps the script it played one level down.
inline constexpr int kMaxInputScriptDepth = kMaxJsonDepth - 1;
// The most memory a document may take, per byte of its reader's file limit.
inline constexpr std::size_t kJsonMemoryPerByte = 16;

// The whole file as text; LoadError (file = `name`) when it is not a regular file, cannot be
// read or holds more than `max_bytes`.
std::string read_text_file(const std::filesystem::path& path, const std::string& name,
                           std::size_t max_bytes = kMaxJsonFileBytes);

// Parses `text` under the limits above, the document holding at most `max_memory` bytes. A
// syntax error is thrown as nlohmann's parse_error (for callers that word it themselves);
// everything else as LoadError with the JSON path.
nlohmann::json parse_json_limited(std::string_view text, const std::string& name,
                                  int max_depth = kMaxJsonDepth,
                                  std::size_t max_memory = kJsonMemoryPerByte * kMaxJsonFileBytes);

// As parse_json_limited, with a syntax error as LoadError "malformed JSON: ... line, column".
nlohmann::json parse_json_text(std::string_view text, const std::string& name,
                               int max_depth = kMaxJsonDepth,
                               std::size_t max_memory = kJsonMemoryPerByte * kMaxJsonFileBytes);

// Arrays of the root object whose elements are not kept: each, once read whole (and checked as
// every value is), is handed to `element(key, index, value)` and its memory given back; the array
// stays empty in the document. For files of many entries read once (recordings): they hold one
// entry at a time, not the whole list as JSON values. `element` may throw a LoadError.
struct StreamedArrays {
  std::vector<std::string> keys;
  std::function<void(const std::string& key, std::size_t index, nlohmann::json& value)> element;
};
// As parse_json_text, the arrays named in `streamed` handed over element by element.
nlohmann::json parse_json_streaming(std::string_view text, const std::string& name,
                                    const StreamedArrays& streamed, int max_depth = kMaxJsonDepth,
                                    std::size_t max_memory = kJsonMemoryPerByte *
                                                             kMaxJsonFileBytes);

// read_text_file then parse_json_text, the document held to kJsonMemoryPerByte * max_bytes.
nlohmann::json read_json_file(const std::filesystem::path& path, const std::string& name,
                              std::size_t max_bytes = kMaxJsonFileBytes,
                              int max_depth = kMaxJsonDepth);

// A human reading of a byte count ("16 MiB", "512 bytes") for messages.
std::string byte_size_text(std::size_t bytes);

}  // namespace rl
