#pragma once
// The player's settings that persist between runs: volume, mute, fullscreen. Kept as JSON in
// $XDG_CONFIG_HOME/redlight/settings.json (or ~/.config/redlight/settings.json). A missing file
// gives the defaults quietly; an unreadable or malformed one gives the defaults and a warning
// naming the file, the field and the reason, never a crash. Saved when the game quits.
//
//   {"volume": 0.8, "muted": false, "fullscreen": false}

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace rl {

class Log;

struct Settings {
  float volume = 0.8f;  // master volume 0..1
  bool muted = false;
  bool fullscreen = false;

  // Reads a settings document; throws LoadError (file, field path, reason) on a bad one.
  static Settings parse(const nlohmann::json& j, const std::string& file);
  nlohmann::json to_json() const;

  // The settings file's place from the environment ("" when neither XDG_CONFIG_HOME nor HOME).
  static std::filesystem::path default_path();
  // Loads `path`; a bad or unreadable file logs a warning and gives the defaults.
  static Settings load(const std::filesystem::path& path, Log& log);
  // Writes `path` (creating its folder); a failure is a warning.
  bool save(const std::filesystem::path& path, Log& log) const;
};

}  // namespace rl
