/*
 * Turns a parsed material file into a Material, checking each key as it meets it. A bad value or
 * unknown key throws a LoadError naming the file and the place in the JSON, so the caller never
 * gets a half-read material. Absent keys keep their defaults.
 */
#include "platform/render/material.hpp"

#include <cmath>
#include <filesystem>

namespace rl {

Material Material::load(const nlohmann::json& j, const std::string& file, AssetStore&) {
  if (!j.is_object()) throw LoadError(file, "", "a material file is an object {\"colour\": ...}");
  Material m;
  m.path = file;
  // Set before the loop so that a "name" key can replace it.
  m.name = std::filesystem::path(file).stem().string();
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const nlohmann::json& v = it.value();
    if (k == "name") {
      if (!v.is_string() || v.get<std::string>().empty())
        throw LoadError(file, "/name", "expected a non-empty string");
      m.name = v.get<std::string>();
    } else if (k == "colour") {
      if (!v.is_array() || (v.size() != 3 && v.size() != 4))
        throw LoadError(file, "/colour", "expected [r, g, b] with each 0 to 1");
      for (std::size_t i = 0; i < 3; ++i) {
        // NaN would slip through both range comparisons, so isfinite has to catch it.
        if (!v[i].is_number() || !std::isfinite(v[i].get<double>()) || v[i].get<double>() < 0.0 ||
            v[i].get<double>() > 1.0)
          throw LoadError(file, "/colour/" + std::to_string(i), "expected a number from 0 to 1");
        m.colour[static_cast<int>(i)] = v[i].get<float>();
      }
    } else if (k != "comment") {
      throw LoadError(file, "/" + k, "unknown key (a material has name and colour)");
    }
  }
  return m;
}

}  // namespace rl
