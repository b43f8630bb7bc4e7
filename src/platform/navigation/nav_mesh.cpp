#include "platform/navigation/nav_mesh.hpp"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace rl {
namespace {

// The one polygon flag: walkable. Detour's default filter refuses polygons with no flags set.
constexpr unsigned short kWalkableFlag = 1;

// Header of a serialized mesh, ahead of Detour's own tile data.
constexpr std::uint32_t kFileMagic = 0x564e4c52;  // "RLNV"
constexpr std::uint32_t kFileVersion = 1;
struct FileHeader {
  std::uint32_t magic;
  std::uint32_t version;
  NavMeshSettings settings;
  std::int32_t tile_size;  // bytes of Detour tile data that follow; 0 for an empty mesh
};

struct RecastDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <typename T>
using RecastPtr = std::unique_ptr<T, RecastDeleter>;

struct DetourDeleter {
  void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
  void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};

// Recast rasterises in floats relative to the floor's corner: far from the origin a cell is
// below a float's step and its rasteriser walks out of its grid. Floors stay within this.
constexpr float kMaxCoordinate = 1e5f;

bool finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool near_origin(const Vec3& v) {
  return std::fabs(v.x) <= kMaxCoordinate && std::fabs(v.y) <= kMaxCoordinate &&
         std::fabs(v.z) <= kMaxCoordinate;
}

void check_settings(const NavMeshSettings& s) {
  auto positive = [](float v, const char* name) {
    if (!(std::isfinite(v) && v > 0.0f)) {
      throw NavBuildError(std::string("navigation mesh setting ") + name +
                          " must be a positive number");
    }
  };
  positive(s.cell_size, "cell_size");
  positive(s.cell_height, "cell_height");
  positive(s.agent_height, "agent_height");
  if (!(std::isfinite(s.agent_radius) && s.agent_radius >= 0.0f)) {
    throw NavBuildError("navigation mesh setting agent_radius must be 0 or more");
  }
  if (!(std::isfinite(s.agent_max_climb) && s.agent_max_climb >= 0.0f)) {
    throw NavBuildError("navigation mesh setting agent_max_climb must be 0 or more");
  }
  if (!(std::isfinite(s.max_slope_degrees) && s.max_slope_degrees >= 0.0f &&
        s.max_slope_degrees < 90.0f)) {
    throw NavBuildError("navigation mesh setting max_slope_degrees must lie in [0, 90)");
  }
}

// Every index inside a tile's data in range, so that Detour, which trusts its tiles, reads only
// what the tile holds: polygon vertices and neighbours, the detail meshes and their triangles,
// the bounding-volume tree. Single-tile meshes of ground polygons only, as the builder makes.
// Detour also assumes what any built tile has: each polygon's detail mesh has a triangle with an
// edge on the polygon's outline (its nearest-point search starts from one), and coordinates
// small enough that their squared distances are finite.
void check_tile(const dtMeshHeader& h, const unsigned char* data) {
  auto fail = [](const std::string& why) { throw NavBuildError("navigation tile: " + why); };
  auto al = [](std::size_t n) { return (n + 3) & ~std::size_t(3); };
  constexpr float kFarthest = 1.0e6f;  // metres from the origin; a field is a few hundred
  auto finite3 = [](const float* v) {
    auto near = [](float x) { return std::isfinite(x) && std::fabs(x) <= kFarthest; };
    return near(v[0]) && near(v[1]) && near(v[2]);
  };
  if (h.x != 0 || h.y != 0 || h.layer != 0) fail("not the single tile of a mesh");
  if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount) fail("has off-mesh connections");
  if (h.polyCount > 0 && h.maxLinkCount < 1) fail("has polygons but no room for links");
  if (h.detailMeshCount != h.polyCount) fail("detail meshes do not match its polygons");
  if (!finite3(h.bmin) || !finite3(h.bmax) || !std::isfinite(h.walkableHeight) ||
      !std::isfinite(h.walkableRadius) || !std::isfinite(h.walkableClimb) ||
      !(std::isfinite(h.bvQuantFactor) && h.bvQuantFactor > 0.0f))
    fail("has a bound or setting that is not a finite number or is too far out");
  // Detour takes the tile's size for the size of the grid it looks tiles up in: a sliver of a tile
  // would have a search walk millions of empty grid cells.
  if (!(h.bmax[0] - h.bmin[0] >= 0.25f && h.bmax[2] - h.bmin[2] >= 0.25f && h.bmax[1] >= h.bmin[1]))
    fail("is narrower than 0.25 m or its bounds cross");

