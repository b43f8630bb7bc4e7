#pragma once
// The level catalogue: the six level variants (four levels, the first two with a retry layout),
// the scenes they play in, their countdown start, where the watcher robot turns, the win scene
// the red line leads to and the scene a retry loads. Every per-level family (the player's level
// controller, the watch schedule, the robot, the panel holders, the game-over panels) takes its
// values from these rows; the scene flow between them is the win and game-over controllers'.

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
  // Upper ends of the watch windows, in descending order (seconds of countdown).
  std::array<float, kMaxWatches> watch_tops{};
  std::size_t watch_count = 0;
  Window final_cue;              // the cue before the end of the countdown
  std::string_view win_scene;    // loaded one second after the red line is touched
  std::string_view retry_scene;  // loaded by the game-over panel's retry button
  RetryAdvert retry_advert = RetryAdvert::rewarded;

  constexpr Window watch(std::size_t i) const { return watch_window(watch_tops[i]); }
  constexpr Window check(std::size_t i) const { return check_window(watch_tops[i]); }
  constexpr Window cue(std::size_t i) const { return cue_window(watch_tops[i]); }
};

inline constexpr LevelRow kLevelG1{"G1", "Game1", 1,      50.0f,    {40.0f, 30.0f, 17.0f},
                                   3,    {2, 4},  "Win1", "Game11", RetryAdvert::none};
inline constexpr LevelRow kLevelG11{"G11", "Game11", 1,      50.0f,   {45.0f, 35.0f, 22.0f},
                                    3,     {2, 4},   "Win1", "Game1", RetryAdvert::rewarded};
inline constexpr LevelRow kLevelG2{"G2", "Game2", 2,      40.0f,    {30.0f, 20.0f, 7.0f},
                                   3,    {2, 4},  "Win2", "Game22", RetryAdvert::rewarded};
// Its last watch window reaches down to 2, so its last cue comes later, at [0, 2].
inline constexpr LevelRow kLevelG22{"G22", "Game22", 2,      40.0f,   {28.0f, 18.0f, 5.0f},
                                    3,     {0, 2},   "Win2", "Game2", RetryAdvert::rewarded};
inline constexpr LevelRow kLevelG3{"G3", "Game3", 3,      30.0f,   {20.0f, 10.0f, 0.0f},
                                   2,    {2, 4},  "Win3", "Game3", RetryAdvert::rewarded};
inline constexpr LevelRow kLevelG4{"G4", "Game4", 4,      25.0f,   {15.0f, 9.0f, 0.0f},
                                   2,    {2, 4},  "Win4", "Game4", RetryAdvert::rewarded};

inline constexpr std::array<const LevelRow*, 6> kLevels{&kLevelG1,  &kLevelG11, &kLevelG2,
                                                        &kLevelG22, &kLevelG3,  &kLevelG4};

// The row of a level scene ("Game22") or nullptr for any other scene.
constexpr const LevelRow* level_of_scene(std::string_view scene) {
  for (const LevelRow* row : kLevels)
    if (row->scene == scene) return row;
  return nullptr;
}

}  // namespace rl
