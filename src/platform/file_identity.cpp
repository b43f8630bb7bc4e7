#include "platform/file_identity.hpp"

#include <sys/stat.h>

#include "platform/file_write.hpp"

namespace rl {

namespace fs = std::filesystem;

namespace {

// The folder `file` would be written in, absolute (the current folder for a bare name).
fs::path folder_of(const fs::path& file) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(file, ec);
  return (ec ? file : absolute).parent_path();
}

bool stat_of(const fs::path& p, struct stat& st) {
  return ::stat(p.c_str(), &st) == 0;
}

}  // namespace

FileIdentity file_identity(const fs::path& given) {
  fs::path path;
  std::string error;
  if (!resolve_links(given, path, error)) path = given;
  FileIdentity id;
  struct stat st {};
  if (stat_of(path, st)) {
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
  }
  id.name = path.filename().string();
  if (stat_of(folder_of(path), st)) {
    id.device = st.st_dev;
    id.inode = st.st_ino;
  } else {
    // Not even the folder exists: the path as written is all there is to compare.
    std::error_code ec;
    id.name = fs::absolute(path, ec).lexically_normal().string();
  }
  return id;
}

bool same_file(const fs::path& a, const fs::path& b) {
  return file_identity(a) == file_identity(b);
}

bool lies_in_folder(const fs::path& file, const fs::path& folder) {
  struct stat top {};
  if (!stat_of(folder, top) || !S_ISDIR(top.st_mode)) return false;
  fs::path path;
  std::string error;
  if (!resolve_links(file, path, error)) path = file;
  // The folders above the file, each as the system finds it (links on the way resolved).
  std::error_code ec;
  for (fs::path dir = fs::weakly_canonical(folder_of(path), ec); !ec;) {
    struct stat st {};
    if (stat_of(dir, st) && st.st_dev == top.st_dev && st.st_ino == top.st_ino) return true;
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  // A hard link to one of the folder's files names that file from outside it.
  struct stat st {};
  if (!stat_of(path, st) || !S_ISREG(st.st_mode) || st.st_nlink < 2) return false;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat other {};
    if (stat_of(it->path(), other) && other.st_dev == st.st_dev && other.st_ino == st.st_ino)
      return true;
  }
  return false;
}

}  // namespace rl
