#pragma once
// A solid or trigger triangle mesh on a scene object (ramps, terrain pieces), turned and scaled
// with it. Its triangles come from a mesh file under assets/ or inline in the scene:
//   "mesh": "meshes/ramp.json"   or   "mesh": {"vertices": [[x,y,z], ...], "triangles": [0,1,2,
//   ...]}
// with three vertex indices per triangle. A mesh is a surface, not a volume: nothing is inside it.
// The PhysicsSystem keeps it on the object (see Collider).

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/assets.hpp"
#include "platform/physics/collider.hpp"

namespace rl {

class FieldReader;

// A mesh file (meshes/*.json): {"vertices": [[x,y,z], ...], "triangles": [i, j, k, ...]}.
struct CollisionMeshAsset {
  static CollisionMeshAsset load(const nlohmann::json& j, const std::string& file,
                                 AssetStore& assets);
  // Reads the mesh object at the reader's current path; a fault names the field and the reason.
  static std::shared_ptr<const CollisionMesh> parse(const nlohmann::json& j, FieldReader& r);
  std::shared_ptr<const CollisionMesh> mesh;
};

class MeshCollider : public Collider {
 public:
  static constexpr const char* kKindName = "MeshCollider";
  static void register_type(TypeRegistry& registry);

  std::shared_ptr<const CollisionMesh> mesh;  // vertices in the object's local space, metres

 protected:
  ColliderShape shape() const override;
  bool shape_is(const ColliderShape& s) const override;
};

}  // namespace rl
