/*
 * Replaces a file's contents by writing the new bytes to a temporary neighbour and renaming it
 * over the target, so until the rename the old contents stay in place. The calls go open, write as
 * often as needed, then commit; the first error is kept in error_ and makes later steps refuse.
 * Failing or destroying the object before commit drops the temporary file. Devices and pipes, when
 * allowed, are written directly, so bytes sent to them cannot be taken back.
 */
#include "platform/file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace rl {

namespace fs = std::filesystem;

// One write() may take only part of the bytes, so the rest is offered again until none is left. On
// false, errno holds the reason; a write of 0 bytes sets none, so ENOSPC is put there for callers
// to report.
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

// Follows links one at a time so that a link to a file not made yet still resolves. A relative
// target counts from the link's own folder: a/b pointing to c gives a/c. `out` is set only on
// success.
bool resolve_links(const fs::path& given, fs::path& out, std::string& error) {
  fs::path path = given;
  std::error_code ec;
  for (int hops = 0; fs::is_symlink(path, ec); ++hops) {
    if (hops == 40) {
      error = std::strerror(ELOOP);
      return false;
    }
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) {
      error = ec.message();
      return false;
    }
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  out = path;
  return true;
}

ReplacingFile::~ReplacingFile() {
  abandon();
}

bool ReplacingFile::fail(std::string why) {
  error_ = std::move(why);
  abandon();
  return false;
}

bool ReplacingFile::fail(int err) {
  return fail(std::string(std::strerror(err)));
}

bool ReplacingFile::open(const fs::path& given, bool devices_in_place) {
  abandon();
  error_.clear();
  if (!resolve_links(given, target_, error_)) return false;
  struct stat st {};
  mode_t mode = 0;  // an existing file's mode, kept; a new file takes 0666 less the umask
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail(std::string("it is a folder"));
    if (devices_in_place && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
      // O_NONBLOCK: a pipe nobody reads must not hang the game; it fails with the reason.
      fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
      if (fd_ < 0) return fail(errno);
      ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
      in_place_ = true;
      return true;
    }
    if (!S_ISREG(st.st_mode)) return fail(std::string("it is not a regular file"));
    // The mode bits, not access(): a user who made the file read-only meant it, root or not.
    if ((st.st_mode & 0222) == 0) return fail(std::string("the file is read-only"));
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return fail(errno);
  }
  std::random_device rd;
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temp_ = target_.string() + ".new-" + std::to_string(rd() % 1000000);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? mode : 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt == 8)) {
      // This name was not created here and may be another writer's file: forgetting it keeps
      // abandon() from deleting it.
      temp_.clear();
      return fail(errno);
    }
  }
  // The umask trims the mode given to open(): under umask 022, 0664 would come out as 0644.
  // Setting it again restores the old file's bits.
  if (mode != 0 && ::fchmod(fd_, mode) != 0) return fail(errno);
  return true;
}

bool ReplacingFile::write(std::string_view bytes) {
  if (fd_ < 0) return false;
  if (!error_.empty()) return false;
  if (!write_all(fd_, bytes)) {
    error_ = std::strerror(errno);
    return false;
  }
  return true;
}

bool ReplacingFile::commit() {
  if (fd_ < 0) return error_.empty() ? fail(std::string("the file was never opened")) : false;
  if (!error_.empty()) return fail(error_);
  if (in_place_) {
    const int fd = fd_;
    // Forgotten before close(), so that fail() cannot close the same number twice.
    fd_ = -1;
    in_place_ = false;
    if (::close(fd) != 0) return fail(errno);
    return true;
  }
  // The data must reach the disk before the rename, or a power cut could leave the new name on
  // incomplete contents.
  if (::fsync(fd_) != 0) return fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail(errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    temp_.clear();
    return fail(err);
  }
  temp_.clear();
  // The rename itself lives in the folder: sync it so it survives a power cut too.
  const fs::path folder = target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void ReplacingFile::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  in_place_ = false;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool write_file_replacing(const fs::path& path, std::string_view bytes, std::string& error) {
  ReplacingFile file;
  if (file.open(path) && file.write(bytes) && file.commit()) return true;
  error = "cannot write " + path.string() + ": " + file.error();
  return false;
}

// Removes leftovers of interrupted writes, such as save.json.new-1234 for save.json, last modified
// strictly before `before` (seconds since the epoch), and returns how many went. A recent one may
// still be in use by a writer.
int remove_stale_new_files(const fs::path& path, long long before) {
  fs::path target;
  std::string error;
  if (!resolve_links(path, target, error)) return 0;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string prefix = target.filename().string() + ".new-";
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_mtime < before && ::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace rl
