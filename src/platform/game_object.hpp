#pragma once
// A scene object: name, tag, layer, active flag, a transform in a parent hierarchy, and the
// components attached to it. Objects are created by the scene loader or by spawning a template
// and are owned by their scene; everything else holds them through Ref<GameObject>.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.hpp"
#include "platform/math.hpp"
#include "platform/ref.hpp"

namespace rl {

class Component;
class Engine;
class Scene;
struct SpareCopies;

class GameObject : public Lifetime {
 public:
  static constexpr const char* kKindName = "GameObject";

  GameObject(Engine& engine, Scene* scene, std::string name);
  ~GameObject();

  Engine& engine() const { return *engine_; }
  Scene* scene() const { return scene_; }
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer; }

  // Own flag, and effective (own and every parent's).
  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool active);
  // True once destroy() was asked for (the object goes at the end of the frame).
  bool destroy_pending() const { return destroy_pending_; }

  // --- transform: parent-relative pose, world pose derived through the parents ---
  GameObject* parent() const { return parent_; }
  // Reparents keeping the world pose (keep_world) or the local pose.
  void set_parent(GameObject* parent, bool keep_world = true);
  const std::vector<GameObject*>& children() const { return children_; }
  // Direct child by name, or nullptr.
  GameObject* child(std::string_view name) const;
  // Descendant by slash-separated path of names ("Rig/HeadTarget"), or nullptr.
  GameObject* find_path(std::string_view path) const;

  const Vec3& local_position() const { return local_position_; }
  const Quat& local_rotation() const { return local_rotation_; }
  const Vec3& local_scale() const { return local_scale_; }
  void set_local_position(const Vec3& p) { local_position_ = p; }
  void set_local_rotation(const Quat& q) { local_rotation_ = q; }
  void set_local_scale(const Vec3& s) { local_scale_ = s; }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossy_scale() const;
  void set_position(const Vec3& world);
  void set_rotation(const Quat& world);
  void set_pose(const Vec3& world_position, const Quat& world_rotation);

  Vec3 forward() const { return rotation() * kForward; }
  Vec3 up() const { return rotation() * kUp; }
  Vec3 right() const { return rotation() * kRight; }
  // Local-to-world for points (with scale), directions (rotation only) and vectors (with scale).
  Vec3 transform_point(const Vec3& local) const;
  Vec3 transform_direction(const Vec3& local) const { return rotation() * local; }
  Vec3 transform_vector(const Vec3& local) const;
  Vec3 inverse_transform_point(const Vec3& world) const;
  Vec3 inverse_transform_direction(const Vec3& world) const;

  // --- components ---
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* get_component() const;
  // This object and its descendants, depth first; inactive objects are skipped unless asked.
  template <class T>
  T* get_component_in_children(bool include_inactive = false) const;
  template <class T>
  void get_components_in_children(std::vector<T*>& out, bool include_inactive = false) const;

 private:
  friend class Engine;
  friend class Scene;
  friend class SceneBuild;
  void refresh_active(bool parent_active);
  void collect_active_changes(bool parent_active, std::vector<GameObject*>& changed);

  Engine* engine_;
  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;  // set when the object enters the running scene
  bool destroy_pending_ = false;
  bool persistent_ = false;
  bool removed_ = false;  // destroyed: leaves its scene in the sweep at the frame's end
  // A spawned copy of a reusable template, still as the template made it (no component added or
  // taken away, never parented): kept there when destroyed.
  SpareCopies* spare_ = nullptr;

  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Vec3 local_position_{0.0f};
  Quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 local_scale_{1.0f};

  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace rl

#include "platform/component.hpp"

namespace rl {

template <class T>
T* GameObject::get_component() const {
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroy_pending()) return t;
  }
  return nullptr;
}

template <class T>
T* GameObject::get_component_in_children(bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_) return nullptr;
  if (T* t = get_component<T>()) return t;
  for (GameObject* c : children_) {
    if (T* t = c->get_component_in_children<T>(include_inactive)) return t;
  }
  return nullptr;
}

template <class T>
void GameObject::get_components_in_children(std::vector<T*>& out, bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_) return;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroy_pending()) out.push_back(t);
  }
  for (GameObject* c : children_) c->get_components_in_children<T>(out, include_inactive);
}

}  // namespace rl
