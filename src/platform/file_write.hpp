#pragma once
// Writing a file the user keeps (settings, recordings, screenshots): the whole text goes into a
// new file beside the old one, is written to the last byte, synced and closed with every step
// checked, and only then renamed over the old one. A full disk or a failed write leaves the old
// file as it was and says why. A path that is a symbolic link is written through the link (the
// link is kept, its target replaced); a read-only file is not replaced.

#include <filesystem>
#include <string>
#include <string_view>

namespace rl {

// False, with `error` saying what failed ("cannot write FILE: No space left on device").
bool write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                          std::string& error);

// Writes all of `bytes` to the open descriptor `fd`, retrying short writes; false with errno set.
bool write_all(int fd, std::string_view bytes);

}  // namespace rl
