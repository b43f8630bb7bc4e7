#pragma once
// The level catalogue the game ships (the level files of the project's assets folder), for tests
// that walk every level or name one on purpose. A lookup of a level or contestant row that is not
// there throws, which fails the test that asked instead of crashing it. ShippedScene is the game
// itself in one of the shipped scenes, for tests that step it frame by frame.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/setup/setup.hpp"
#include "levels/level_catalogue.hpp"
#include "platform/assets.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_service.hpp"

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

// An engine with the whole game installed on the shipped assets and scene list, started in
// `scene`; the test steps its frames.
struct ShippedScene {
  Engine engine;
  explicit ShippedScene(std::string_view scene) : engine(config()) {
    install_game(engine);
    engine.load_scene_list("scenes/scenes.json");
    engine.load_scene_now(scene);
  }
  static EngineConfig config() {
    EngineConfig c;
    c.assets_root = shipped_assets();
    return c;
  }
  // The player's stick held by touch from the next frame on ({0, 1}: straight ahead).
  void hold_stick(Vec2 v) {
    InputService* input = engine.system<InputService>();
    input->set_active_device(InputDeviceKind::touch);
    input->set_left_stick(InputDeviceKind::touch, v);
  }
};

}  // namespace rl::testing