  // The parts in the order of their offsets (the size check before made sure they fit).
  std::size_t at = al(sizeof(dtMeshHeader));
  auto part = [&](std::size_t size) {
    const unsigned char* p = data + at;
    at += al(size);
    return p;
  };
  const auto* verts = reinterpret_cast<const float*>(part(sizeof(float) * 3 * h.vertCount));
  const auto* polys = reinterpret_cast<const dtPoly*>(part(sizeof(dtPoly) * h.polyCount));
  part(sizeof(dtLink) * h.maxLinkCount);  // written by Detour when the tile is added
  const auto* details =
      reinterpret_cast<const dtPolyDetail*>(part(sizeof(dtPolyDetail) * h.detailMeshCount));
  const auto* detail_verts =
      reinterpret_cast<const float*>(part(sizeof(float) * 3 * h.detailVertCount));
  const unsigned char* detail_tris = part(4 * std::size_t(h.detailTriCount));
  const auto* nodes = reinterpret_cast<const dtBVNode*>(part(sizeof(dtBVNode) * h.bvNodeCount));

  for (int i = 0; i < h.vertCount; ++i)
    if (!finite3(verts + 3 * i))
      fail("vertex " + std::to_string(i) + " is not finite or lies too far out");
  for (int i = 0; i < h.detailVertCount; ++i)
    if (!finite3(detail_verts + 3 * i))
      fail("detail vertex " + std::to_string(i) + " is not finite or lies too far out");
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& p = polys[i];
    const std::string which = "polygon " + std::to_string(i);
    if (p.getType() != DT_POLYTYPE_GROUND) fail(which + " is not a ground polygon");
    if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON)
      fail(which + " has a bad corner count");
    for (int k = 0; k < p.vertCount; ++k) {
      if (p.verts[k] >= h.vertCount) fail(which + " names a vertex beyond the tile's");
      const unsigned short n = p.neis[k];
      if (n != 0 && !(n & DT_EXT_LINK) && n - 1 >= h.polyCount)
        fail(which + " names a neighbour beyond the tile's polygons");
    }
    const dtPolyDetail& d = details[i];
    if (std::size_t(d.vertBase) + d.vertCount > std::size_t(h.detailVertCount) ||
        std::size_t(d.triBase) + d.triCount > std::size_t(h.detailTriCount))
      fail("the detail mesh of " + which + " reaches beyond the tile's");
    bool outlined = false;
    for (unsigned t = 0; t < d.triCount; ++t) {
      const unsigned char* tri = detail_tris + 4 * (std::size_t(d.triBase) + t);
      for (int k = 0; k < 3; ++k) {
        if (tri[k] >= p.vertCount + d.vertCount)
          fail("a detail triangle of " + which + " names a vertex it does not have");
        if (dtGetDetailTriEdgeFlags(tri[3], k) & DT_DETAIL_EDGE_BOUNDARY) outlined = true;
      }
    }
    if (!outlined) fail("the detail mesh of " + which + " has no edge on its outline");
  }
  for (int i = 0; i < h.bvNodeCount; ++i) {
    const int n = nodes[i].i;
    if (n >= 0 ? n >= h.polyCount : -static_cast<long long>(n) > h.bvNodeCount - i)
      fail("bounding-volume node " + std::to_string(i) + " points outside the tile");
  }
}

