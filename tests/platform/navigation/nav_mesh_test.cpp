/*
 * Builds navigation meshes from small floors and checks what they contain by asking for the
 * nearest walkable point. The tests first cover geometry: winding, edge clearance, carved
 * obstacles, box tops and empty results. They then cover refusals, where NavMesh::build() or
 * deserialize() must throw a NavBuildError, in several cases with a message naming the culprit.
 * The serialization tests take the bytes of a good mesh, load them back or damage one spot, and
 * depend on the byte layout: a fixed header, the settings, a length and then a Detour tile.
 */
#include "platform/navigation/nav_mesh.hpp"

#include <DetourNavMesh.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace rl {
namespace {

using ::testing::HasSubstr;

// Half extents of the search box: a mesh point more than 2 units away sideways or 4 up or down is
// not found.
constexpr Vec3 kSearch{2.0f, 4.0f, 2.0f};

// A floor 10 wide (x -5..5) and 30 long (z 0..30), counter-clockwise or clockwise from above.
NavGeometry floor_10_by_30(bool clockwise = false) {
  NavGeometry g;
  const Vec3 a{-5, 0, 0}, b{-5, 0, 30}, c{5, 0, 30}, d{5, 0, 0};
  if (clockwise) {
    g.add_quad(a, b, c, d);
  } else {
    // The same four corners in reverse order, which flips the winding.
    g.add_quad(d, c, b, a);
  }
  return g;
}

// True when the x-z footprint of `box` contains `p`.
bool inside_footprint(const NavObstacleBox& box, const Vec3& p) {
  // Undoing the rotation puts the point in the box's own frame, where plain comparisons work for a
  // turned box. A point exactly on a side counts as outside.
  const Vec3 local = glm::inverse(box.rotation) * (p - box.center);
  return std::fabs(local.x) < box.half_extents.x && std::fabs(local.z) < box.half_extents.z;
}

TEST(NavMeshTest, FloorIsWalkableInEitherWinding) {
  for (bool clockwise : {false, true}) {
    SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
    const NavMesh mesh = NavMesh::build(floor_10_by_30(clockwise));
    EXPECT_GT(mesh.polygon_count(), 0);
    Vec3 p;
    ASSERT_TRUE(mesh.nearest_point({1, 0.5f, 12}, kSearch, p));
    EXPECT_NEAR(p.x, 1.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 0.01f);
    EXPECT_NEAR(p.z, 12.0f, 1e-3f);
  }
}

TEST(NavMeshTest, EdgesKeepTheAgentRadiusClear) {
  const NavMesh mesh = NavMesh::build(floor_10_by_30());
  Vec3 p;
  ASSERT_TRUE(mesh.nearest_point({5.5f, 0, 12}, kSearch, p));
  // The edge moves in by the radius rounded up to whole cells (0.4 -> 2 cells of 0.3), and by
  // no more than a further cell.
  EXPECT_LE(p.x, 5.0f - mesh.settings().agent_radius + 1e-3f);
  // With those figures x must lie between 5 - 0.6 - 0.3 = 4.1 and 5 - 0.4 = 4.6, give or take 1e-3
  // for float rounding.
  EXPECT_GE(p.x, 5.0f - 0.6f - mesh.settings().cell_size - 1e-3f);
}

TEST(NavMeshTest, ObstaclesAreCarvedOutWithClearance) {
  struct Case {
    const char* name;
    NavObstacleBox box;
    bool blocks;
  };
  // What decides the last two cases is the headroom under the box: 1.8 - 0.5 = 1.3 is too low to
  // walk under, 3.5 - 0.5 = 3 is enough.
  const Case cases[] = {
      {"axis-aligned box", {{0, 1, 15}, {1, 1, 1}, {1, 0, 0, 0}}, true},
      {"box turned 45 degrees", {{0, 1, 15}, {2, 1, 0.5f}, angle_axis(45, kUp)}, true},
      {"box tipped on its edge", {{0, 1, 15}, {1, 1, 1}, angle_axis(30, kRight)}, true},
      {"box hanging low over the floor", {{0, 1.8f, 15}, {1, 0.5f, 1}, {1, 0, 0, 0}}, true},
      {"box floating above head height", {{0, 3.5f, 15}, {1, 0.5f, 1}, {1, 0, 0, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavGeometry g = floor_10_by_30();
    g.obstacles.push_back(c.box);
    const NavMesh mesh = NavMesh::build(g);
    Vec3 p;
    ASSERT_TRUE(mesh.nearest_point({0, 0, 15}, {4, 4, 4}, p));
    if (!c.blocks) {
      // The floor under the box stays walkable, so the query point comes back as its own nearest
      // point; height is left out.
      EXPECT_LT(glm::length(Vec3{p.x, 0, p.z} - Vec3{0, 0, 15}), 0.01f);
      continue;
    }
    EXPECT_FALSE(inside_footprint(c.box, p));
    // Nearest walkable point lies about an agent radius beyond the footprint, not on it.
    NavObstacleBox grown = c.box;
    // One cell is taken off the radius to allow for rounding to the grid: 0.4 - 0.3 adds 0.1 to
    // each half extent.
    grown.half_extents += Vec3(mesh.settings().agent_radius - mesh.settings().cell_size);
    EXPECT_FALSE(inside_footprint(grown, p));
  }
}

TEST(NavMeshTest, BoxTopsAreFloorsWhicheverWayUpTheBoxIs) {
  for (const Quat& rotation : {Quat{1, 0, 0, 0}, angle_axis(180, kRight)}) {
    NavGeometry g;
    // The box spans y -1 to 0. Turned 180 degrees, its local underside faces up, and the floor
    // must still be the face that is uppermost in the world, at y 0.
    g.add_box_top({0, -0.5f, 10}, {5, 0.5f, 10}, rotation);
    const NavMesh mesh = NavMesh::build(g);
    Vec3 p;
    ASSERT_TRUE(mesh.nearest_point({0, 1, 10}, kSearch, p));
    EXPECT_NEAR(p.y, 0.0f, 0.01f);
  }
}

TEST(NavMeshTest, NothingWalkableGivesAnEmptyMesh) {
  NavGeometry carved = floor_10_by_30();
  // Covers x -8 to 8 and z -5 to 35, more than the whole floor, so there is input but nothing left
  // to walk on. That gives an empty mesh, not an exception.
  carved.obstacles.push_back({{0, 1, 15}, {8, 1, 20}, {1, 0, 0, 0}});
  for (const NavGeometry& g : {NavGeometry{}, carved}) {
    const NavMesh mesh = NavMesh::build(g);
    EXPECT_TRUE(mesh.empty());
    Vec3 p;
    EXPECT_FALSE(mesh.nearest_point({0, 0, 15}, kSearch, p));
  }
}

TEST(NavMeshTest, FarFromTheMeshNothingIsFound) {
  const NavMesh mesh = NavMesh::build(floor_10_by_30());
  Vec3 p;
  // This point is 15 units past the side edge and the next is 10 above the floor, both outside the
  // search box. A NaN coordinate must also give false.
  EXPECT_FALSE(mesh.nearest_point({20, 0, 15}, kSearch, p));
  EXPECT_FALSE(mesh.nearest_point({0, 10, 15}, kSearch, p));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(mesh.nearest_point({nan, 0, 15}, kSearch, p));
}

TEST(NavMeshTest, BadGeometryAndSettingsAreRefusedWithTheReason) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    NavGeometry geometry;
    NavMeshSettings settings;
    const char* message;
  };
  NavGeometry nan_vertex = floor_10_by_30();
  nan_vertex.vertices[2].y = nan;
  NavGeometry bad_index = floor_10_by_30();
  // The quad has four vertices, so the valid indices are 0 to 3.
  bad_index.triangles[1][2] = 7;
  NavGeometry nan_obstacle = floor_10_by_30();
  nan_obstacle.obstacles.push_back({{0, nan, 0}, {1, 1, 1}, {1, 0, 0, 0}});
  NavGeometry huge;
  // At 2000 units wide and 0.3 a cell, this floor would need about 6667 cells along x.
  huge.add_quad({-1000, 0, 0}, {-1000, 0, 10}, {1000, 0, 10}, {1000, 0, 0});
  NavMeshSettings zero_cell;
  zero_cell.cell_size = 0;
  NavMeshSettings steep;
  steep.max_slope_degrees = 90;
  const Case cases[] = {
      {"non-finite vertex", nan_vertex, {}, "floor vertex 2"},
      {"index out of range", bad_index, {}, "floor triangle 1 names vertex 7 of 4"},
      {"non-finite obstacle", nan_obstacle, {}, "obstacle box 0"},
      {"floor too large", huge, {}, "cells a side"},
      {"zero cell size", floor_10_by_30(), zero_cell, "cell_size"},
      {"vertical slope limit", floor_10_by_30(), steep, "max_slope_degrees"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)NavMesh::build(c.geometry, c.settings);
      // Reached only when nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "built anyway";
    } catch (const NavBuildError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

TEST(NavMeshTest, SerializedMeshLoadsBackTheSame) {
  NavGeometry g = floor_10_by_30();
  g.obstacles.push_back({{0, 1, 15}, {2, 1, 0.5f}, angle_axis(30, kUp)});
  const NavMesh built = NavMesh::build(g);
  const NavMesh loaded = NavMesh::deserialize(built.serialize());
  EXPECT_EQ(loaded.polygon_count(), built.polygon_count());
  EXPECT_EQ(loaded.settings().cell_size, built.settings().cell_size);
  // The three queries need different projections: from inside the obstacle, from the strip along
  // the edge, and from above the floor. The answers must match exactly, with no tolerance.
  for (const Vec3& q : {Vec3{0, 0, 15}, Vec3{-4.9f, 0, 1}, Vec3{3, 1, 29}}) {
    Vec3 a, b;
    ASSERT_TRUE(built.nearest_point(q, kSearch, a));
    ASSERT_TRUE(loaded.nearest_point(q, kSearch, b));
    EXPECT_EQ(a, b);
  }
  EXPECT_TRUE(NavMesh::deserialize(NavMesh::build(NavGeometry{}).serialize()).empty());
}

TEST(NavMeshTest, DamagedMeshDataIsRefused) {
  const std::vector<std::uint8_t> good = NavMesh::build(floor_10_by_30()).serialize();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 5);
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  std::vector<std::uint8_t> magic = good;
  magic[0] ^= 0xff;
  std::vector<std::uint8_t> header_only(good.begin(), good.begin() + 8);
  // One more polygon in the tile's header than its data holds.
  std::vector<std::uint8_t> counts = good;
  // The tile comes last, so its start is the total size less the length stored after the 8 header
  // bytes and the settings. memcpy reads that length without needing it to be aligned.
  const std::size_t tile_start = good.size() - static_cast<std::size_t>([&] {
                                   std::int32_t n;
                                   std::memcpy(&n, good.data() + 8 + sizeof(NavMeshSettings), 4);
                                   return n;
                                 }());
  // Adds one to the lowest byte of the count, which comes first on a little-endian machine.
  counts[tile_start + 6 * 4] += 1;  // the polygon count, after magic, version, x, y, layer, user id
  const Case cases[] = {{"truncated", truncated},
                        {"trailing byte", longer},
                        {"wrong magic", magic},
                        {"header cut short", header_only},
                        {"tile counts", counts}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW((void)NavMesh::deserialize(c.bytes), NavBuildError);
  }
}

// A tile of the right size whose indices point outside it (a hostile or badly damaged file) is
// refused before Detour, which trusts its tiles, reads it.
TEST(NavMeshTest, ATileWhoseIndicesLeaveItIsRefused) {
  NavGeometry g = floor_10_by_30();
  g.obstacles.push_back({{0, 1, 15}, {2, 1, 0.5f}, angle_axis(30, kUp)});
  const std::vector<std::uint8_t> good = NavMesh::build(g).serialize();
  // The same tile start as in the test above, reached from the front: 8 header bytes, the settings
  // and the 4-byte length.
  const std::size_t tile = 8 + sizeof(NavMeshSettings) + 4;
  dtMeshHeader h;
  std::memcpy(&h, good.data() + tile, sizeof h);
  // The edits below change polygons 0 and 1, so both have to exist.
  ASSERT_GT(h.polyCount, 2);
  // Rounds up to a multiple of 4, as Detour pads each section of a tile: 5 becomes 8, and 8 stays
  // 8. The offsets below follow Detour's order of sections, so one wrong size would shift every
  // later edit.
  auto al = [](std::size_t n) { return (n + 3) & ~std::size_t(3); };
  const std::size_t verts = tile + al(sizeof(dtMeshHeader));
  const std::size_t polys = verts + al(sizeof(float) * 3 * h.vertCount);
  const std::size_t details =
      polys + al(sizeof(dtPoly) * h.polyCount) + al(sizeof(dtLink) * h.maxLinkCount);
  const std::size_t tris = details + al(sizeof(dtPolyDetail) * h.detailMeshCount) +
                           al(sizeof(float) * 3 * h.detailVertCount);
  const std::size_t nodes = tris + al(4 * std::size_t(h.detailTriCount));
  // Returns a copy of the good bytes with one value overwritten. The type of the value sets how
  // many bytes change, so it must match the field; an array passed by reference keeps its full
  // size.
  auto edit = [&](std::size_t at, const auto& value) {
    std::vector<std::uint8_t> b = good;
    std::memcpy(b.data() + at, &value, sizeof value);
    return b;
  };
  auto poly = [&](int i) {
    dtPoly p;
    std::memcpy(&p, good.data() + polys + sizeof(dtPoly) * i, sizeof p);
    return p;
  };
  dtPoly far_vertex = poly(1);
  // Indices count from 0, so the vertex count is the first one out of range.
  far_vertex.verts[0] = static_cast<unsigned short>(h.vertCount);
  dtPoly far_neighbour = poly(1);
  // Detour stores a neighbour as its index plus one, with 0 for none, so polyCount is still valid
  // and polyCount + 1 is the first that is not.
  far_neighbour.neis[0] = static_cast<unsigned short>(h.polyCount + 1);
  dtPoly off_mesh = poly(0);
  off_mesh.setType(DT_POLYTYPE_OFFMESH_CONNECTION);
  dtPoly too_many_corners = poly(0);
  too_many_corners.vertCount = DT_VERTS_PER_POLYGON + 1;
  dtPolyDetail far_detail;
  std::memcpy(&far_detail, good.data() + details, sizeof far_detail);
  far_detail.triBase = static_cast<unsigned>(h.detailTriCount);
  const std::uint8_t far_corner[4] = {200, 0, 0, 0};
  dtBVNode far_node;
  std::memcpy(&far_node, good.data() + nodes, sizeof far_node);
  // A negative value in a tree node is how far to skip ahead. From node 0 a skip of bvNodeCount
  // lands exactly on the end, so one more goes past it.
  far_node.i = -(h.bvNodeCount + 1);
  dtPolyDetail no_triangles = far_detail;
  // A base of 0 is within range, so the missing triangles are the only thing wrong with this
  // entry.
  no_triangles.triBase = 0;
  no_triangles.triCount = 0;
  // Polygon 0's triangles with their outline flags cleared: nothing to start a nearest-point
  // search from.
  std::vector<std::uint8_t> no_outline = good;
  {
    dtPolyDetail d;
    std::memcpy(&d, good.data() + details, sizeof d);
    // A detail triangle takes 4 bytes, three corner indices and then the flags, hence the + 3.
    for (unsigned t = 0; t < d.triCount; ++t) no_outline[tris + 4 * (d.triBase + t) + 3] = 0;
  }
  const float far = 1.0e30f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  // Adding sizeof(dtPoly) to polys selects polygon 1, and verts + 4 is the y of vertex 0. Each
  // case changes a single spot, and its message shows that the intended check refused it.
  const Case cases[] = {
      {"vertex", edit(polys + sizeof(dtPoly), far_vertex), "names a vertex beyond"},
      {"neighbour", edit(polys + sizeof(dtPoly), far_neighbour), "names a neighbour beyond"},
      {"off-mesh", edit(polys, off_mesh), "is not a ground polygon"},
      {"corners", edit(polys, too_many_corners), "bad corner count"},
      {"detail", edit(details, far_detail), "detail mesh of polygon 0 reaches beyond"},
      {"detail triangle", edit(tris, far_corner), "names a vertex it does not have"},
      {"tree", edit(nodes, far_node), "bounding-volume node 0 points outside"},
      {"not finite", edit(verts, nan), "vertex 0 is not finite"},
      {"far vertex", edit(verts + 4, far), "vertex 0 is not finite or lies too far out"},
      {"no detail triangles", edit(details, no_triangles), "polygon 0 has no edge on its outline"},
      {"no outline", no_outline, "polygon 0 has no edge on its outline"},
      {"sliver", edit(tile + offsetof(dtMeshHeader, bmax), h.bmin[0] + 1.0e-6f),
       "is narrower than 0.25 m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)NavMesh::deserialize(c.bytes);
      ADD_FAILURE() << "loaded anyway";
    } catch (const NavBuildError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
  // The unedited bytes still load, so the refusals above come from the edits alone.
  EXPECT_EQ(NavMesh::deserialize(good).polygon_count(), h.polyCount);
}

}  // namespace
}  // namespace rl
