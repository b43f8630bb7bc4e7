#pragma once
// Writing a file the player keeps (a trace, a recording, a screenshot, a timeline, the settings
// file), one policy for every writer:
//  - the bytes go into a new file beside the target (NAME.new-NNNNNN), are written to the last
//    byte, synced and closed with every step checked, and only then is the new file renamed over
//    the target: a full disk, a file-size limit or a failed write leaves the earlier file as it
//    was, says why, and leaves nothing beside it;
//  - a target that is a symbolic link is written through the link: the link stays, the file it
//    names is replaced;
//  - a read-only target (no write bit in its mode) is not replaced, whoever runs the game;
//  - a folder, a missing folder or a target that is no regular file is refused, with the reason
//    (only a stream, the trace, may be asked to write into a device or a pipe as it is).

#include <filesystem>
#include <string>
#include <string_view>

namespace rl {

// A file written in pieces and put in place whole (see above). Not copyable; destroying one that
// was opened and not committed abandons it (the new file is removed, the target untouched).
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Starts the new file beside `path`. With `devices_in_place`, a target that is a character
  // device or a pipe (/dev/null, a FIFO) is opened and written as it is instead. False, with
  // error() saying why ("the file is read-only"), when it cannot be written.
  bool open(const std::filesystem::path& path, bool devices_in_place = false);
  // Appends `bytes`; false once any write has failed (error() says why; later writes do nothing).
  bool write(std::string_view bytes);
  // Syncs, closes and renames the new file over the target; false, with error(), on any
  // failure, which abandons the new file.
  bool commit();
  // Removes the new file, leaving the target as it was.
  void abandon();

  bool is_open() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  bool fail(int err);
  bool fail(std::string why);

  int fd_ = -1;
  bool in_place_ = false;
  std::filesystem::path target_, temp_;
  std::string error_;
};

// The whole of `bytes` into `path` by the policy above. False, with `error` saying what failed
// ("cannot write FILE: No space left on device").
bool write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                          std::string& error);

// Writes all of `bytes` to the open descriptor `fd`, retrying short writes; false with errno set.
bool write_all(int fd, std::string_view bytes);

// The file a writer writes for `path`: symbolic links followed to the file they name (relative
// targets from the link's folder), at most 40 of them; false, with `error`, for a loop.
bool resolve_links(const std::filesystem::path& path, std::filesystem::path& out,
                   std::string& error);

// Removes the files NAME.new-* beside `path` last changed before `before` (seconds since the
// epoch): what a writer that was killed between writing and renaming left. Returns how many.
int remove_stale_new_files(const std::filesystem::path& path, long long before);

}  // namespace rl
