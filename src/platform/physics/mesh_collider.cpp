/*
 * Turns JSON into a triangle mesh for a collider, either from a file named by a string or from an
 * object written inline. Both forms are read by parse(), which checks keys, then vertices, then
 * triangles, since the index range check needs the vertex count. The result is shared and const,
 * and shape() wraps it for the collision world.
 */
#include "platform/physics/mesh_collider.hpp"

#include "platform/type_registry.hpp"

namespace rl {

namespace {

void read_mesh(MeshCollider& c, const nlohmann::json& j, FieldReader& r) {
  if (j.is_null()) {
    c.mesh = nullptr;
  } else if (j.is_string()) {
    c.mesh = r.assets().load<CollisionMeshAsset>(j.get<std::string>(), r.file(), r.path())->mesh;
  } else if (j.is_object()) {
    c.mesh = CollisionMeshAsset::parse(j, r);
  } else {
    r.fail("expected a mesh file path or {\"vertices\": [...], \"triangles\": [...]}");
  }
}

}  // namespace

std::shared_ptr<const CollisionMesh> CollisionMeshAsset::parse(const nlohmann::json& j,
                                                               FieldReader& r) {
  if (!j.is_object()) r.fail("expected {\"vertices\": [...], \"triangles\": [...]}");
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "vertices" && it.key() != "triangles" && it.key() != "comment") {
      FieldReader::Scope s(r, it.key());
      r.fail("unknown key (a mesh has \"vertices\" and \"triangles\")");
    }
  auto mesh = std::make_shared<CollisionMesh>();
  {
    // The inner braces close this scope before the triangles scope opens, so a fault in the
    // triangles is not reported under vertices.
    FieldReader::Scope s(r, "vertices");
    if (!j.contains("vertices")) r.fail("missing: a mesh needs its vertices");
    FieldTraits<std::vector<Vec3>>::read(j["vertices"], r, mesh->vertices);
  }
  FieldReader::Scope s(r, "triangles");
  if (!j.contains("triangles")) r.fail("missing: a mesh needs its triangles");
  const nlohmann::json& t = j["triangles"];
  if (!t.is_array()) r.fail("expected an array of vertex indices, three per triangle");
  // Six indices make two triangles, seven are refused; an empty array passes and gives a mesh
  // without triangles.
  if (t.size() % 3 != 0)
    r.fail("holds " + std::to_string(t.size()) + " indices, not a multiple of three");
  mesh->indices.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    FieldReader::Scope item(r, i);
    if (!t[i].is_number_integer()) r.fail("expected a vertex index");
    // Read as 64 bits and checked before narrowing to int, so an oversized index is not cut down
    // to a valid one. With 4 vertices, 3 passes while 4 and -1 fail.
    const auto index = t[i].get<std::int64_t>();
    if (index < 0 || index >= static_cast<std::int64_t>(mesh->vertices.size()))
      r.fail("vertex index " + std::to_string(index) + " is out of range (the mesh has " +
             std::to_string(mesh->vertices.size()) + " vertices)");
    mesh->indices.push_back(static_cast<int>(index));
  }
  return mesh;
}

CollisionMeshAsset CollisionMeshAsset::load(const nlohmann::json& j, const std::string& file,
                                            AssetStore& assets) {
  FieldReader r(file, assets, nullptr);
  return CollisionMeshAsset{parse(j, r)};
}

void MeshCollider::register_type(TypeRegistry& registry) {
  auto b = registry.add<MeshCollider>("MeshCollider");
  base_fields(b).field("mesh", &read_mesh);
}

ColliderShape MeshCollider::shape() const {
  return ColliderShape::mesh_of(mesh);
}

bool MeshCollider::shape_is(const ColliderShape& s) const {
  // Compares the pointers, not the triangles: assigning another mesh object makes the next sync()
  // reshape the collider, even if its contents are equal.
  return s.mesh == mesh;
}

}  // namespace rl
