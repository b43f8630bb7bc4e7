// redlight_navbake: bakes every scene's navigation mesh into the assets (navmeshes/<Scene>.json),
// so that a scene load reads it instead of building it. Each scene of the scene list is loaded
// headless as the game loads it; a scene with navigation floors gets a file holding its mesh and
// the checksum of the floors, obstacles and agent sizes it was built from. `--check` bakes in
// memory and compares with the files in the assets: any missing, different or left-over file is
// named and the exit code is 1 (`make test` runs it, as it runs the scene generator's check).
//
//   redlight_navbake [--assets DIR] [--check]

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "app/setup/setup.hpp"
#include "platform/engine.hpp"
#include "platform/file_write.hpp"
#include "platform/navigation/baked_nav_mesh.hpp"
#include "platform/navigation/navigation_system.hpp"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Bakes the scenes' navigation meshes into the assets (navmeshes/<Scene>.json).");
  std::string assets;
  bool check = false;
  app.add_option("--assets", assets, "the assets folder (default: the game's own)");
  app.add_flag("--check", check, "compare with the baked files instead of writing them");
  CLI11_PARSE(app, argc, argv);

  try {
    rl::EngineConfig config;
    if (!assets.empty()) config.assets_root = assets;
    rl::Engine engine(config);
    rl::install_game(engine);
    auto& navigation = *engine.system<rl::NavigationSystem>();
    navigation.use_baked_meshes(false);
    engine.load_scene_list("scenes/scenes.json");
    const fs::path root = engine.assets().root();

    int faults = 0;
    std::set<std::string> expected;
    for (const std::string& scene : engine.scene_list()) {
      engine.load_scene_now(scene);
      const rl::NavigationSystem::Source src = navigation.source();
      if (src.geometry.triangles.empty()) continue;  // no floor: nothing to bake
      const rl::NavMesh mesh = rl::NavMesh::build(src.geometry, src.settings);
      const std::string path = rl::BakedNavMesh::path_of(scene);
      expected.insert(fs::path(path).filename().string());
      const std::string text = rl::BakedNavMesh::to_json(
                                   scene, rl::nav_source_checksum(src.geometry, src.settings), mesh)
                                   .dump(1) +
                               "\n";
      if (check) {
        const fs::path file = root / path;
        if (!fs::is_regular_file(file)) {
          std::cerr << "redlight_navbake: " << path << " is missing (scene " << scene << ")\n";
          ++faults;
        } else if (read_text(file) != text) {
          std::cerr << "redlight_navbake: " << path << " is not what scene " << scene
                    << " bakes to now\n";
          ++faults;
        }
        continue;
      }
      fs::create_directories((root / path).parent_path());
      std::string error;
      if (!rl::write_file_replacing(root / path, text, error)) {
        std::cerr << "redlight_navbake: " << error << "\n";
        return 1;
      }
      std::cout << "redlight_navbake: " << path << " (" << mesh.polygon_count() << " polygons)\n";
    }
    // A file for a scene that has no floor any more, or no longer is in the list.
    const fs::path folder = root / "navmeshes";
    if (fs::is_directory(folder)) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (expected.contains(name)) continue;
        if (check) {
          std::cerr << "redlight_navbake: navmeshes/" << name << " belongs to no scene\n";
          ++faults;
        } else {
          fs::remove(entry.path());
          std::cout << "redlight_navbake: removed navmeshes/" << name << "\n";
        }
      }
    }
    if (faults > 0) {
      std::cerr << "redlight_navbake: " << faults
                << " baked mesh(es) out of date; run build/default/src/redlight_navbake\n";
      return 1;
    }
    if (check) std::cout << "redlight_navbake: every baked mesh is what its scene bakes to\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "redlight_navbake: " << e.what() << "\n";
    return 1;
  }
}
