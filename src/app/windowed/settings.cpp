#include "app/windowed/settings.hpp"

#include <cmath>
#include <cstdlib>
#include <system_error>

#include "platform/file_write.hpp"
#include "platform/json_file.hpp"
#include "platform/load_error.hpp"
#include "platform/log.hpp"

namespace rl {

namespace {
// A settings file is a few dozen bytes; anything near this is not one.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;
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
    return parse(
        parse_json_text(read_text_file(path, path.string(), kMaxSettingsBytes), path.string()),
        path.string());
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
  // Saved at the next save, whatever the file held.
  as_read_volume_ = -1.0f;
}

bool Settings::save(const std::filesystem::path& path, Log& log) {
  if (path.empty() || !changed()) return true;
  if (!may_save_) {
    log.warning("settings: not saved: " + path.string() + " could not be read at start");
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::string error;
  if (!write_file_replacing(path, to_json().dump(2) + "\n", error)) {
    log.warning("settings: " + error);
    return false;
  }
  saved();
  return true;
}

}  // namespace rl
