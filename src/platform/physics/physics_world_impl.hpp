#pragma once
// Bullet's side of PhysicsWorld, shared by the physics library's own sources (the world and the
// character capsule). Nothing outside src/platform/physics includes this.

// Bullet's inline box code trips GCC's uninitialised-use analysis where it is inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <btBulletCollisionCommon.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <memory>
#include <vector>

#include "platform/physics/physics_world.hpp"
#include "platform/physics/shape_casts.hpp"
#include "platform/slot_pool.hpp"

namespace rl {

inline btVector3 to_bt(const Vec3& v) {
  return {v.x, v.y, v.z};
}
inline btQuaternion to_bt(const Quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline Vec3 to_vec3(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline Quat to_quat(const btQuaternion& q) {
  return make_quat(q.x(), q.y(), q.z(), q.w());
}
inline btTransform to_bt(const Vec3& position, const Quat& rotation) {
  return btTransform(to_bt(rotation), to_bt(position));
}

// A box whose half extents can be set in place, with no margin: Bullet's default 0.04 margin
// rounds a box's edges and corners, and overlap tests must be exact.
class ExactBoxShape : public btBoxShape {
 public:
  explicit ExactBoxShape(const btVector3& half_extents) : btBoxShape(half_extents) {
    setMargin(0.0f);
  }
  void set_half_extents(const btVector3& half_extents) { m_implicitShapeDimensions = half_extents; }
};

struct ColliderRecord {
  btCollisionObject object;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> mesh_data;
  ColliderShape desc;
  Vec3 scale{1.0f};
  ColliderId id;
  int layer = kDefaultLayer;
  bool enabled = true;
  bool trigger = false;
  void* user = nullptr;
  bool moved = true;  // since the last trigger update (new, moved, reshaped, switched)
};

// What a query lets through: layers in `mask`, triggers unless ignored, never `exclude`.
// Disabled colliders carry filter group 0, so no mask lets them through.
struct QueryFilter {
  LayerMask mask = kAllLayers;
  bool ignore_triggers = false;
  const btCollisionObject* exclude = nullptr;

  bool accepts(const btBroadphaseProxy* proxy) const {
    if ((static_cast<LayerMask>(proxy->m_collisionFilterGroup) & mask) == 0) return false;
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object == exclude) return false;
    return !(ignore_triggers && !object->hasContactResponse());
  }
};

// A unit normal facing against a query's motion (Bullet reports two-sided triangles and planes
// with either sign).
inline Vec3 facing(const btVector3& normal, const Vec3& direction) {
  Vec3 n = normalized(to_vec3(normal));
  if (glm::dot(n, direction) > 0.0f) n = -n;
  return n;
}

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& from, const btVector3& to, const QueryFilter& f)
      : ClosestRayResultCallback(from, to), filter(f) {
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = -1;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
  QueryFilter filter;
};

// Which side of a contact is the query object, and the contact seen from the query.
struct ContactSides {
  const btCollisionObject* other;
  Vec3 point_on_other;
  Vec3 normal_toward_query;
};
inline ContactSides sides_of(const btManifoldPoint& cp, const btCollisionObjectWrapper* a,
                             const btCollisionObjectWrapper* b, const btCollisionObject* query) {
  // m_normalWorldOnB points from B toward A.
  if (a->getCollisionObject() == query)
    return {b->getCollisionObject(), to_vec3(cp.getPositionWorldOnB()),
            normalized(to_vec3(cp.m_normalWorldOnB))};
  return {a->getCollisionObject(), to_vec3(cp.getPositionWorldOnA()),
          -normalized(to_vec3(cp.m_normalWorldOnB))};
}

inline const ColliderRecord& record_of(const btCollisionObject* object) {
  return *static_cast<const ColliderRecord*>(object->getUserPointer());
}

// --- exact casts for boxes, spheres and capsules (see shape_casts.hpp), in world space ---

// The outcome of an exact cast: `handled` is false when the object's shape needs Bullet.
struct FastCast {
  bool handled = false;
  std::optional<ShapeCast> hit;  // world space
};

inline FastCast cast_object(const btCollisionObject& object, const Vec3& origin,
                            const Vec3& direction, float max_distance, float radius,
                            StartOverlap start) {
  const btCollisionShape* shape = object.getCollisionShape();
  const int type = shape->getShapeType();
  if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE &&
      type != CAPSULE_SHAPE_PROXYTYPE)
    return {};
  const btTransform& t = object.getWorldTransform();
  const btMatrix3x3 to_local = t.getBasis().transpose();
  const Vec3 o = to_vec3(to_local * (to_bt(origin) - t.getOrigin()));
  const Vec3 d = to_vec3(to_local * to_bt(direction));
  std::optional<ShapeCast> hit;
  if (type == BOX_SHAPE_PROXYTYPE) {
    const auto* box = static_cast<const btBoxShape*>(shape);
    hit = cast_box(o, d, max_distance, radius, to_vec3(box->getHalfExtentsWithMargin()), start);
  } else if (type == SPHERE_SHAPE_PROXYTYPE) {
    const auto* sphere = static_cast<const btSphereShape*>(shape);
    hit = cast_sphere(o, d, max_distance, radius, sphere->getRadius(), start);
  } else {
    const auto* capsule = static_cast<const btCapsuleShape*>(shape);
    if (capsule->getUpAxis() != 1) return {};
    hit = cast_capsule(o, d, max_distance, radius, capsule->getHalfHeight(), capsule->getRadius(),
                       start);
  }
  if (hit) {
    hit->normal = to_vec3(t.getBasis() * to_bt(hit->normal));
    hit->point = to_vec3(t * to_bt(hit->point));
  }
  return {true, hit};
}

