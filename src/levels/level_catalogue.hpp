#pragma once
// The level catalogue: one row per level variant (four levels, the first two with a retry
// layout), the one place a level is described. A row gives the scene it plays in, its countdown
// start, where the watcher robot turns, the win scene the red line leads to, the scene a retry
// loads, the length of its field, and the names its level classes register under. Every
// per-level family (the player's level controller, the watch schedule, the robot, the panel
// holders, the game-over panels) is one template over a row's index, registered once per row
// (levels_registration.cpp), each with its own Instance. The scene generator
// (tools/scenes/generate.py) reads these rows from this file, so keep one `.field = value` list
// per row.
//
// Adding a level: one row here, its contestant rows (contestants/contestant_members.hpp), a
// next-level controller row for the win scene before it (levels/win_controller.hpp), then
// `python3 tools/scenes/generate.py` writes its scenes.

#include <array>
#include <cstddef>
#include <string_view>

#include "levels/countdown.hpp"

namespace rl {

// What a retry from a level's game-over panel asks the ad controller for.
enum class RetryAdvert { none, rewarded };

struct LevelRow {
  static constexpr std::size_t kMaxWatches = 3;

  std::string_view code;         // level variant code: "G1", "G11", "G2", "G22", "G3", "G4"
  std::string_view scene;        // the level scene: "Game1" ... "Game4", "Game11", "Game22"
  int level = 0;                 // 1 to 4; G11 and G22 are the retry layouts of levels 1 and 2
  float countdown_start = 0.0f;  // seconds
  // Upper ends of the watch windows, in descending order (seconds of countdown); the first
  // watch_count of them are used.
  std::array<float, kMaxWatches> watch_tops{};
  std::size_t watch_count = 0;
  Window final_cue;              // the cue before the end of the countdown
  std::string_view win_scene;    // loaded one second after the red line is touched
  std::string_view retry_scene;  // loaded by the game-over panel's retry button
  RetryAdvert retry_advert = RetryAdvert::rewarded;
  float field_length = 0.0f;  // units from the start line to the red line (scene layout)

  // The names the row's classes register under. The player's controller also has the over
  // method `over` ("Over1": the same name as the game-over panel class), the win method
  // `win_scene` ("Win1"), and "Invoke" + each of them to schedule it. A row whose `panels`
  // name an earlier row already uses shares that row's panel holder class.
  std::string_view player;          // "PlayerG1"
  std::string_view robot;           // "RebotG1"
  std::string_view watch_schedule;  // "TimerSoundBloodG1"
  std::string_view panels;          // "Manager1"
  std::string_view over;            // "Over1"

