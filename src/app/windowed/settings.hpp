#pragma once
// The player's settings that persist between runs: volume, mute, fullscreen. Kept as JSON in
// $XDG_CONFIG_HOME/redlight/settings.json (or ~/.config/redlight/settings.json). A missing file
// gives the defaults quietly; an unreadable or malformed one gives the defaults and a warning
// naming the file, the field and the reason, never a crash, and is then never written over (the
// user's values in it are theirs to fix) unless the player resets the settings on the settings
// screen, which shows why the file could not be read. Saved when the player changes a setting
// and when the game quits, and only when a setting differs from the file; another game may have
// saved since this one started, so only the values this game changed are written over what the
// file holds then.
//
//   {"volume": 0.8, "muted": false, "fullscreen": false, "vibration": true, "ghosts": true}
//
// "ghosts": the ghost of each level's best run runs beside the player (app/ghost.hpp).

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace rl {

class Log;

struct Settings {
  float volume = 0.8f;  // master volume 0..1
  bool muted = false;
  bool fullscreen = false;
  bool vibration = true;  // a phone vibrates on a catch and when the robot turns
  bool ghosts = true;     // the best run's ghost shows on the next try

  // Reads a settings document; throws LoadError (file, field path, reason) on a bad one.
  static Settings parse(const nlohmann::json& j, const std::string& file);
  nlohmann::json to_json() const;

  // The settings file's place from the environment ("" when neither XDG_CONFIG_HOME nor HOME).
  static std::filesystem::path default_path();
  // Loads `path`; a bad or unreadable file logs a warning and gives the defaults (and marks the
  // settings as not to be saved over that file).
  static Settings load(const std::filesystem::path& path, Log& log);
  // Writes `path` (creating its folder) when a value differs from what load() gave (or the last
  // save wrote) and the file was missing or readable: the file read again (under a lock on its
  // folder, against another game saving at the same moment), the changed values put over it, and
  // the whole written beside, synced, renamed over it; through a symbolic link to its target;
  // never over a read-only file, nor over one that no longer reads. After reset() the defaults
  // are written whole over the file that could not be read. Unfinished copies beside it
  // (NAME.new-NNN) older than this game are removed. True when there was nothing to write or it
  // was written; a failure is a warning and the old file stays as it was.
  bool save(const std::filesystem::path& path, Log& log);

  bool changed() const {
    return volume != as_read_volume_ || muted != as_read_muted_ ||
           fullscreen != as_read_fullscreen_ || vibration != as_read_vibration_ ||
           ghosts != as_read_ghosts_;
  }
  // Why the file could not be used at load, for the settings screen: the field and the reason
  // (the file's name left out); empty when it could.
  const std::string& problem() const { return problem_; }
  // The player's answer to a file that could not be read: the defaults, to be saved over it.
  void reset();
  // After a save: what is now in the file.
  void saved() { remember_as_read(); }

 private:
  void remember_as_read() {
    as_read_volume_ = volume;
    as_read_muted_ = muted;
    as_read_fullscreen_ = fullscreen;
    as_read_vibration_ = vibration;
    as_read_ghosts_ = ghosts;
  }
  float as_read_volume_ = 0.8f;
  bool as_read_muted_ = false;
  bool as_read_fullscreen_ = false;
  bool as_read_vibration_ = true;
  bool as_read_ghosts_ = true;
  bool may_save_ = true;  // false when the file could not be used at load: it is left alone
  bool reset_ = false;    // reset() since the last save: the whole is written, nothing merged
  std::string problem_;
};

}  // namespace rl