// Outline of a box seen from above: the convex hull of its eight corners in the x-z plane,
// written as Recast wants polygon vertices (x, y, z triples; y unused).
int box_footprint(const NavObstacleBox& box, float (&out)[8 * 3], float& min_y, float& max_y) {
  Vec2 pts[8];
  min_y = INFINITY;
  max_y = -INFINITY;
  for (int i = 0; i < 8; ++i) {
    const Vec3 local{(i & 1) ? box.half_extents.x : -box.half_extents.x,
                     (i & 2) ? box.half_extents.y : -box.half_extents.y,
                     (i & 4) ? box.half_extents.z : -box.half_extents.z};
    const Vec3 p = box.center + box.rotation * local;
    pts[i] = {p.x, p.z};
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  std::sort(std::begin(pts), std::end(pts),
            [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](const Vec2& o, const Vec2& a, const Vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  Vec2 hull[16];
  int k = 0;
  for (int i = 0; i < 8; ++i) {  // lower chain
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
    hull[k++] = pts[i];
  }
  for (int i = 6, lower = k + 1; i >= 0; --i) {  // upper chain
    while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
    hull[k++] = pts[i];
  }
  const int n = std::min(k - 1, 8);
  for (int i = 0; i < n; ++i) {
    out[i * 3 + 0] = hull[i].x;
    out[i * 3 + 1] = 0.0f;
    out[i * 3 + 2] = hull[i].y;
  }
  return n;
}

}  // namespace

struct NavMesh::Impl {
  NavMeshSettings settings;
  std::unique_ptr<dtNavMesh, DetourDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, DetourDeleter> query;
  dtQueryFilter filter;
  int polygon_count = 0;

  // Takes `tile` (allocated with dtAlloc), or makes an empty mesh when it is null.
  void init(unsigned char* tile, int tile_size, const float* origin) {
    mesh.reset(dtAllocNavMesh());
    if (!mesh) {
      dtFree(tile);
      throw NavBuildError("out of memory for the navigation mesh");
    }
    dtStatus status;
    if (tile != nullptr) {
      status = mesh->init(tile, tile_size, DT_TILE_FREE_DATA);
      if (dtStatusFailed(status)) dtFree(tile);
    } else {
      dtNavMeshParams params{};
      dtVcopy(params.orig, origin);
      params.tileWidth = 1.0f;
      params.tileHeight = 1.0f;
      params.maxTiles = 1;
      params.maxPolys = 1;
      status = mesh->init(&params);
    }
    if (dtStatusFailed(status)) throw NavBuildError("Detour refused the navigation mesh data");
    query.reset(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), 256))) {
      throw NavBuildError("out of memory for the navigation mesh query");
    }
    filter.setIncludeFlags(kWalkableFlag);
    filter.setExcludeFlags(0);
    const dtNavMesh& m = *mesh;
    const dtMeshTile* t = m.getTile(0);
    polygon_count = (t != nullptr && t->header != nullptr) ? t->header->polyCount : 0;
  }
};

void NavGeometry::add_quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
  const int base = static_cast<int>(vertices.size());
  vertices.insert(vertices.end(), {a, b, c, d});
  triangles.push_back({base, base + 1, base + 2});
  triangles.push_back({base, base + 2, base + 3});
}

void NavGeometry::add_box_top(const Vec3& center, const Vec3& half_extents, const Quat& rotation) {
  // The face looking most nearly up, whichever of the box's own axes that is.
  Vec3 axes[3] = {rotation * Vec3{half_extents.x, 0, 0}, rotation * Vec3{0, half_extents.y, 0},
                  rotation * Vec3{0, 0, half_extents.z}};
  int up = 0;
  for (int i = 1; i < 3; ++i) {
    if (std::fabs(axes[i].y) > std::fabs(axes[up].y)) up = i;
  }
  const Vec3 top = center + (axes[up].y < 0.0f ? -axes[up] : axes[up]);
  const Vec3& u = axes[(up + 1) % 3];
  const Vec3& v = axes[(up + 2) % 3];
  add_quad(top - u - v, top - u + v, top + u + v, top + u - v);
}