// A capsule (segment a-b, radius r, world space) moving along `direction`.
inline FastCast cast_capsule_object(const btCollisionObject& object, const Vec3& a, const Vec3& b,
                                    float radius, const Vec3& direction, float max_distance) {
  const btCollisionShape* shape = object.getCollisionShape();
  const int type = shape->getShapeType();
  if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE &&
      type != CAPSULE_SHAPE_PROXYTYPE)
    return {};
  const btTransform& t = object.getWorldTransform();
  const btMatrix3x3 to_local = t.getBasis().transpose();
  const Vec3 la = to_vec3(to_local * (to_bt(a) - t.getOrigin()));
  const Vec3 lb = to_vec3(to_local * (to_bt(b) - t.getOrigin()));
  const Vec3 d = to_vec3(to_local * to_bt(direction));
  std::optional<ShapeCast> hit;
  if (type == BOX_SHAPE_PROXYTYPE) {
    const auto* box = static_cast<const btBoxShape*>(shape);
    const CapsuleCast c = cast_capsule_vs_box(la, lb, radius, d, max_distance,
                                              to_vec3(box->getHalfExtentsWithMargin()));
    if (!c.decided) return {};
    hit = c.hit;
  } else if (type == SPHERE_SHAPE_PROXYTYPE) {
    hit = cast_capsule_vs_sphere(la, lb, radius, d, max_distance,
                                 static_cast<const btSphereShape*>(shape)->getRadius(),
                                 StartOverlap::kBlocking);
  } else {
    const auto* capsule = static_cast<const btCapsuleShape*>(shape);
    if (capsule->getUpAxis() != 1) return {};
    hit = cast_capsule_vs_capsule(la, lb, radius, d, max_distance, capsule->getHalfHeight(),
                                  capsule->getRadius(), StartOverlap::kBlocking);
  }
  if (hit) {
    hit->normal = to_vec3(t.getBasis() * to_bt(hit->normal));
    hit->point = to_vec3(t * to_bt(hit->point));
  }
  return {true, hit};
}

struct FastOverlap {
  bool handled = false;
  std::optional<ShapeOverlap> overlap;  // world space
};

