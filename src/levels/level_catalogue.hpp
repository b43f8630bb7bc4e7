#pragma once
// The level catalogue: every level of the game as its level file describes it. A level is one
// file under the assets folder's levels/ (format in docs/levels-data.md): its number, its win
// scene and one or more layouts (levels 1 and 2 have a second one a retry switches to), each
// with its scene, countdown start, watches, final cue, retry scene and advert, field length,
// look and contestant rows. The game reads the files when it is installed into an engine
// (install_game), checked whole, with the file, JSON path and reason of the first fault; the
// scene generator and the docs read the same files. Levels are ordered by number, the layouts
// of one level as the file lists them; a level's win scene leads to the next level's first
// layout, and the last level's win scene ends the game.
//
// Each layout's level classes (the player's controller, the robot, the watch schedule, the
// panel holder, the game-over panel) and each contestant row are kinds of one C++ class per
// family, registered under the names below with the row as their data (levels_registration.cpp,
// contestant.cpp). A layout's class names follow from its code: Player<code>, Rebot<code>,
// TimerSoundBlood<code>, Manager<n> and Over<n>, n being the code without its "G" ("G22":
// PlayerG22, Over22); "panels" names another layout's panel holder to share it.

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "levels/countdown.hpp"

namespace rl {

class AssetStore;
class Engine;
class TypeRegistry;

// What a retry from a level's game-over panel asks the ad controller for.
enum class RetryAdvert { none, rewarded };

enum class ContestantAction : unsigned char { Idle, Run, Death };
// "Idle", "Run", "Death": as a level file's schedules write them.
const char* to_string(ContestantAction action);

struct ScheduleEntry {
  float threshold = 0.0f;  // seconds of the contestant's own countdown; applies at or below it
  ContestantAction action = ContestantAction::Idle;
};

// One contestant class of a layout: the tag of the object it runs toward, its schedule of Idle,
// Run and Death entries (the first entry's threshold is where its own countdown starts) and the
// lane it starts in. Runners end their schedule with one Death entry and spray blood through the
// second before it; finishers end with an Idle entry and never die.
struct ContestantTable {
  std::string name;              // the class name scene files use ("Anim1G1", "AnimWinG3")
  std::string level;             // the layout's code ("G1", "G11", ...)
  std::string target_tag;        // tag of the object run toward
  float countdown_start = 0.0f;  // seconds: the first entry's threshold
  float lane = 0.0f;             // x of its place on the start line (the scene generator's)
  float ahead = 0.0f;            // units in front of the start line it starts (the generator's)
  std::vector<ScheduleEntry> entries;

  const ScheduleEntry* begin() const { return entries.data(); }
  const ScheduleEntry* end() const { return entries.data() + entries.size(); }
  const ScheduleEntry& last() const { return entries.back(); }
  // A runner dies at the end of its schedule; a finisher does not.
  bool is_runner() const { return !entries.empty() && last().action == ContestantAction::Death; }

  // The second of blood that starts the death: [D - 1, D] for a Death entry at D ([0, 1] for
  // D = 1). Finishers have none.
  std::optional<Window> blood_window() const {
    if (!is_runner()) return std::nullopt;
    return Window{last().threshold - 1.0f, last().threshold};
  }

  // The entry whose state a frame at `countdown` leaves: the last one at or above it. The first
  // threshold is the start value, so every countdown the contestant shows has one.
  const ScheduleEntry* entry_at(float countdown) const {
    const ScheduleEntry* held = nullptr;
    for (const ScheduleEntry& e : *this)
      if (countdown <= e.threshold) held = &e;
    return held;
  }
};

// The windows of one watch (see countdown.hpp).
struct Watch {
  float top = 0.0f;  // seconds of countdown: the watch window's upper end
  Window watch, check, cue;
};

// One level layout.
struct LevelRow {
  std::string file;              // the level file it came from ("levels/level1.json")
  std::size_t layout = 0;        // its place among the file's layouts
  std::string code;              // level variant code: "G1", "G11", "G2", "G22", "G3", "G4"
  std::string scene;             // the level scene: "Game1" ... "Game4", "Game11", "Game22"
  int level = 0;                 // the level's number, 1 on; G11 and G22 are second layouts
  float countdown_start = 0.0f;  // seconds
  std::vector<Watch> watches;    // in descending order of their tops
  Window final_cue;              // the cue before the end of the countdown
  std::string win_scene;         // loaded one second after the red line is touched
  std::string retry_scene;       // loaded by the game-over panel's retry button
  RetryAdvert retry_advert = RetryAdvert::rewarded;
  float field_length = 0.0f;  // units from the start line to the red line (scene layout)