  constexpr Window watch(std::size_t i) const { return watch_window(watch_tops[i]); }
  constexpr Window check(std::size_t i) const { return check_window(watch_tops[i]); }
  constexpr Window cue(std::size_t i) const { return cue_window(watch_tops[i]); }
};

// clang-format off
inline constexpr auto kLevelRows = std::to_array<LevelRow>({
    {.code = "G1", .scene = "Game1", .level = 1, .countdown_start = 50,
     .watch_tops = {40, 30, 17}, .watch_count = 3, .final_cue = {2, 4},
     .win_scene = "Win1", .retry_scene = "Game11", .retry_advert = RetryAdvert::none,
     .field_length = 230,
     .player = "PlayerG1", .robot = "RebotG1", .watch_schedule = "TimerSoundBloodG1",
     .panels = "Manager1", .over = "Over1"},
    {.code = "G11", .scene = "Game11", .level = 1, .countdown_start = 50,
     .watch_tops = {45, 35, 22}, .watch_count = 3, .final_cue = {2, 4},
     .win_scene = "Win1", .retry_scene = "Game1", .retry_advert = RetryAdvert::rewarded,
     .field_length = 230,
     .player = "PlayerG11", .robot = "RebotG11", .watch_schedule = "TimerSoundBloodG11",
     .panels = "Manager11", .over = "Over11"},
    {.code = "G2", .scene = "Game2", .level = 2, .countdown_start = 40,
     .watch_tops = {30, 20, 7}, .watch_count = 3, .final_cue = {2, 4},
     .win_scene = "Win2", .retry_scene = "Game22", .retry_advert = RetryAdvert::rewarded,
     .field_length = 180,
     .player = "PlayerG2", .robot = "RebotG2", .watch_schedule = "TimerSoundBloodG2",
     .panels = "Manager2", .over = "Over2"},
    // Its last watch window reaches down to 2, so its last cue comes later, at [0, 2]. It has no
    // panel holder of its own: "Game22" carries a Manager2.
    {.code = "G22", .scene = "Game22", .level = 2, .countdown_start = 40,
     .watch_tops = {28, 18, 5}, .watch_count = 3, .final_cue = {0, 2},
     .win_scene = "Win2", .retry_scene = "Game2", .retry_advert = RetryAdvert::rewarded,
     .field_length = 180,
     .player = "PlayerG22", .robot = "RebotG22", .watch_schedule = "TimerSoundBloodG22",
     .panels = "Manager2", .over = "Over22"},
    {.code = "G3", .scene = "Game3", .level = 3, .countdown_start = 30,
     .watch_tops = {20, 10}, .watch_count = 2, .final_cue = {2, 4},
     .win_scene = "Win3", .retry_scene = "Game3", .retry_advert = RetryAdvert::rewarded,
     .field_length = 120,
     .player = "PlayerG3", .robot = "RebotG3", .watch_schedule = "TimerSoundBloodG3",
     .panels = "Manager3", .over = "Over3"},
    {.code = "G4", .scene = "Game4", .level = 4, .countdown_start = 25,
     .watch_tops = {15, 9}, .watch_count = 2, .final_cue = {2, 4},
     .win_scene = "Win4", .retry_scene = "Game4", .retry_advert = RetryAdvert::rewarded,
     .field_length = 90,
     .player = "PlayerG4", .robot = "RebotG4", .watch_schedule = "TimerSoundBloodG4",
     .panels = "Manager4", .over = "Over4"},
});
// clang-format on

inline constexpr std::size_t kLevelCount = kLevelRows.size();

// The rows by address, in catalogue order.
inline constexpr auto kLevels = [] {
  std::array<const LevelRow*, kLevelCount> rows{};
  for (std::size_t i = 0; i < kLevelCount; ++i) rows[i] = &kLevelRows[i];
  return rows;
}();

// The index of the row of a level variant code; kLevelCount when there is none.
constexpr std::size_t level_index(std::string_view code) {
  for (std::size_t i = 0; i < kLevelCount; ++i)
    if (kLevelRows[i].code == code) return i;
  return kLevelCount;
}

// The row of a level variant code, for code that names a level on purpose (tests, benchmarks).
// An unknown code does not compile where a constant is needed.
constexpr const LevelRow& level_row(std::string_view code) {
  const std::size_t i = level_index(code);
  if (i == kLevelCount) throw "no level row with that code";
  return kLevelRows[i];
}

// The row of a level scene ("Game22") or nullptr for any other scene.
constexpr const LevelRow* level_of_scene(std::string_view scene) {
  for (const LevelRow* row : kLevels)
    if (row->scene == scene) return row;
  return nullptr;
}

// Whether a level has that scene. The compile-time checks use this rather than comparing
// level_of_scene() with null: under -fsanitize=undefined, GCC does not take an address compared
// with null as a constant expression.
constexpr bool is_level_scene(std::string_view scene) {
  for (const LevelRow* row : kLevels)
    if (row->scene == scene) return true;
  return false;
}

// Whether a scene is a level's win scene ("Win1" ... "Win4"): the one its red line leads to.
constexpr bool is_win_scene(std::string_view scene) {
  for (const LevelRow* row : kLevels)
    if (row->win_scene == scene) return true;
  return false;
}

// The row whose panel holder class a row uses: the first with the same `panels` name.
constexpr std::size_t panels_row(std::size_t row) {
  for (std::size_t i = 0; i < row; ++i)
    if (kLevelRows[i].panels == kLevelRows[row].panels) return i;
  return row;
}

constexpr bool catalogue_well_formed() {
  for (std::size_t i = 0; i < kLevelCount; ++i) {
    const LevelRow& r = kLevelRows[i];
    if (r.code.empty() || r.player.empty() || r.robot.empty() || r.watch_schedule.empty() ||
        r.panels.empty() || r.over.empty() || r.watch_count == 0 ||
        r.watch_count > LevelRow::kMaxWatches)
      return false;
    for (std::size_t w = 1; w < r.watch_count; ++w)
      if (!(r.watch_tops[w] < r.watch_tops[w - 1])) return false;
    if (!is_level_scene(r.retry_scene)) return false;
    for (std::size_t j = 0; j < i; ++j) {
      const LevelRow& o = kLevelRows[j];
      if (o.code == r.code || o.scene == r.scene || o.player == r.player || o.robot == r.robot ||
          o.watch_schedule == r.watch_schedule || o.over == r.over)
        return false;
    }
  }
  return true;
}
static_assert(catalogue_well_formed(),
              "a level row repeats a code, scene or class name, or its watches do not fall");

}  // namespace rl
