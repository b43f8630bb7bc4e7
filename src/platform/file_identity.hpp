#pragma once
// Which file a path names, however it is spelled: "t.trace", "./t.trace" and "/home/p/t.trace"
// are one file, and so are two hard links. Used to refuse an output that would overwrite one of
// the run's inputs, another output or a file of the game's assets.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace rl {

// The file a writer would write for `path` (links followed as the writers follow them): the
// file's device and inode when it exists; else its folder's and its name.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // in the folder, when the file does not exist yet
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
FileIdentity file_identity(const std::filesystem::path& path);

// Whether `a` and `b` name the same file (two names of a file not made yet included).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether writing `file` would write into `folder`: the file or the folder it would be made in
// lies in `folder` or below it (by device and inode, whatever the spelling or the links on the
// way), or the file is one of `folder`'s files under another name (a hard link to it).
bool lies_in_folder(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace rl
