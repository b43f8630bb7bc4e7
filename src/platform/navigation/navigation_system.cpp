/*
 * Turns the listed floors, obstacles and agents into a mesh, then a crowd on that mesh which moves
 * the agents. Floor and obstacle changes only set dirty_, so many changes in one frame cost a
 * single rebuild. A build runs at scene load or at the start of a frame that finds dirty_ set. The
 * lists hold bare pointers, so a component must be removed before it is destroyed.
 */
#include "platform/navigation/navigation_system.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/checksum.hpp"
#include "platform/navigation/baked_nav_mesh.hpp"
#include "platform/navigation/nav_agent.hpp"
#include "platform/navigation/nav_obstacle.hpp"
#include "platform/navigation/nav_surface.hpp"
#include "platform/ref.hpp"
#include "platform/type_registry.hpp"

namespace rl {
namespace {

template <class T>
void add_once(std::vector<T*>& list, T& item) {
  // A duplicate entry would make frame handle the same agent twice.
  if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}

// Mirrored objects have negative scale: size 4 at scale -2 gives a half extent of -4, made 4 here.
Vec3 abs(const Vec3& v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

}  // namespace

NavigationSystem::NavigationSystem() {
  agents_.reserve(kReservedAgents);
  surfaces_.reserve(16);
  obstacles_.reserve(64);
}

NavigationSystem::~NavigationSystem() = default;

void NavigationSystem::add(NavAgent& agent) {
  add_once(agents_, agent);
  // With a rebuild pending the agent waits, since build joins every listed agent to the new crowd.
  // Adding an agent does not set dirty_, so its radius and height count only at the next build.
  if (crowd_ && !dirty_) agent.join(*crowd_);
}

void NavigationSystem::remove(NavAgent& agent) {
  std::erase(agents_, &agent);
}

void NavigationSystem::add(NavSurface& surface) {
  add_once(surfaces_, surface);
  dirty_ = true;
}

void NavigationSystem::remove(NavSurface& surface) {
  std::erase(surfaces_, &surface);
  dirty_ = true;
}

void NavigationSystem::add(NavObstacle& obstacle) {
  add_once(obstacles_, obstacle);
  dirty_ = true;
}

void NavigationSystem::remove(NavObstacle& obstacle) {
  std::erase(obstacles_, &obstacle);
  dirty_ = true;
}

void NavigationSystem::drop() {
  // Agents leave while the crowd still exists, and the crowd goes before the mesh it was built on.
  for (NavAgent* a : agents_) a->leave();
  crowd_.reset();
  mesh_.reset();
}

void NavigationSystem::scene_unloading(Engine&) {
  drop();
  // frame uses crowd_ unchecked, so a frame before the next load must find dirty_ set and build
  // one.
  dirty_ = true;
}

void NavigationSystem::scene_loaded(Engine& engine) {
  build(engine, true);
}

NavigationSystem::Source NavigationSystem::source() const {
  Source src;
  for (const NavSurface* s : surfaces_) {
    const GameObject& o = s->object();
    src.geometry.add_box_top(o.transform_point(s->center), abs(0.5f * s->size * o.lossy_scale()),
                             o.rotation());
  }
  for (const NavObstacle* b : obstacles_) {
    const GameObject& o = b->object();
    src.geometry.obstacles.push_back(
        {o.transform_point(b->center), abs(0.5f * b->size * o.lossy_scale()), o.rotation()});
  }
  // The mesh keeps the widest agent's radius clear of edges and obstacles.
  float widest = 0.0f, tallest = 0.0f;
  for (const NavAgent* a : agents_) {
    // An infinite radius would otherwise win the maximum: 0.4, 0.6 and infinity give 0.6.
    if (std::isfinite(a->radius)) widest = std::max(widest, a->radius);
    if (std::isfinite(a->height)) tallest = std::max(tallest, a->height);
  }
  // Without a usable positive value the NavMeshSettings default stays.
  if (widest > 0.0f) src.settings.agent_radius = widest;
  if (tallest > 0.0f) src.settings.agent_height = tallest;
  return src;
}

std::unique_ptr<NavMesh> NavigationSystem::baked_mesh(Engine& engine, const Source& src) const {
  if (!use_baked_ || surfaces_.empty()) return nullptr;
  const std::string path = BakedNavMesh::path_of(engine.scene_name());
  const std::filesystem::path file = engine.assets().root() / path;
  std::error_code error;
  // The error_code overload reports a file system failure as false instead of throwing.
  if (!std::filesystem::is_regular_file(file, error)) return nullptr;  // none baked: build it
  try {
    const auto baked = engine.assets().load<BakedNavMesh>(path);
    const std::uint64_t scene = nav_source_checksum(src.geometry, src.settings);
    // The throw is caught below, so a stale bake costs a warning and a build, not a failed load.
    if (baked->source != scene)
      throw LoadError(path, "/source",
                      "baked from other geometry (" + checksum_hex(baked->source) +
                          ") than the scene's floors, obstacles and agents (" +
                          checksum_hex(scene) + "); bake it again with redlight_navbake");
    return std::make_unique<NavMesh>(NavMesh::deserialize(baked->bytes));
  } catch (const LoadError& e) {
    engine.log().warning(std::string(e.what()) + "; the mesh is built at load instead");
  } catch (const NavBuildError& e) {
    engine.log().warning(path + ": " + e.what() + "; the mesh is built at load instead");
  }
  return nullptr;
}

void NavigationSystem::build(Engine& engine, bool scene_load) {
  drop();
  dirty_ = false;
  const Source src = source();
  // Rebuilds within a running scene never look at the baked file.
  mesh_ = scene_load ? baked_mesh(engine, src) : nullptr;
  baked_ = mesh_ != nullptr;
  if (!mesh_) {
    try {
      mesh_ = std::make_unique<NavMesh>(NavMesh::build(src.geometry, src.settings));
    } catch (const NavBuildError& e) {
      engine.log().error("navigation mesh of scene " + engine.scene_name() + ": " + e.what() +
                         "; its agents will not move");
      // Empty geometry gives an empty mesh, so the crowd below still has one to stand on.
      mesh_ = std::make_unique<NavMesh>(NavMesh::build(NavGeometry{}, NavMeshSettings{}));
    }
  }
  if (surfaces_.empty() && !agents_.empty()) {
    engine.log().warning("scene " + engine.scene_name() +
                         " has navigation agents but no NavSurface; they will not move");
  }

  NavCrowdSettings crowd;
  // 20 agents get 64 places, 100 get 200; a rebuild counts the agents listed at that time.
  crowd.max_agents = std::max(kMinCrowdSize, 2 * static_cast<int>(agents_.size()));
  crowd.max_agent_radius = std::max(1.0f, src.settings.agent_radius);
  crowd_ = std::make_unique<NavCrowd>(*mesh_, crowd);
  for (NavAgent* a : agents_) a->join(*crowd_);
}

void NavigationSystem::frame(Engine& engine) {
  if (dirty_) build(engine, false);
  const float dt = engine.frame_delta_time();
  // Settings go in before the update so this step uses them; follow comes after it to pick up the
  // result.
  for (NavAgent* a : agents_) a->push_settings();
  crowd_->update(dt);
  for (NavAgent* a : agents_) a->follow(dt);
}

NavigationSystem& navigation(Engine& engine) {
  NavigationSystem* s = engine.system<NavigationSystem>();
  if (!s) throw MissingReference("no navigation service is installed in the engine");
  return *s;
}

void register_navigation_components(TypeRegistry& registry) {
  NavAgent::register_type(registry);
  NavSurface::register_type(registry);
  NavObstacle::register_type(registry);
}

}  // namespace rl