NavMesh NavMesh::build(const NavGeometry& geometry, const NavMeshSettings& settings) {
  check_settings(settings);
  const int vertex_count = static_cast<int>(geometry.vertices.size());
  for (std::size_t i = 0; i < geometry.vertices.size(); ++i) {
    if (!finite(geometry.vertices[i])) {
      throw NavBuildError("floor vertex " + std::to_string(i) + " is not a finite point");
    }
    if (!near_origin(geometry.vertices[i])) {
      throw NavBuildError("floor vertex " + std::to_string(i) +
                          " lies more than 100000 units "
                          "from the origin");
    }
  }
  for (std::size_t i = 0; i < geometry.obstacles.size(); ++i) {
    const NavObstacleBox& b = geometry.obstacles[i];
    const Quat& r = b.rotation;
    if (!finite(b.center) || !finite(b.half_extents) || !finite(Vec3{r.x, r.y, r.z}) ||
        !std::isfinite(r.w)) {
      throw NavBuildError("obstacle box " + std::to_string(i) + " has a non-finite value");
    }
    if (!near_origin(b.center) || !near_origin(b.half_extents)) {
      throw NavBuildError("obstacle box " + std::to_string(i) +
                          " lies more than 100000 units "
                          "from the origin");
    }
  }

  // Triangles turned to face up (Recast takes counter-clockwise seen from above as walkable).
  std::vector<int> tris;
  tris.reserve(geometry.triangles.size() * 3);
  for (std::size_t i = 0; i < geometry.triangles.size(); ++i) {
    const auto& t = geometry.triangles[i];
    for (int idx : t) {
      if (idx < 0 || idx >= vertex_count) {
        throw NavBuildError("floor triangle " + std::to_string(i) + " names vertex " +
                            std::to_string(idx) + " of " + std::to_string(vertex_count));
      }
    }
    const Vec3& a = geometry.vertices[t[0]];
    const Vec3 n = glm::cross(geometry.vertices[t[1]] - a, geometry.vertices[t[2]] - a);
    if (n.y >= 0.0f) {
      tris.insert(tris.end(), {t[0], t[1], t[2]});
    } else {
      tris.insert(tris.end(), {t[0], t[2], t[1]});
    }
  }

  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  if (tris.empty()) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    impl->init(nullptr, 0, origin);
    return NavMesh(std::move(impl));
  }

  // Recast puts a surface on the top of the voxel it falls in, a whole cell above a floor that
  // lies on a voxel boundary (as the lowest floor always does). Rasterising everything just
  // under a cell lower puts that top back on the floor, so agents stand on it, not above it.
  const float drop = settings.cell_height * (1.0f - 1e-3f);
  std::vector<float> verts(static_cast<std::size_t>(vertex_count) * 3);
  for (int i = 0; i < vertex_count; ++i) {
    const Vec3& v = geometry.vertices[static_cast<std::size_t>(i)];
    verts[i * 3 + 0] = v.x;
    verts[i * 3 + 1] = v.y - drop;
    verts[i * 3 + 2] = v.z;
  }
  const int tri_count = static_cast<int>(tris.size() / 3);

  rcConfig cfg{};
  cfg.cs = settings.cell_size;
  cfg.ch = settings.cell_height;
  cfg.walkableSlopeAngle = settings.max_slope_degrees;
  cfg.walkableHeight = static_cast<int>(std::ceil(settings.agent_height / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(settings.agent_max_climb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(settings.agent_radius / cfg.cs));
  // Long edges are left whole: split edges make many thin polygons along a long field, and
  // every agent's corner search walks them each frame (a third of a 1,000-runner frame).
  cfg.maxEdgeLen = 0;
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = 6.0f * cfg.cs;
  cfg.detailSampleMaxError = 1.0f * cfg.ch;
  rcCalcBounds(verts.data(), vertex_count, cfg.bmin, cfg.bmax);
  const double width = std::ceil((double(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs);
  const double depth = std::ceil((double(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs);
  if (width > kMaxGridCells || depth > kMaxGridCells) {
    throw NavBuildError("floor of " + std::to_string(cfg.bmax[0] - cfg.bmin[0]) + " x " +
                        std::to_string(cfg.bmax[2] - cfg.bmin[2]) + " units at cell size " +
                        std::to_string(cfg.cs) + " needs more than " +
                        std::to_string(kMaxGridCells) + " cells a side");
  }
  // A floor narrower than a cell (a zero-size surface) has no grid to rasterise into.
  if (!(width >= 1.0 && depth >= 1.0)) {
    throw NavBuildError("floor of " + std::to_string(cfg.bmax[0] - cfg.bmin[0]) + " x " +
                        std::to_string(cfg.bmax[2] - cfg.bmin[2]) +
                        " units is narrower than one cell of " + std::to_string(cfg.cs));
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  rcContext ctx(false);  // no log, no timers
  auto fail = [](const char* step) {
    throw NavBuildError(std::string("navigation mesh build failed at ") + step +
                        " (out of memory, or too many polygons for one tile)");
  };

  // Floor into the voxel field.
  RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    fail("the height field");
  }
  std::vector<unsigned char> areas(static_cast<std::size_t>(tri_count), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), vertex_count, tris.data(),
                          tri_count, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), vertex_count, tris.data(), areas.data(), tri_count,
                            *solid, cfg.walkableClimb)) {
    fail("rasterising the floor");
  }
  // No ledge filter: it takes a further cell off every floor edge, and erosion already keeps the
  // radius clear of edges, which it finds as spans without a walkable neighbour.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    fail("the compact height field");
  }
  solid.reset();

  // Obstacles are carved before erosion so that the agent radius is kept clear around them as
  // it is along the floor's edges. Rasterising them as solids instead would leave their tops
  // walkable, and a box whose bottom hangs lower than the agent's height blocks the floor too.
  for (const NavObstacleBox& box : geometry.obstacles) {
    float outline[8 * 3];
    float min_y = 0.0f, max_y = 0.0f;
    const int n = box_footprint(box, outline, min_y, max_y);
    if (n < 3) continue;  // a box flat seen from above covers no floor
    rcMarkConvexPolyArea(&ctx, outline, n, min_y - drop - settings.agent_height, max_y,
                         RC_NULL_AREA, *chf);
  }
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) fail("eroding by the agent radius");
  // Watershed regions: the fewest and roundest polygons, which the crowd walks fastest.
  if (!rcBuildDistanceField(&ctx, *chf)) fail("the distance field");
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) fail("regions");

  RecastPtr<rcContourSet> contours(rcAllocContourSet());
  if (!contours ||
      !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
    fail("contours");
  }
  RecastPtr<rcPolyMesh> poly(rcAllocPolyMesh());
  if (!poly || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly)) {
    fail("the polygon mesh");
  }
  RecastPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
  if (!detail || !rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist,
                                        cfg.detailSampleMaxError, *detail)) {
    fail("the detail mesh");
  }
  chf.reset();
  contours.reset();

  if (poly->npolys == 0) {
    impl->init(nullptr, 0, cfg.bmin);
    return NavMesh(std::move(impl));
  }
  for (int i = 0; i < poly->npolys; ++i) {
    poly->flags[i] = poly->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
  }

  dtNavMeshCreateParams params{};
  params.verts = poly->verts;
  params.vertCount = poly->nverts;
  params.polys = poly->polys;
  params.polyAreas = poly->areas;
  params.polyFlags = poly->flags;
  params.polyCount = poly->npolys;
  params.nvp = poly->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  params.walkableHeight = settings.agent_height;
  params.walkableRadius = settings.agent_radius;
  params.walkableClimb = settings.agent_max_climb;
  rcVcopy(params.bmin, poly->bmin);
  rcVcopy(params.bmax, poly->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int data_size = 0;
  if (!dtCreateNavMeshData(&params, &data, &data_size)) fail("the Detour tile");
  impl->init(data, data_size, cfg.bmin);
  return NavMesh(std::move(impl));
}

