#include "app/windowed/settings.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/load_error.hpp"
#include "platform/log.hpp"

namespace rl {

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
    } else if (key == "muted" || key == "fullscreen") {
      if (!value.is_boolean()) throw LoadError(file, path, "expected true or false");
      (key == "muted" ? s.muted : s.fullscreen) = value.get<bool>();
    } else {
      throw LoadError(file, path, "unknown setting (there are volume, muted, fullscreen)");
    }
  }
  return s;
}

nlohmann::json Settings::to_json() const {
  return {{"volume", volume}, {"muted", muted}, {"fullscreen", fullscreen}};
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
  if (path.empty() || !std::filesystem::exists(path, ec)) return {};
  std::ifstream in(path);
  std::string text;
  if (std::filesystem::is_regular_file(path, ec) && in) {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (!std::filesystem::is_regular_file(path, ec) || !in) {
    log.warning("settings: cannot read " + path.string() + "; using the defaults");
    return {};
  }
  try {
    return parse(nlohmann::json::parse(text), path.string());
  } catch (const nlohmann::json::parse_error& e) {
    log.warning("settings: " + path.string() + ": not JSON (" + e.what() + "); using the defaults");
  } catch (const LoadError& e) {
    log.warning(std::string("settings: ") + e.what() + "; using the defaults");
  }
  return {};
}

bool Settings::save(const std::filesystem::path& path, Log& log) const {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // Write beside and rename, so a crash mid-write never leaves half a file.
  const std::filesystem::path temp = path.string() + ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << to_json().dump(2) << "\n";
    if (!out) {
      log.warning("settings: cannot write " + path.string());
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    log.warning("settings: cannot write " + path.string() + ": " + ec.message());
    return false;
  }
  return true;
}

}  // namespace rl