  // The names the layout's classes register under. The player's controller also has the over
  // method `over` ("Over1": the same name as the game-over panel class), the win method
  // `win_scene` ("Win1"), and "Invoke" + each of them to schedule it.
  std::string player;          // "PlayerG1"
  std::string robot;           // "RebotG1"
  std::string watch_schedule;  // "TimerSoundBloodG1"
  std::string panels;          // "Manager1"
  bool shares_panels = false;  // `panels` named in the file (another layout's holder)
  std::string over;            // "Over1"

  std::size_t first_contestant = 0, contestant_count = 0;  // its rows in contestants()

  std::size_t watch_count() const { return watches.size(); }
  const Window& watch(std::size_t i) const { return watches[i].watch; }
  const Window& check(std::size_t i) const { return watches[i].check; }
  const Window& cue(std::size_t i) const { return watches[i].cue; }
};

// The next-level controller of a win scene, of the scene's own name, leading to the next level.
struct WinRow {
  std::string name;        // the class name scene files use ("Win1")
  std::string win_scene;   // the scene it serves
  std::string next_scene;  // the level the button loads
};

class LevelCatalogue {
 public:
  // Every level file under levels/ of `assets`. Throws LoadError (file, JSON path, reason) for
  // the first fault; a folder without levels/ holds no levels.
  static LevelCatalogue load(const AssetStore& assets);
  // The same from files already read: (asset path, its JSON) in any order.
  static LevelCatalogue from_files(
      const std::vector<std::pair<std::string, nlohmann::json>>& files);

  // Every layout in catalogue order: by level, then as its file lists them.
  const std::vector<LevelRow>& levels() const { return rows_; }
  // Every contestant row, layout by layout in catalogue order.
  const std::vector<ContestantTable>& contestants() const { return contestants_; }
  std::span<const ContestantTable> contestants_of(const LevelRow& row) const {
    return {contestants_.data() + row.first_contestant, row.contestant_count};
  }
  // Every next-level controller, in level order.
  const std::vector<WinRow>& win_controllers() const { return wins_; }
  // The win scenes in level order, one per level.
  const std::vector<std::string>& win_scenes() const { return win_scenes_; }
  bool empty() const { return rows_.empty(); }
  // The highest level number (levels are numbered 1, 2, ... without a gap).
  int level_count() const { return rows_.empty() ? 0 : rows_.back().level; }

  // The layout of a level scene ("Game22"), or nullptr for any other scene.
  const LevelRow* of_scene(std::string_view scene) const;
  // The layout of a code ("G3"), or nullptr.
  const LevelRow* row(std::string_view code) const;
  const ContestantTable* contestant(std::string_view name) const;
  // The first layout of level 1: where the game starts and starts again.
  const LevelRow& first() const { return rows_.front(); }
  // Whether a scene is the win scene of a level, and whether it is the one that ends the game.
  bool is_win_scene(std::string_view scene) const;
  bool is_last_win_scene(std::string_view scene) const;
  // Throws LoadError at the place a level file wrote a name (a class of a layout, a contestant
  // row, a win controller) that `registry` already has as a kind: a contestant called "Menu"
  // would take the place of the menu's class.
  void refuse_known_kinds(const TypeRegistry& registry) const;

 private:
  struct Origin {
    std::string file, path;
  };
  const LevelRow& first_of_level(int level) const;
  std::map<std::string, Origin, std::less<>> origins_;
  std::vector<LevelRow> rows_;
  std::vector<ContestantTable> contestants_;
  std::vector<WinRow> wins_;
  std::vector<std::string> win_scenes_;
};

// The engine's catalogue: what install_game read from the engine's assets folder (an engine the
// game was never installed into has none).
LevelCatalogue& level_catalogue(Engine& engine);
const LevelCatalogue& level_catalogue(const Engine& engine);

}  // namespace rl
