#pragma once
// A scene's navigation mesh baked into the assets: assets/navmeshes/<Scene>.json, written by
// redlight_navbake from the scene's floors, obstacles and agents, and checked by `make test`
// against a fresh bake. The navigation service loads it in place of building the mesh when the
// scene loads, if it was baked from the geometry the scene has now; a stale or damaged file is
// refused with its file, field and reason, and the mesh is built as without one.
//
//   {"scene": "Game1",
//    "source": "<16 hex digits>",    checksum of the geometry and settings it was built from
//    "checksum": "<16 hex digits>",  checksum of the mesh bytes
//    "mesh": "<base64>"}             NavMesh::serialize()

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/navigation/nav_mesh.hpp"

namespace rl {

class AssetStore;

// The checksum of what a mesh is built from: every floor vertex and triangle, every obstacle and
// the settings, bit for bit (the levels' floors and obstacles are unrotated, so their corners
// come out the same on every platform).
std::uint64_t nav_source_checksum(const NavGeometry& geometry, const NavMeshSettings& settings);

struct BakedNavMesh {
  // The baked file of a scene (an asset path).
  static std::string path_of(std::string_view scene);

  std::uint64_t source = 0;
  std::vector<std::uint8_t> bytes;  // checked whole: they deserialize

  // Reads a baked file; throws LoadError naming the file, the field and the reason.
  static BakedNavMesh load(const nlohmann::json& j, const std::string& file, AssetStore& assets);
  // The file's JSON for `mesh`, built from a source of checksum `source`.
  static nlohmann::json to_json(std::string_view scene, std::uint64_t source, const NavMesh& mesh);
};

}  // namespace rl
