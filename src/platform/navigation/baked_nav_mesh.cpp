/*
 * Turns a built navigation mesh into JSON text and back, refusing input whose fields or bytes do
 * not hold together. Two checksums do separate jobs: the one over the mesh bytes is verified
 * during loading, while the one over the source geometry is parsed and handed to the caller, who
 * can compare it with a fresh nav_source_checksum(). Writing and reading share the key names and
 * the 16-digit hex form, so a change to one side needs the same change on the other.
 */
#include "platform/navigation/baked_nav_mesh.hpp"

#include <cstring>

#include "platform/base64.hpp"
#include "platform/checksum.hpp"
#include "platform/load_error.hpp"

namespace rl {

namespace {

// Chains the value's raw bytes onto the running sum `h`. T must have no padding, or indeterminate
// bytes would enter the sum.
template <class T>
std::uint64_t add(std::uint64_t h, const T& value) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  return checksum(raw, h);
}

std::uint64_t add(std::uint64_t h, const Vec3& v) {
  return add(add(add(h, v.x), v.y), v.z);
}

// Each digit shifts the earlier ones up four bits: after "1f", `out` is 1 * 16 + 15 = 31. Sixteen
// digits fill the 64 bits exactly, so nothing overflows. On a bad character `out` keeps a partial
// value.
bool parse_hex(const std::string& s, std::uint64_t& out) {
  if (s.size() != 16) return false;
  out = 0;
  for (char c : s) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return false;
    out = out << 4 | static_cast<std::uint64_t>(d);
  }
  return true;
}

// Counts go in as 64 bits whatever the platform's size_t (4 bytes in the browser's build), so
// the native bake and the page agree on what a scene's mesh was built from.
std::uint64_t count(std::size_t n) {
  return static_cast<std::uint64_t>(n);
}

}  // namespace

std::uint64_t nav_source_checksum(const NavGeometry& g, const NavMeshSettings& s) {
  std::uint64_t h = kChecksumStart;
  // Each list's length goes in before its elements, so the sum also fixes where one list ends and
  // the next begins.
  h = add(h, count(g.vertices.size()));
  for (const Vec3& v : g.vertices) h = add(h, v);
  h = add(h, count(g.triangles.size()));
  for (const auto& t : g.triangles) h = add(add(add(h, t[0]), t[1]), t[2]);
  h = add(h, count(g.obstacles.size()));
  for (const NavObstacleBox& b : g.obstacles) {
    h = add(add(h, b.center), b.half_extents);
    h = add(add(add(add(h, b.rotation.x), b.rotation.y), b.rotation.z), b.rotation.w);
  }
  // The order here is part of the result: reordering or adding a setting makes the sums in
  // existing files stop matching.
  for (float f : {s.cell_size, s.cell_height, s.agent_radius, s.agent_height, s.agent_max_climb,
                  s.max_slope_degrees})
    h = add(h, f);
  return h;
}

std::string BakedNavMesh::path_of(std::string_view scene) {
  return "navmeshes/" + std::string(scene) + ".json";
}

BakedNavMesh BakedNavMesh::load(const nlohmann::json& j, const std::string& file, AssetStore&) {
  if (!j.is_object()) throw LoadError(file, "", "a baked navigation mesh is an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k != "scene" && k != "source" && k != "checksum" && k != "mesh" && k != "comment")
      throw LoadError(file, "/" + k,
                      "unknown key (a baked mesh has scene, source, checksum, mesh)");
  }
  auto text = [&](const char* key) -> std::string {
    if (!j.contains(key) || !j[key].is_string())
      throw LoadError(file, std::string("/") + key, "missing, or not a string");
    return j[key].get<std::string>();
  };
  BakedNavMesh baked;
  std::uint64_t sum = 0;
  if (!parse_hex(text("source"), baked.source))
    throw LoadError(file, "/source", "expected 16 lower-case hex digits");
  if (!parse_hex(text("checksum"), sum))
    throw LoadError(file, "/checksum", "expected 16 lower-case hex digits");
  // `bad` counts from 0 and the message from 1, so an index of 0 is reported as character 1.
  if (std::size_t bad = 0; !base64_decode(text("mesh"), baked.bytes, bad))
    throw LoadError(file, "/mesh",
                    "not base64 (A-Z, a-z, 0-9, +, / and = padding), from character " +
                        std::to_string(bad + 1));
  if (checksum(baked.bytes) != sum)
    throw LoadError(file, "/mesh",
                    "damaged: its bytes' checksum is " + checksum_hex(checksum(baked.bytes)) +
                        ", the file says " + checksum_hex(sum));
  // A trial run whose mesh is thrown away: it proves the bytes deserialize and turns a
  // NavBuildError into a LoadError that names the file and field.
  try {
    NavMesh::deserialize(baked.bytes);
  } catch (const NavBuildError& e) {
    throw LoadError(file, "/mesh", e.what());
  }
  return baked;
}

nlohmann::json BakedNavMesh::to_json(std::string_view scene, std::uint64_t source,
                                     const NavMesh& mesh) {
  const std::vector<std::uint8_t> bytes = mesh.serialize();
  return nlohmann::json{
      {"comment", "The navigation mesh of scenes/" + std::string(scene) +
                      ".json, baked by redlight_navbake; make test bakes it again and "
                      "compares."},
      {"scene", std::string(scene)},
      {"source", checksum_hex(source)},
      {"checksum", checksum_hex(checksum(bytes))},
      {"mesh", base64_encode(bytes)}};
}

}  // namespace rl