std::vector<std::uint8_t> NavMesh::serialize() const {
  const dtNavMesh& m = *impl_->mesh;
  const dtMeshTile* tile = m.getTile(0);
  const int tile_size = (tile != nullptr && tile->header != nullptr) ? tile->dataSize : 0;
  FileHeader header{kFileMagic, kFileVersion, impl_->settings, tile_size};
  std::vector<std::uint8_t> bytes(sizeof(header) + static_cast<std::size_t>(tile_size));
  std::memcpy(bytes.data(), &header, sizeof(header));
  if (tile_size > 0) std::memcpy(bytes.data() + sizeof(header), tile->data, tile_size);
  return bytes;
}

NavMesh NavMesh::deserialize(std::span<const std::uint8_t> bytes) {
  FileHeader header;
  if (bytes.size() < sizeof(header)) throw NavBuildError("navigation mesh data is truncated");
  std::memcpy(&header, bytes.data(), sizeof(header));
  if (header.magic != kFileMagic) throw NavBuildError("not navigation mesh data");
  if (header.version != kFileVersion) {
    throw NavBuildError("navigation mesh data of version " + std::to_string(header.version) +
                        ", expected " + std::to_string(kFileVersion));
  }
  check_settings(header.settings);
  if (header.tile_size < 0 || bytes.size() - sizeof(header) != std::size_t(header.tile_size)) {
    throw NavBuildError("navigation mesh data has the wrong size");
  }
  auto impl = std::make_unique<Impl>();
  impl->settings = header.settings;
  if (header.tile_size == 0) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    impl->init(nullptr, 0, origin);
    return NavMesh(std::move(impl));
  }

  // The tile's parts follow its header at sizes given by its counts (as Detour lays them out).
  dtMeshHeader th;
  if (std::size_t(header.tile_size) < sizeof(th)) throw NavBuildError("navigation tile truncated");
  std::memcpy(&th, bytes.data() + sizeof(header), sizeof(th));
  if (th.magic != DT_NAVMESH_MAGIC || th.version != DT_NAVMESH_VERSION) {
    throw NavBuildError("navigation tile of another Detour version");
  }
  const int counts[] = {th.vertCount,       th.polyCount,      th.maxLinkCount, th.detailMeshCount,
                        th.detailVertCount, th.detailTriCount, th.bvNodeCount,  th.offMeshConCount};
  for (int c : counts) {
    if (c < 0 || c > (1 << 20)) throw NavBuildError("navigation tile has impossible counts");
  }
  auto al = [](std::size_t n) { return (n + 3) & ~std::size_t(3); };
  const std::size_t expected =
      al(sizeof(dtMeshHeader)) + al(sizeof(float) * 3 * th.vertCount) +
      al(sizeof(dtPoly) * th.polyCount) + al(sizeof(dtLink) * th.maxLinkCount) +
      al(sizeof(dtPolyDetail) * th.detailMeshCount) + al(sizeof(float) * 3 * th.detailVertCount) +
      al(4 * std::size_t(th.detailTriCount)) + al(sizeof(dtBVNode) * th.bvNodeCount) +
      al(sizeof(dtOffMeshConnection) * th.offMeshConCount);
  if (expected != std::size_t(header.tile_size)) {
    throw NavBuildError("navigation tile size does not match its counts");
  }
  auto* data = static_cast<unsigned char*>(dtAlloc(header.tile_size, DT_ALLOC_PERM));
  if (data == nullptr) throw NavBuildError("out of memory for the navigation mesh");
  std::memcpy(data, bytes.data() + sizeof(header), header.tile_size);
  try {
    check_tile(th, data);
  } catch (...) {
    dtFree(data);
    throw;
  }
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  impl->init(data, header.tile_size, origin);
  return NavMesh(std::move(impl));
}

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;
NavMesh::~NavMesh() = default;

int NavMesh::polygon_count() const {
  return impl_->polygon_count;
}
const NavMeshSettings& NavMesh::settings() const {
  return impl_->settings;
}
dtNavMesh* NavMesh::detour_mesh() const {
  return impl_->mesh.get();
}

bool NavMesh::nearest_point(const Vec3& point, const Vec3& half_extents, Vec3& nearest) const {
  if (impl_->polygon_count == 0 || !finite(point) || !finite(half_extents)) return false;
  dtPolyRef ref = 0;
  float out[3];
  const float p[3] = {point.x, point.y, point.z};
  const float h[3] = {half_extents.x, half_extents.y, half_extents.z};
  if (dtStatusFailed(impl_->query->findNearestPoly(p, h, &impl_->filter, &ref, out)) || ref == 0) {
    return false;
  }
  nearest = {out[0], out[1], out[2]};
  return true;
}

}  // namespace rl
