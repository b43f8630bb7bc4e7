#pragma once
// The level catalogue the game ships (the level files of the project's assets folder), for tests
// that walk every level or name one on purpose. A lookup of a level or contestant row that is not
// there throws, which fails the test that asked instead of crashing it.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "levels/level_catalogue.hpp"
#include "platform/assets.hpp"

namespace rl::testing {

inline std::filesystem::path shipped_assets() {
  return std::filesystem::path(REDLIGHT_SOURCE_DIR) / "assets";
}

inline const LevelCatalogue& shipped_levels() {
  static const LevelCatalogue catalogue = LevelCatalogue::load(AssetStore(shipped_assets()));
  return catalogue;
}

inline const LevelRow& shipped_level(std::string_view code) {
  const LevelRow* row = shipped_levels().row(code);
  if (!row) throw std::invalid_argument("the shipped levels have no layout " + std::string(code));
  return *row;
}

inline const LevelRow& shipped_level_of_scene(std::string_view scene) {
  const LevelRow* row = shipped_levels().of_scene(scene);
  if (!row) throw std::invalid_argument("no shipped level plays in " + std::string(scene));
  return *row;
}

inline const ContestantTable& shipped_contestant(std::string_view name) {
  const ContestantTable* t = shipped_levels().contestant(name);
  if (!t) throw std::invalid_argument("the shipped levels have no contestant " + std::string(name));
  return *t;
}

// Every level scene, in catalogue order.
inline std::vector<std::string> shipped_level_scenes() {
  std::vector<std::string> out;
  for (const LevelRow& row : shipped_levels().levels()) out.push_back(row.scene);
  return out;
}

}  // namespace rl::testing
