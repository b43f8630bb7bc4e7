#pragma once
// The walkable surface of one scene: a Recast navigation mesh built from floor triangles with
// solid obstacle boxes carved out. Built once when a scene loads (by the scene's navigation
// service) and read by the crowd that moves the scene's agents; immutable once built.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/math.hpp"

class dtNavMesh;
class dtNavMeshQuery;

namespace rl {

// A solid box that agents walk around: the floor under it and within the agent radius of it is
// taken out of the mesh. Any rotation; its footprint is the outline of the box seen from above.
struct NavObstacleBox {
  Vec3 center{0.0f};        // world units
  Vec3 half_extents{0.5f};  // world units, along the box's own axes
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// What a mesh is built from, in world coordinates.
struct NavGeometry {
  std::vector<Vec3> vertices;
  // Indices into `vertices`, three per triangle. Floor triangles may come in either winding:
  // a walkable surface faces up, so the builder turns every triangle to face up.
  std::vector<std::array<int, 3>> triangles;
  std::vector<NavObstacleBox> obstacles;

  // Adds a flat quad given by its four corners in order around its edge (two triangles).
  void add_quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);
  // Adds the top face of a box as floor (a box-shaped floor slab or platform).
  void add_box_top(const Vec3& center, const Vec3& half_extents, const Quat& rotation);
};

// How finely the surface is sampled and for what size of walker it is cut. Distances in world
// units. The mesh keeps `agent_radius` clear of walls, edges and obstacles, so crowd agents up to
// that radius fit everywhere it reaches.
// The defaults build the largest level (a 30 x 278 floor) in about 30 ms: at cell size 0.2 it
// took 120 ms, and monotone partitioning (faster to build) gave thin polygons that made the crowd
// update a quarter slower and let runners sink into each other more.
struct NavMeshSettings {
  float cell_size = 0.3f;           // horizontal sample spacing
  float cell_height = 0.1f;         // vertical sample spacing
  float agent_radius = 0.4f;        // clearance kept from walls and obstacles
  float agent_height = 2.0f;        // headroom needed; obstacles lower than this above floor block
  float agent_max_climb = 0.4f;     // highest step walked up
  float max_slope_degrees = 45.0f;  // steepest walkable floor
};

// Thrown when the geometry or settings cannot give a mesh (bad numbers, indices out of range,
// a floor too large for one tile). The message says which and why.
class NavBuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NavMesh {
 public:
  // Largest grid side, in cells, one mesh takes (4096 cells is 1,228 units at cell size 0.3).
  static constexpr int kMaxGridCells = 4096;

  // Builds the mesh. Geometry with no walkable area left (no floor, or all of it carved away)
  // gives an empty mesh on which nothing can be placed; that is not an error.
  static NavMesh build(const NavGeometry& geometry, const NavMeshSettings& settings = {});

  // The mesh as bytes, and back (a mesh baked into the assets). Reading checks the header, the
  // sizes and every index inside the polygon data, so bytes from a damaged or hostile file throw
  // NavBuildError instead of reaching Detour, which trusts its data.
  std::vector<std::uint8_t> serialize() const;
  static NavMesh deserialize(std::span<const std::uint8_t> bytes);

  NavMesh(NavMesh&&) noexcept;
  NavMesh& operator=(NavMesh&&) noexcept;
  ~NavMesh();

  int polygon_count() const;
  bool empty() const { return polygon_count() == 0; }
  const NavMeshSettings& settings() const;

  // The point on the mesh nearest to `point` within the box `point` ± `half_extents`, or false
  // when no polygon overlaps that box.
  bool nearest_point(const Vec3& point, const Vec3& half_extents, Vec3& nearest) const;

  // For the crowd, the only other user of Detour types.
  dtNavMesh* detour_mesh() const;

 private:
  struct Impl;
  explicit NavMesh(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rl
