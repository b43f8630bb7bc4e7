#pragma once
// One engine per harness process, set up like the game's, reading the project's real assets.

#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/setup/setup.hpp"
#include "platform/engine.hpp"

namespace rl::fuzz {

inline Engine& engine() {
  static Engine* e = [] {
    EngineConfig c;
    c.assets_root = REDLIGHT_SOURCE_DIR "/assets";
    auto* made = new Engine(c);
    install_game(*made);
    return made;
  }();
  return *e;
}

// The input as JSON, or a discarded value when it is not JSON (the parser's own path is
// covered by the files the loaders read through it).
inline nlohmann::json parse(const std::uint8_t* data, std::size_t size) {
  return nlohmann::json::parse(data, data + size, nullptr, false);
}

}  // namespace rl::fuzz
