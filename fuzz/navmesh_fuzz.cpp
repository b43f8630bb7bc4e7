// Baked navigation meshes (assets/navmeshes/*.json): refused with a LoadError, or loaded and
// walked on by a few agents of a crowd. Input that does not start with '{' is taken as the mesh's
// bytes themselves, past the file's checksum, so that mutations reach the tile's checks.
#include <vector>

#include "fuzz_engine.hpp"
#include "platform/navigation/baked_nav_mesh.hpp"
#include "platform/navigation/nav_crowd.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rl::Engine& engine = rl::fuzz::engine();
  std::vector<std::uint8_t> bytes;
  try {
    if (size > 0 && data[0] == '{') {
      bytes = rl::BakedNavMesh::load(rl::fuzz::parse(data, size, "navmeshes/Fuzz.json"),
                                     "navmeshes/Fuzz.json", engine.assets())
                  .bytes;
    } else {
      bytes.assign(data, data + size);
    }
    const rl::NavMesh mesh = rl::NavMesh::deserialize(bytes);
    rl::NavCrowdSettings settings;
    settings.max_agents = 4;
    rl::NavCrowd crowd(mesh, settings);
    std::vector<rl::NavAgentId> agents;
    for (float x : {-4.0f, 0.0f, 4.0f})
      if (auto id = crowd.add_agent({x, 0.0f, 1.0f}, rl::NavAgentParams{})) agents.push_back(*id);
    for (rl::NavAgentId id : agents) crowd.set_destination(id, {0.0f, 0.0f, 200.0f});
    for (int i = 0; i < 10; ++i) crowd.update(1.0f / 60.0f);
  } catch (const rl::LoadError&) {
  } catch (const rl::NavBuildError&) {
  }
  return 0;
}
