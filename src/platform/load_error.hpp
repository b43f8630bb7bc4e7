#pragma once
// The error every loader of outside input throws: a scene, template or animator file, the scene
// list, an input script, the settings file. It names the file, the JSON path of the field
// (e.g. "/objects/3/components/0/fields/Timer") and what was wrong, so a user can fix it.

#include <stdexcept>
#include <string>

namespace rl {

class LoadError : public std::runtime_error {
 public:
  LoadError(std::string file, std::string path, std::string reason)
      : std::runtime_error(format(file, path, reason)),
        file_(std::move(file)),
        path_(std::move(path)),
        reason_(std::move(reason)) {}

  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  static std::string format(const std::string& file, const std::string& path,
                            const std::string& reason) {
    return path.empty() ? file + ": " + reason : file + ": " + path + ": " + reason;
  }
  std::string file_, path_, reason_;
};

}  // namespace rl
