#pragma once
// A surface material: an asset file under assets/materials/ with a name and a colour. Renderers
// share one material by path; game code compares materials by identity (footstep and hit sounds
// are chosen by the material of the surface involved).
//
//   {"name": "Grass", "colour": [0.3, 0.6, 0.2]}

#include <string>

#include <nlohmann/json.hpp>

#include "platform/assets.hpp"
#include "platform/math.hpp"

namespace rl {

struct Material {
  static constexpr const char* kKindName = "Material";

  std::string path;               // asset path it was loaded from
  std::string name;               // display name; the file stem when the file gives none
  Vec3 colour{0.8f, 0.8f, 0.8f};  // linear RGB, each 0..1

  static Material load(const nlohmann::json& j, const std::string& file, AssetStore& assets);
};

}  // namespace rl