inline FastOverlap overlap_object(const btCollisionObject& object, const Vec3& centre,
                                  float radius) {
  const btCollisionShape* shape = object.getCollisionShape();
  const int type = shape->getShapeType();
  if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE &&
      type != CAPSULE_SHAPE_PROXYTYPE)
    return {};
  const btTransform& t = object.getWorldTransform();
  const Vec3 c = to_vec3(t.invXform(to_bt(centre)));
  std::optional<ShapeOverlap> o;
  if (type == BOX_SHAPE_PROXYTYPE) {
    o = overlap_sphere_box(
        c, radius, to_vec3(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin()));
  } else if (type == SPHERE_SHAPE_PROXYTYPE) {
    o = overlap_sphere_sphere(c, radius, static_cast<const btSphereShape*>(shape)->getRadius());
  } else {
    const auto* capsule = static_cast<const btCapsuleShape*>(shape);
    if (capsule->getUpAxis() != 1) return {};
    o = overlap_sphere_capsule(c, radius, capsule->getHalfHeight(), capsule->getRadius());
  }
  if (o) {
    o->normal = to_vec3(t.getBasis() * to_bt(o->normal));
    o->point = to_vec3(t * to_bt(o->point));
  }
  return {true, o};
}

// --- broadphase walks: visit every collider whose bounds a ray (or a box swept along it), or
// a box, touches; `visit(const btCollisionObject&)` ---

template <class Visit>
struct RayWalk : btBroadphaseRayCallback {
  RayWalk(const btVector3& from, const btVector3& to, Visit& v) : visit(v) {
    btVector3 dir = to - from;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
    }
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    visit(*static_cast<const btCollisionObject*>(proxy->m_clientObject), proxy);
    return true;
  }
  Visit& visit;
};

template <class Visit>
void walk_ray(btBroadphaseInterface& broadphase, const Vec3& from, const Vec3& to,
              const btVector3& aabb_min, const btVector3& aabb_max, Visit&& visit) {
  RayWalk<Visit> walk(to_bt(from), to_bt(to), visit);
  broadphase.rayTest(to_bt(from), to_bt(to), walk, aabb_min, aabb_max);
}

template <class Visit>
struct AabbWalk : btBroadphaseAabbCallback {
  explicit AabbWalk(Visit& v) : visit(v) {}
  bool process(const btBroadphaseProxy* proxy) override {
    visit(*static_cast<const btCollisionObject*>(proxy->m_clientObject), proxy);
    return true;
  }
  Visit& visit;
};

template <class Visit>
void walk_aabb(btBroadphaseInterface& broadphase, const Vec3& min, const Vec3& max, Visit&& visit) {
  AabbWalk<Visit> walk(visit);
  broadphase.aabbTest(to_bt(min), to_bt(max), walk);
}

struct TriggerPair {
  ColliderId trigger;
  ColliderId other;
};

struct PhysicsWorld::Impl {
  Impl();
  ~Impl();

  ColliderRecord* find(ColliderId id) const;
  void build_shape(ColliderRecord& r);
  void refresh_filter(ColliderRecord& r);

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  // Nothing here needs the broadphase's list of overlapping pairs (triggers are found by
  // queries), so it keeps none: moving a collider then costs only its tree update.
  btNullPairCache no_pairs;
  btDbvtBroadphase broadphase{&no_pairs};
  btCollisionWorld world{&dispatcher, &broadphase, &config};

  SlotPool<std::unique_ptr<ColliderRecord>> colliders;

  // Scratch shapes and objects for queries, reshaped in place per query.
  btSphereShape query_sphere{1.0f};
  btCollisionObject query_sphere_object;
  ExactBoxShape query_box{btVector3(0.5f, 0.5f, 0.5f)};
  btCollisionObject query_box_object;

  std::vector<TriggerPair> pairs;
  std::vector<TriggerPair> previous_pairs;
  std::vector<TriggerEvent> events;
};

}  // namespace rl
