#include "app/windowed/settings.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "platform/file_write.hpp"
#include "platform/json_file.hpp"
#include "platform/load_error.hpp"
#include "platform/log.hpp"

namespace rl {

namespace {
// A settings file is a few dozen bytes; anything near this is not one.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// When this game started: a NAME.new-NNN file beside the settings last changed before it was left
// by a game killed mid-save (one saving now writes a newer one).
const long long g_started = static_cast<long long>(std::time(nullptr));

// Holds the settings folder's lock while one game reads the file again and writes it, so two
// games quitting at once each merge over what the other wrote.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder)
      : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

}  // namespace

Settings Settings::parse(const nlohmann::json& j, const std::string& file) {
  if (!j.is_object()) throw LoadError(file, "", "expected an object {\"volume\": ..., ...}");
  Settings s;
  for (const auto& [key, value] : j.items()) {
    const std::string path = "/" + key;
    if (key == "volume") {
      if (!value.is_number()) throw LoadError(file, path, "expected a number from 0 to 1");
      const double v = value.get<double>();
      if (!(v >= 0.0 && v <= 1.0)) throw LoadError(file, path, "expected a number from 0 to 1");
      s.volume = static_cast<float>(v);
    } else if (key == "muted" || key == "fullscreen" || key == "vibration" || key == "ghosts") {
      if (!value.is_boolean()) throw LoadError(file, path, "expected true or false");
      (key == "muted"        ? s.muted
       : key == "fullscreen" ? s.fullscreen
       : key == "vibration"  ? s.vibration
                             : s.ghosts) = value.get<bool>();
    } else {
      throw LoadError(file, path,
                      "unknown setting (there are volume, muted, fullscreen, vibration, ghosts)");
    }
  }
  s.remember_as_read();
  return s;
}

nlohmann::json Settings::to_json() const {
  // The volume as a person writes it (0.7, not the float's 0.699999988).
  const double written = std::round(static_cast<double>(volume) * 1000.0) / 1000.0;
  return {{"volume", written},
          {"muted", muted},
          {"fullscreen", fullscreen},
          {"vibration", vibration},
          {"ghosts", ghosts}};
}

std::filesystem::path Settings::default_path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::filesystem::path(xdg) / "redlight" / "settings.json";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".config" / "redlight" / "settings.json";
  return {};
}

Settings Settings::load(const std::filesystem::path& path, Log& log) {
  std::error_code ec;
  if (path.empty()) return {};
  // Missing (a dangling link too: save() creates its target): the defaults, saved when changed.
  if (!std::filesystem::exists(path, ec)) return {};
  try {
    return parse(read_json_file(path, path.string(), kMaxSettingsBytes), path.string());
  } catch (const LoadError& e) {
    log.warning(std::string("settings: ") + e.what() +
                "; using the defaults, and leaving the file as it is");
    Settings defaults;
    defaults.may_save_ = false;
    defaults.problem_ = printable(e.path().empty() ? e.reason() : e.path() + ": " + e.reason());
    return defaults;
  }
}

void Settings::reset() {
  *this = Settings{};
  // Saved whole at the next save, over whatever the file held.
  reset_ = true;
}

bool Settings::save(const std::filesystem::path& path, Log& log) {
  if (path.empty() || !(changed() || reset_)) return true;
  if (!may_save_) {
    log.warning("settings: not saved: " + path.string() + " could not be read at start");
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  const FolderLock lock(path.parent_path());
  // Another game may have saved since this one read the file: what it holds now stays, but for
  // the values this game changed. After a reset the file is the one that could not be read: the
  // defaults go over it whole.
  Settings merged;
  if (!reset_ && std::filesystem::exists(path, ec)) {
    try {
      merged = parse(read_json_file(path, path.string(), kMaxSettingsBytes), path.string());
    } catch (const LoadError& e) {
      log.warning(std::string("settings: not saved: ") + e.what() +
                  " (it changed while the game ran)");
      return false;
    }
  }
  if (volume != as_read_volume_) merged.volume = volume;
  if (muted != as_read_muted_) merged.muted = muted;
  if (fullscreen != as_read_fullscreen_) merged.fullscreen = fullscreen;
  if (vibration != as_read_vibration_) merged.vibration = vibration;
  if (ghosts != as_read_ghosts_) merged.ghosts = ghosts;
  std::string error;
  if (!write_file_replacing(path, merged.to_json().dump(2) + "\n", error)) {
    log.warning("settings: " + error);
    return false;
  }
  // The values written are this game's from now on: a later save writes them only if they change
  // again, and keeps what another game saves meanwhile.
  remember_as_read();
  reset_ = false;
  if (const int removed = remove_stale_new_files(path, g_started))
    log.info("settings: removed " + std::to_string(removed) +
             " unfinished copies of the settings file left by a game that was stopped");
  return true;
}

}  // namespace rl
