#pragma once
// Writes a file whole or not at all: the bytes go to a new file beside it, which is checked to
// the last byte, synced and renamed over the path; on any failure it is removed again.

#include <string>
#include <string_view>

namespace rl::timeline {

// False, with the reason naming the path, when the file could not be written.
bool write_whole_file(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace rl::timeline
