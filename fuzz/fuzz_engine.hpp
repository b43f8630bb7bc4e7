#pragma once
// One engine per harness process, set up like the game's, reading the project's real assets,
// and the game's own reader for the bytes of a file (limits, duplicate keys, number range and
// nesting depth checked, every fault a LoadError).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/setup/setup.hpp"
#include "platform/engine.hpp"
#include "platform/json_file.hpp"
#include "platform/load_error.hpp"

namespace rl::fuzz {

inline Engine& engine() {
  static Engine* e = [] {
    EngineConfig c;
    c.assets_root = REDLIGHT_SOURCE_DIR "/assets";
    auto* made = new Engine(c);
    install_game(*made);
    made->load_scene_list("scenes/scenes.json");
    return made;
  }();
  return *e;
}

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input read as the game reads a file of that name; throws LoadError like the game's reader.
inline nlohmann::json parse(const std::uint8_t* data, std::size_t size, const std::string& name) {
  return parse_json_text(bytes(data, size), name);
}

}  // namespace rl::fuzz
