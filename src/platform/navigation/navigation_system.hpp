#pragma once
// The engine's navigation service. When a scene loads it takes the scene's navigation mesh baked
// into the assets (navmeshes/<Scene>.json, see baked_nav_mesh.hpp) when there is one baked from
// the scene's geometry as it is, or else builds it from its NavSurface floors with its NavObstacle
// boxes carved out (about 30 ms for the largest level), and sets up a crowd holding every enabled
// NavAgent;
// once per frame, in the systems' frame work after the animators, it updates the crowd and moves
// each agent's object. Unloading a scene drops both. A surface or obstacle enabled or disabled
// later has the mesh and crowd built again at the start of the next frame's navigation work
// (agents keep their place, settings and destination). Nothing here allocates per frame.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/navigation/nav_crowd.hpp"
#include "platform/navigation/nav_mesh.hpp"

namespace rl {

class NavAgent;
class NavObstacle;
class NavSurface;
class TypeRegistry;

class NavigationSystem : public System {
 public:
  static constexpr std::size_t kReservedAgents = 1024;
  // The crowd holds twice the agents a scene starts with (at least this many), so agents spawned
  // later find room.
  static constexpr int kMinCrowdSize = 64;

  NavigationSystem();
  ~NavigationSystem() override;

  // After the animators (order -10), so a frame's root motion cannot move agents off the crowd.
  int order() const override { return 0; }
  void frame(Engine& engine) override;
  void scene_loaded(Engine& engine) override;
  void scene_unloading(Engine& engine) override;

  // The running scene's mesh and crowd (null before a scene loaded and between scenes).
  const NavMesh* mesh() const { return mesh_.get(); }
  NavCrowd* crowd() const { return crowd_.get(); }
  // Whether the mesh was read from the scene's baked file rather than built.
  bool mesh_was_baked() const { return baked_; }

  // What the scene's mesh is built from: its enabled surfaces and obstacles, cut for the widest
  // and tallest of its agents (what a bake writes, and what a baked file must have come from).
  struct Source {
    NavGeometry geometry;
    NavMeshSettings settings;
  };
  Source source() const;
  // Off: scene loads build the mesh whatever is baked (the bake tool).
  void use_baked_meshes(bool on) { use_baked_ = on; }

  // Used by the components from their enable, disable and destroy hooks.
  void add(NavAgent& agent);
  void remove(NavAgent& agent);
  void add(NavSurface& surface);
  void remove(NavSurface& surface);
  void add(NavObstacle& obstacle);
  void remove(NavObstacle& obstacle);

 private:
  void build(Engine& engine, bool scene_load);
  std::unique_ptr<NavMesh> baked_mesh(Engine& engine, const Source& source) const;
  void drop();

  bool dirty_ = true;  // surfaces or obstacles changed since the mesh was built
  bool use_baked_ = true;
  bool baked_ = false;
  std::vector<NavAgent*> agents_;
  std::vector<NavSurface*> surfaces_;
  std::vector<NavObstacle*> obstacles_;
  std::unique_ptr<NavMesh> mesh_;
  std::unique_ptr<NavCrowd> crowd_;
};

// The navigation service of `engine`; throws MissingReference when none is installed.
NavigationSystem& navigation(Engine& engine);

// Registers NavAgent, NavSurface and NavObstacle with the type registry.
void register_navigation_components(TypeRegistry& registry);

}  // namespace rl
