/*
 * Replaces a file by way of a temporary neighbour: create, write, set the mode, sync, close,
 * rename. The order matters, because the rename is the step that makes the new bytes visible under
 * the path.
 */
#include "app/timeline/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace rl::timeline {

bool write_whole_file(const std::string& path, std::string_view bytes, std::string& error) {
  const std::filesystem::path target(path);
  std::error_code ec;
  if (std::filesystem::is_directory(target, ec)) {
    error = "cannot write " + path + ": it is a folder";
    return false;
  }
  // The temporary file shares the target's folder because rename cannot move a file across file
  // systems.
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string temp = (folder / ("." + target.filename().string() + ".partial-XXXXXX")).string();
  // mkstemp overwrites the X's in place, so it needs a writable, terminated copy.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  temp = name.data();
  auto fail = [&](int err) {
    error = "cannot write " + path + ": " + std::strerror(err);
    std::remove(temp.c_str());
    return false;
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    // One call may take only part of the bytes, so the loop goes on from what was accepted.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return fail(err);
    }
    done += static_cast<std::size_t>(n);
  }
  // mkstemp makes the file private; a picture is for everyone to read, as the umask allows.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  if (::fsync(fd) != 0) {
    // Saved first, since close may change errno.
    const int err = errno;
    ::close(fd);
    return fail(err);
  }
  if (::close(fd) != 0) return fail(errno);
  if (std::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
  return true;
}

}  // namespace rl::timeline
