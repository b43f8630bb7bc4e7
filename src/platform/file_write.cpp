#include "platform/file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace rl {

namespace fs = std::filesystem;

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool write_file_replacing(const fs::path& given, std::string_view bytes, std::string& error) {
  const std::string name = given.string();
  auto fail = [&](const std::string& why) {
    error = "cannot write " + name + ": " + why;
    return false;
  };
  // Through symbolic links to the file they name, so the link stays a link.
  fs::path path = given;
  std::error_code ec;
  for (int hops = 0; fs::is_symlink(path, ec); ++hops) {
    if (hops == 40) return fail("too many levels of symbolic links");
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) return fail(ec.message());
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  mode_t mode = 0644;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail("it is a folder");
    if (!S_ISREG(st.st_mode)) return fail("it is not a regular file");
    // The mode bits, not access(): a user who made the file read-only meant it, root or not.
    if ((st.st_mode & 0222) == 0) return fail("the file is read-only");
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return fail(std::strerror(errno));
  }

  std::random_device rd;
  const fs::path temp = path.string() + ".new-" + std::to_string(rd() % 1000000);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return fail(std::strerror(errno));
  auto abandon = [&](int err) {
    ::unlink(temp.c_str());
    return fail(std::strerror(err));
  };
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return abandon(err);
  }
  if (::fchmod(fd, mode) != 0) {
    const int err = errno;
    ::close(fd);
    return abandon(err);
  }
  if (::close(fd) != 0) return abandon(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return abandon(errno);
  // The rename itself lives in the folder: sync it so it survives a power cut too.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace rl
