/*
 * Keeps a tree of objects whose stored poses are relative to the parent: world poses are worked
 * out by walking up the parents at each call, and the world setters convert back through the
 * parent. Effective activity is instead a cached flag, pushed down the subtree when an own flag
 * changes in a running scene, after which the engine refreshes the components of the changed
 * objects. Parent and child links are raw pointers, kept in step on both sides by reparenting and
 * destruction.
 */
#include "platform/game_object.hpp"

#include <algorithm>

#include "platform/engine.hpp"

namespace rl {

GameObject::GameObject(Engine& engine, Scene* scene, std::string name)
    : Lifetime(engine.handles_), engine_(&engine), scene_(scene), name_(std::move(name)) {}

GameObject::~GameObject() {
  // Components go first (they may still look at their object), then the links.
  components_.clear();
  if (parent_) std::erase(parent_->children_, this);
  // Children outlive their parent here and become roots, so their unchanged local pose now reads
  // as a world pose.
  for (GameObject* c : children_) c->parent_ = nullptr;
}

void GameObject::set_active(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  engine_->trace_object_active(*this, active);
  // Objects outside a running scene (being built) only keep the flag.
  const bool running = scene_ == engine_->scene() || scene_ == &engine_->persistent_;
  if (!running) return;
  refresh_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

void GameObject::refresh_active(bool parent_active) {
  // Every flag of the subtree is settled first, then the components hear of it parent first,
  // so a wake or enable hook already sees its children (and the rest of the subtree) active.
  if (children_.empty()) {  // a lone object (a spawned effect) needs no list
    const bool now = parent_active && active_self_ && !destroy_pending_;
    if (now == active_in_hierarchy_) return;
    active_in_hierarchy_ = now;
    // Indexing with the size read again each turn tolerates components_ growing while a hook runs;
    // a range-for would hold stale iterators.
    for (std::size_t i = 0; i < components_.size(); ++i)
      engine_->refresh_component(*components_[i]);
    return;
  }
  std::vector<GameObject*> changed;
  collect_active_changes(parent_active, changed);
  for (GameObject* o : changed)
    for (std::size_t i = 0; i < o->components_.size(); ++i)
      engine_->refresh_component(*o->components_[i]);
}

void GameObject::collect_active_changes(bool parent_active, std::vector<GameObject*>& changed) {
  const bool now = parent_active && active_self_ && !destroy_pending_;
  if (now != active_in_hierarchy_) {
    active_in_hierarchy_ = now;
    changed.push_back(this);
  }
  // Visited even when this object did not change, with the flag just stored, so an inactive parent
  // makes its whole subtree inactive whatever the children's own flags say.
  for (GameObject* c : children_) c->collect_active_changes(active_in_hierarchy_, changed);
}

void GameObject::set_parent(GameObject* parent, bool keep_world) {
  if (parent == parent_ || parent == this) return;
  spare_ = nullptr;  // no longer the lone object its template made
  if (parent) parent->spare_ = nullptr;
  // Read while the old parent is still linked; after the links change, the same local values would
  // give another world pose.
  const Vec3 wp = position();
  const Quat wr = rotation();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  // Only position and rotation are restored. The local scale stays, so the world size changes when
  // the two parents' scales differ.
  if (keep_world) set_pose(wp, wr);
}

GameObject* GameObject::child(std::string_view name) const {
  for (GameObject* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

// Takes one name per turn. An empty path gives this object itself, and a trailing slash is
// ignored, since "Rig/" leaves an empty rest.
GameObject* GameObject::find_path(std::string_view path) const {
  const GameObject* at = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    at = at->child(path.substr(0, slash));
    if (!at) return nullptr;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(at);
}

Vec3 GameObject::position() const {
  return parent_ ? parent_->transform_point(local_position_) : local_position_;
}

Quat GameObject::rotation() const {
  return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_;
}

// Multiplies per axis and ignores the rotation between levels, so a rotated child of an unevenly
// scaled parent gets an approximation without shear.
Vec3 GameObject::lossy_scale() const {
  return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_;
}

void GameObject::set_position(const Vec3& world) {
  local_position_ = parent_ ? parent_->inverse_transform_point(world) : world;
}

void GameObject::set_rotation(const Quat& world) {
  local_rotation_ = parent_ ? glm::inverse(parent_->rotation()) * world : world;
}

void GameObject::set_pose(const Vec3& world_position, const Quat& world_rotation) {
  set_position(world_position);
  set_rotation(world_rotation);
}

Vec3 GameObject::transform_point(const Vec3& local) const {
  const Vec3 p = rotation() * (lossy_scale() * local);
  return position() + p;
}

Vec3 GameObject::transform_vector(const Vec3& local) const {
  return rotation() * (lossy_scale() * local);
}

// Undoes transform_point in reverse order: translation, rotation, scale. Unrotated at x 1 with
// scale 2, world x 7 gives (7 - 1) / 2 = 3. An axis scaled to zero has no inverse and gives 0
// instead of infinity or NaN.
Vec3 GameObject::inverse_transform_point(const Vec3& world) const {
  const Vec3 s = lossy_scale();
  const Vec3 local = glm::inverse(rotation()) * (world - position());
  return Vec3(s.x != 0.0f ? local.x / s.x : 0.0f, s.y != 0.0f ? local.y / s.y : 0.0f,
              s.z != 0.0f ? local.z / s.z : 0.0f);
}

Vec3 GameObject::inverse_transform_direction(const Vec3& world) const {
  return glm::inverse(rotation()) * world;
}

}  // namespace rl
