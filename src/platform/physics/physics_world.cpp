/*
 * Implements the collision world on Bullet's collision classes. Each collider is a heap-allocated
 * record holding its Bullet object, its shape and the settings it was built from. The setters
 * change that record and then bring Bullet's copy of the facts (shape, transform, bounds, filter
 * bits) into line. Queries walk the broadphase tree for candidates, try the project's own cast and
 * overlap routines first and fall back on Bullet for the shapes those do not handle; box overlaps
 * go straight to Bullet. Trigger detection compares this update's sorted overlap pairs with the
 * last update's, and relies on the setters marking records as moved.
 */
#include "platform/physics/physics_world.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/physics/physics_world_impl.hpp"

namespace rl {

namespace {

// Longest ray or sweep a query takes; longer (or infinite) distances are cut to this.
constexpr float kMaxQueryDistance = 100000.0f;
// Sweeps up to this long look for colliders in the box round their whole path (one broadphase
// walk); longer ones follow the path through the broadphase tree.
constexpr float kShortSweep = 2.0f;
// Smallest sphere radius a sweep uses (a zero-size sphere makes the convex cast degenerate).
constexpr float kMinSweepRadius = 1e-4f;

// The collider's layer as a single bit, so layer 3 gives 8. A disabled collider gets 0, which
// shares no bit with any mask. The shift is done unsigned because layer 31 reaches the sign bit of
// an int.
int filter_group(const ColliderRecord& r) {
  return r.enabled ? static_cast<int>(1u << static_cast<unsigned>(r.layer)) : 0;
}

Vec3 abs3(const Vec3& v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Collects unique colliders into a caller's span, keeping the nearest when it runs out of room.
class HitCollector {
 public:
  // The span must not be empty: once it is full, add() dereferences its farthest element.
  // sphere_cast returns early for an empty span.
  explicit HitCollector(std::span<CastHit> hits) : hits_(hits) {}

  // Each collider takes one slot, and a second hit on it counts only if it is nearer. With two
  // slots holding 1.0 and 4.0, a new collider at 2.5 replaces the 4.0 and one at 5.0 is dropped.
  // The order in which hits arrive therefore matters only between equal distances.
  void add(const btCollisionObject* object, const Vec3& point, const Vec3& normal, float distance) {
    const ColliderRecord& r = record_of(object);
    for (int i = 0; i < count_; ++i) {
      CastHit& h = hits_[static_cast<std::size_t>(i)];
      if (h.collider == r.id) {
        if (distance < h.distance) h = make(r, point, normal, distance);
        return;
      }
    }
    if (count_ < static_cast<int>(hits_.size())) {
      hits_[static_cast<std::size_t>(count_++)] = make(r, point, normal, distance);
      return;
    }
    // Reached only when every slot is filled, so searching the whole span reads no stale entries.
    auto farthest = std::max_element(hits_.begin(), hits_.end(), by_distance);
    if (distance < farthest->distance) *farthest = make(r, point, normal, distance);
  }
  // Sorts only the filled part, as the rest still holds whatever the caller left there. Hits at
  // equal distance, such as several start overlaps, come in no particular order.
  int finish() {
    std::sort(hits_.begin(), hits_.begin() + count_, by_distance);
    return count_;
  }

 private:
  static bool by_distance(const CastHit& a, const CastHit& b) { return a.distance < b.distance; }
  static CastHit make(const ColliderRecord& r, const Vec3& point, const Vec3& normal, float d) {
    return CastHit{r.id, r.user, point, normal, d};
  }
  std::span<CastHit> hits_;
  int count_ = 0;
};

// Reports to the collector, at distance 0, what the query sphere overlaps before it moves, for the
// shapes overlap_object leaves to Bullet. Several contact points on one collider collapse into the
// first, since a later 0 is not nearer.
struct StartOverlaps : btCollisionWorld::ContactResultCallback {
  StartOverlaps(const QueryFilter& f, const btCollisionObject* q, HitCollector& c)
      : filter(f), query(q), collector(c) {
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = -1;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // Contacts come with a small positive distance too (near misses); only overlaps count.
    if (cp.getDistance() >= 0.0f) return 0.0f;
    // Either side of the contact may be the query sphere, so sides_of sorts out which object is
    // the other one.
    const ContactSides s = sides_of(cp, a, b, query);
    collector.add(s.other, s.point_on_other, s.normal_toward_query, 0.0f);
    return 0.0f;
  }
  QueryFilter filter;
  const btCollisionObject* query;
  HitCollector& collector;
};

// Turns the hits of Bullet's convex sweep into collector entries. The filter was already applied
// by sphere_cast before it sweeps an object.
struct SweepHits : btCollisionWorld::ConvexResultCallback {
  SweepHits(const QueryFilter& f, const Vec3& dir, float len, HitCollector& c)
      : filter(f), direction(dir), length(len), collector(c) {
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = -1;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    // Bullet may give the normal in the struck object's own frame; it is then rotated into the
    // world before being compared with the cast direction.
    const btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                        : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                              r.m_hitNormalLocal;
    // The fraction runs over the whole sweep: 0.25 of an 8 metre sweep is a hit at 2 metres.
    collector.add(r.m_hitCollisionObject, to_vec3(r.m_hitPointLocal), facing(n, direction),
                  r.m_hitFraction * length);
    return m_closestHitFraction;  // keep every hit, not just the closest
  }
  QueryFilter filter;
  Vec3 direction;
  float length;
  HitCollector& collector;
};

// Gathers the unique colliders that overlap the query box. When the span is full the later ones
// are refused, so which colliders are kept depends on the order Bullet visits them, not on how
// near they are.
struct BoxOverlaps : btCollisionWorld::ContactResultCallback {
  BoxOverlaps(const QueryFilter& f, const btCollisionObject* q, std::span<OverlapHit> h)
      : filter(f), query(q), hits(h) {
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = -1;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // A full result turns down every further candidate here, which spares the exact test.
    return count < static_cast<int>(hits.size()) && filter.accepts(proxy);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    if (cp.getDistance() >= 0.0f) return 0.0f;
    const ColliderRecord& r = record_of(sides_of(cp, a, b, query).other);
    // Bullet reports several contact points for one collider, so an id already written is skipped.
    for (int i = 0; i < count; ++i)
      if (hits[static_cast<std::size_t>(i)].collider == r.id) return 0.0f;
    if (count < static_cast<int>(hits.size()))
      hits[static_cast<std::size_t>(count++)] = OverlapHit{r.id, r.user};
    return 0.0f;
  }
  QueryFilter filter;
  const btCollisionObject* query;
  std::span<OverlapHit> hits;
  int count = 0;
};

// Everything overlapping one trigger: enabled, non-trigger colliders only.
struct TriggerOverlaps : btCollisionWorld::ContactResultCallback {
  // `first` is the size of the shared pair list when this trigger's turn begins. Duplicates are
  // looked for only from there on, because earlier entries belong to other triggers.
  TriggerOverlaps(const ColliderRecord& t, std::vector<TriggerPair>& p, std::size_t first)
      : trigger(t), pairs(p), first_pair(first) {
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = -1;
    filter.ignore_triggers = true;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    if (cp.getDistance() >= 0.0f) return 0.0f;
    const ColliderRecord& r = record_of(sides_of(cp, a, b, &trigger.object).other);
    for (std::size_t i = first_pair; i < pairs.size(); ++i)
      if (pairs[i].other == r.id) return 0.0f;
    pairs.push_back({trigger.id, r.id});
    return 0.0f;
  }
  QueryFilter filter;
  const ColliderRecord& trigger;
  std::vector<TriggerPair>& pairs;
  std::size_t first_pair;
};

// Strict order by trigger, then other collider, comparing slot and generation of both. The sort
// and both binary searches in update_triggers must use this same order. Generations have to take
// part: a new collider in a reused slot would otherwise pass for the old one and its entry would
// be missed.
bool pair_less(const TriggerPair& a, const TriggerPair& b) {
  if (a.trigger.index != b.trigger.index) return a.trigger.index < b.trigger.index;
  if (a.trigger.generation != b.trigger.generation)
    return a.trigger.generation < b.trigger.generation;
  if (a.other.index != b.other.index) return a.other.index < b.other.index;
  return a.other.generation < b.other.generation;
}

}  // namespace

// ---------------------------------------------------------------- shapes

ColliderShape ColliderShape::box(const Vec3& half_extents) {
  ColliderShape s;
  s.kind = ShapeKind::kBox;
  s.half_extents = half_extents;
  return s;
}
ColliderShape ColliderShape::sphere(float radius) {
  ColliderShape s;
  s.kind = ShapeKind::kSphere;
  s.radius = radius;
  return s;
}
ColliderShape ColliderShape::capsule(float radius, float height) {
  ColliderShape s;
  s.kind = ShapeKind::kCapsule;
  s.radius = radius;
  s.height = height;
  return s;
}
ColliderShape ColliderShape::plane() {
  ColliderShape s;
  s.kind = ShapeKind::kPlane;
  return s;
}
ColliderShape ColliderShape::mesh_of(std::shared_ptr<const CollisionMesh> mesh) {
  ColliderShape s;
  s.kind = ShapeKind::kMesh;
  s.mesh = std::move(mesh);
  return s;
}

// ---------------------------------------------------------------- the world

PhysicsWorld::Impl::Impl() {
  // Keeps Bullet's tree from searching for overlapping pairs each time a collider's bounds change;
  // update_triggers finds its pairs by walking the tree itself.
  broadphase.m_deferedcollide = true;
  // The two query objects are reshaped and placed by each query. They are never added to the world
  // here, so queries do not find them as colliders.
  query_sphere_object.setCollisionShape(&query_sphere);
  query_box_object.setCollisionShape(&query_box);
  pairs.reserve(64);
  previous_pairs.reserve(64);
  events.reserve(64);
}

// Bullet's world keeps plain pointers to objects that live inside the records, so each is taken
// out while its record still exists.
PhysicsWorld::Impl::~Impl() {
  colliders.for_each(
      [&](std::unique_ptr<ColliderRecord>& r) { world.removeCollisionObject(&r->object); });
}

// Gives null for a stale id, which is how the setters and getters below come to ignore one. The
// pointer is good only until that collider is removed.
ColliderRecord* PhysicsWorld::Impl::find(ColliderId id) const {
  const auto* r = colliders.find(SlotId{id.index, id.generation});
  return r ? r->get() : nullptr;
}

// Builds r.shape from r.desc and r.scale, so both must be set first. The previous shape is freed
// here, so the caller must hand the new pointer to the Bullet object before anything uses it
// again.
void PhysicsWorld::Impl::build_shape(ColliderRecord& r) {
  // Only the size of the scale counts: an axis of -2 acts as 2.
  const Vec3 s = abs3(r.scale);
  r.mesh_data.reset();
  switch (r.desc.kind) {
    case ShapeKind::kBox:
      r.shape = std::make_unique<ExactBoxShape>(to_bt(abs3(r.desc.half_extents) * s));
      break;
    case ShapeKind::kSphere:
      // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3) becomes
      // 1.5.
      r.shape =
          std::make_unique<btSphereShape>(std::fabs(r.desc.radius) * std::max({s.x, s.y, s.z}));
      break;
    case ShapeKind::kCapsule: {
      // The radius follows the wider of x and z, the height follows y. Bullet wants the length
      // between the cap centres, so both radii come off: radius 0.5 and height 2 give 1. At scale
      // (2, 1, 2) the radius is 1 and nothing is left, which makes a sphere; the clamp stops a
      // still wider capsule from going negative.
      const float radius = std::fabs(r.desc.radius) * std::max(s.x, s.z);
      const float height = std::fabs(r.desc.height) * s.y;
      r.shape = std::make_unique<btCapsuleShape>(radius, std::max(0.0f, height - 2.0f * radius));
      break;
    }
    case ShapeKind::kPlane:
      // Passes through the object's origin with local up as its normal, so position and rotation
      // place it fully and scale has no effect.
      r.shape = std::make_unique<btStaticPlaneShape>(btVector3(0.0f, 1.0f, 0.0f), 0.0f);
      break;
    case ShapeKind::kMesh: {
      const CollisionMesh* m = r.desc.mesh.get();
      // Without at least one triangle's indices and some vertices the collider gets an empty
      // shape: it stays live and can be given a real shape later, but nothing hits it.
      if (!m || m->indices.size() < 3 || m->vertices.empty()) {
        r.shape = std::make_unique<btEmptyShape>();
        break;
      }
      assert(m->indices.size() % 3 == 0 && "a collision mesh has three indices per triangle");
      // Bullet reads the vertices and indices in place, without copying. They stay alive through
      // the shared pointer in r.desc, and the array object itself through r.mesh_data. The casts
      // are there because Bullet's constructor takes non-const pointers. 36 indices make 12
      // triangles.
      r.mesh_data = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(m->indices.size() / 3), const_cast<int*>(m->indices.data()),
          static_cast<int>(3 * sizeof(int)), static_cast<int>(m->vertices.size()),
          const_cast<float*>(&m->vertices[0].x), static_cast<int>(sizeof(Vec3)));
      auto mesh = std::make_unique<btBvhTriangleMeshShape>(r.mesh_data.get(), true);
      // The scale goes on the shape and not into the vertices, so colliders of different sizes can
      // share one CollisionMesh.
      mesh->setLocalScaling(to_bt(s));
      r.shape = std::move(mesh);
      break;
    }
  }
}

// Writes the filter bits straight into the broadphase entry, so a change of layer or enabled state
// needs no removal and re-adding. Must follow any change to either field.
void PhysicsWorld::Impl::refresh_filter(ColliderRecord& r) {
  if (btBroadphaseProxy* proxy = r.object.getBroadphaseHandle())
    proxy->m_collisionFilterGroup = filter_group(r);
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
PhysicsWorld::~PhysicsWorld() = default;

ColliderId PhysicsWorld::add(const ColliderDesc& desc) {
  Impl& w = *impl_;
  auto r = std::make_unique<ColliderRecord>();
  r->desc = desc.shape;
  r->scale = desc.scale;
  r->layer = std::clamp(desc.layer, 0, kLayerCount - 1);
  r->enabled = desc.enabled;
  r->trigger = desc.trigger;
  r->user = desc.user;
  w.build_shape(*r);
  r->object.setCollisionShape(r->shape.get());
  r->object.setWorldTransform(to_bt(desc.position, glm::normalize(desc.rotation)));
  // Lets a Bullet object found by a query be traced back to its record. The record is on the heap,
  // so this pointer and the object's address survive the move into the slot store below.
  r->object.setUserPointer(r.get());
  r->object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              (r->trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  // Shape and transform must be set by now, since Bullet works out the bounds as it adds the
  // object.
  w.world.addCollisionObject(&r->object, filter_group(*r), -1);
  ColliderRecord& added = *r;
  const SlotId slot = w.colliders.add(std::move(r));
  // The id is known only once the slot store has taken the record.
  added.id = ColliderId{slot.index, slot.generation};
  return added.id;
}

// Detaches the object before its record is freed. Pairs with this id may linger in the previous
// update's list, but they match no later collider because the generation differs.
void PhysicsWorld::remove(ColliderId id) {
  Impl& w = *impl_;
  ColliderRecord* r = w.find(id);
  if (!r) return;
  w.world.removeCollisionObject(&r->object);
  w.colliders.remove(SlotId{id.index, id.generation});
}

bool PhysicsWorld::contains(ColliderId id) const {
  return impl_->find(id) != nullptr;
}

std::size_t PhysicsWorld::size() const {
  return impl_->colliders.size();
}

void PhysicsWorld::set_pose(ColliderId id, const Vec3& position, const Quat& rotation) {
  ColliderRecord* r = impl_->find(id);
  if (!r) return;
  // Set even if the pose is the same as before, so a caller that resends unchanged poses loses the
  // shortcut in update_triggers.
  r->moved = true;
  r->object.setWorldTransform(to_bt(position, glm::normalize(rotation)));
  // Queries find candidates by their bounds, so a collider moved without this would still be
  // looked for at its old place.
  impl_->world.updateSingleAabb(&r->object);
}

void PhysicsWorld::set_scale(ColliderId id, const Vec3& scale) {
  ColliderRecord* r = impl_->find(id);
  if (!r || r->scale == scale) return;
  // Stored before the call because build_shape reads it from the record. The exact comparison
  // above lets a caller send an unchanged scale freely without a rebuild.
  r->scale = scale;
  set_shape(id, r->desc);
}

void PhysicsWorld::set_shape(ColliderId id, const ColliderShape& shape) {
  Impl& w = *impl_;
  ColliderRecord* r = w.find(id);
  if (!r) return;
  // The broadphase keeps facts about the old shape: take the object out while it changes.
  w.world.removeCollisionObject(&r->object);
  r->desc = shape;
  w.build_shape(*r);
  r->moved = true;
  r->object.setCollisionShape(r->shape.get());
  // Adding the object again gives it a new broadphase entry, so the filter bits have to be passed
  // again.
  w.world.addCollisionObject(&r->object, filter_group(*r), -1);
}

void PhysicsWorld::set_layer(ColliderId id, int layer) {
  if (ColliderRecord* r = impl_->find(id)) {
    // An out-of-range layer becomes the nearest valid one. On a disabled collider the group stays
    // 0, and the new layer takes effect when it is enabled.
    r->layer = std::clamp(layer, 0, kLayerCount - 1);
    impl_->refresh_filter(*r);
  }
}

void PhysicsWorld::set_enabled(ColliderId id, bool enabled) {
  if (ColliderRecord* r = impl_->find(id)) {
    r->enabled = enabled;
    // Makes the next update_triggers test this collider afresh. Without it, one enabled again
    // while standing still inside a trigger would be looked up in the previous pairs, not found
    // there, and never fire.
    r->moved = true;
    impl_->refresh_filter(*r);
  }
}

void PhysicsWorld::set_trigger(ColliderId id, bool trigger) {
  if (ColliderRecord* r = impl_->find(id)) {
    r->trigger = trigger;
    // The pairs this collider can form change with its role, so the previous update's answers no
    // longer hold for it.
    r->moved = true;
    int flags = r->object.getCollisionFlags();
    if (trigger)
      flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    else
      flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    r->object.setCollisionFlags(flags);
  }
}

void PhysicsWorld::set_user(ColliderId id, void* user) {
  if (ColliderRecord* r = impl_->find(id)) r->user = user;
}

Vec3 PhysicsWorld::position(ColliderId id) const {
  const ColliderRecord* r = impl_->find(id);
  return r ? to_vec3(r->object.getWorldTransform().getOrigin()) : Vec3{0.0f};
}
Quat PhysicsWorld::rotation(ColliderId id) const {
  const ColliderRecord* r = impl_->find(id);
  return r ? to_quat(r->object.getWorldTransform().getRotation()) : identity_rotation();
}
// The default is also a valid answer, so use contains() to tell a stale id from a live one.
int PhysicsWorld::layer(ColliderId id) const {
  const ColliderRecord* r = impl_->find(id);
  return r ? r->layer : kDefaultLayer;
}
bool PhysicsWorld::enabled(ColliderId id) const {
  const ColliderRecord* r = impl_->find(id);
  return r && r->enabled;
}
bool PhysicsWorld::trigger(ColliderId id) const {
  const ColliderRecord* r = impl_->find(id);
  return r && r->trigger;
}
void* PhysicsWorld::user(ColliderId id) const {
  const ColliderRecord* r = impl_->find(id);
  return r ? r->user : nullptr;
}

// ---------------------------------------------------------------- queries

std::optional<CastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction,
                                             float max_distance, LayerMask mask,
                                             TriggerQuery triggers) const {
  const Vec3 dir = normalized(direction);
  const float length = std::min(max_distance, kMaxQueryDistance);
  // Written as a negated comparison so that a NaN length is turned away along with zero and
  // negative ones.
  if (dir == Vec3{0.0f} || !(length > 0.0f)) return std::nullopt;
  const QueryFilter filter{mask, triggers == TriggerQuery::kIgnore, nullptr};
  const Vec3 end = origin + dir * length;
  const btTransform from_t(btQuaternion::getIdentity(), to_bt(origin));
  const btTransform to_t(btQuaternion::getIdentity(), to_bt(end));
  ClosestRay bullet(from_t.getOrigin(), to_t.getOrigin(), filter);

  const btCollisionObject* best_object = nullptr;
  ShapeCast best;
  // The nearest hit so far, and the limit for every later test, so the result does not depend on
  // the order the tree yields objects.
  float best_distance = length;
  walk_ray(impl_->broadphase, origin, end, btVector3(0, 0, 0), btVector3(0, 0, 0),
           [&](const btCollisionObject& object, const btBroadphaseProxy* proxy) {
             if (!filter.accepts(proxy)) return;
             const FastCast fast =
                 cast_object(object, origin, dir, best_distance, 0.0f, StartOverlap::kMiss);
             if (fast.handled) {
               if (fast.hit && fast.hit->distance < best_distance) {
                 best_distance = fast.hit->distance;
                 best = *fast.hit;
                 best_object = &object;
               }
               return;
             }
             // Meshes and planes: Bullet's own test of this one object.
             bullet.m_collisionObject = nullptr;
             bullet.m_closestHitFraction = best_distance / length;
             btCollisionWorld::rayTestSingle(from_t, to_t, const_cast<btCollisionObject*>(&object),
                                             object.getCollisionShape(), object.getWorldTransform(),
                                             bullet);
             if (bullet.hasHit()) {
               best_distance = bullet.m_closestHitFraction * length;
               best = ShapeCast{best_distance, facing(bullet.m_hitNormalWorld, dir),
                                to_vec3(bullet.m_hitPointWorld)};
               best_object = &object;
             }
           });
  if (!best_object) return std::nullopt;
  const ColliderRecord& r = record_of(best_object);
  return CastHit{r.id, r.user, best.point, best.normal, best.distance};
}

int PhysicsWorld::sphere_cast(const Vec3& origin, float radius, const Vec3& direction,
                              float distance, std::span<CastHit> hits, LayerMask mask,
                              TriggerQuery triggers) const {
  if (hits.empty()) return 0;
  Impl& w = *impl_;
  const QueryFilter filter{mask, triggers == TriggerQuery::kIgnore, nullptr};
  HitCollector collector(hits);
  radius = std::max(radius, kMinSweepRadius);
  // The query sphere is shared by all calls although this method is const, so two casts must not
  // overlap in time.
  w.query_sphere.setUnscaledRadius(radius);
  const btTransform start(btQuaternion::getIdentity(), to_bt(origin));
  w.query_sphere_object.setWorldTransform(start);

  // Bullet's sweep does not report what the sphere already overlaps at its start (unless it
  // moves into it), so each collider is tested for that first.
  const Vec3 start_min = origin - Vec3{radius};
  const Vec3 start_max = origin + Vec3{radius};
  StartOverlaps overlaps(filter, &w.query_sphere_object, collector);
  auto test_start = [&](const btCollisionObject& object, const btBroadphaseProxy* proxy) {
    // Exact test for the shapes it handles; the rest go on to Bullet's contact test.
    const FastOverlap fast = overlap_object(object, origin, radius);
    if (fast.handled) {
      if (fast.overlap) collector.add(&object, fast.overlap->point, fast.overlap->normal, 0.0f);
      return;
    }
    // On a short sweep the walk covers the whole path, so an object may be nowhere near the start.
    // A sphere of radius 0.5 at x = 0 skips a mesh whose bounds begin at x = 1.5.
    const Vec3 lo = to_vec3(proxy->m_aabbMin), hi = to_vec3(proxy->m_aabbMax);
    if (glm::all(glm::lessThanEqual(lo, start_max)) && glm::all(glm::lessThanEqual(start_min, hi)))
      w.world.contactPairTest(&w.query_sphere_object, const_cast<btCollisionObject*>(&object),
                              overlaps);
  };

  const Vec3 dir = normalized(direction);
  const float length = std::min(distance, kMaxQueryDistance);
  // False also for a negative or NaN distance. The end then equals the origin and only the start
  // is tested.
  const bool moving = dir != Vec3{0.0f} && length > 0.0f;
  const Vec3 end = origin + dir * (moving ? length : 0.0f);
  const btTransform end_pose(btQuaternion::getIdentity(), to_bt(end));
  SweepHits sweep(filter, dir, length, collector);
  auto test_path = [&](const btCollisionObject& object) {
    // Those overlapping at the start are in already: kMiss leaves them out.
    const FastCast fast = cast_object(object, origin, dir, length, radius, StartOverlap::kMiss);
    if (!fast.handled) {
      // Should Bullet report an object that already overlapped at the start, the collector keeps
      // the entry at distance 0.
      btCollisionWorld::objectQuerySingle(
          &w.query_sphere, start, end_pose, const_cast<btCollisionObject*>(&object),
          object.getCollisionShape(), object.getWorldTransform(), sweep, 0.0f);
    } else if (fast.hit) {
      collector.add(&object, fast.hit->point, fast.hit->normal, fast.hit->distance);
    }
  };

  if (!moving || length <= kShortSweep) {
    // One walk over the box round the whole (short) path serves both tests.
    walk_aabb(w.broadphase, glm::min(origin, end) - Vec3{radius},
              glm::max(origin, end) + Vec3{radius},
              [&](const btCollisionObject& object, const btBroadphaseProxy* proxy) {
                if (!filter.accepts(proxy)) return;
                test_start(object, proxy);
                if (moving) test_path(object);
              });
  } else {
    // The box round a long slanted path would take in many colliders far from it. So the start
    // gets its own small box, and the path is followed by a ray widened by the radius on each
    // side.
    walk_aabb(w.broadphase, start_min, start_max,
              [&](const btCollisionObject& object, const btBroadphaseProxy* proxy) {
                if (filter.accepts(proxy)) test_start(object, proxy);
              });
    walk_ray(w.broadphase, origin, end, btVector3(-radius, -radius, -radius),
             btVector3(radius, radius, radius),
             [&](const btCollisionObject& object, const btBroadphaseProxy* proxy) {
               if (filter.accepts(proxy)) test_path(object);
             });
  }
  return collector.finish();
}

int PhysicsWorld::overlap_box(const Vec3& center, const Vec3& half_extents, const Quat& rotation,
                              std::span<OverlapHit> hits, LayerMask mask,
                              TriggerQuery triggers) const {
  if (hits.empty()) return 0;
  Impl& w = *impl_;
  // The shared query box is resized for each call; negative extents count by their size.
  w.query_box.set_half_extents(to_bt(abs3(half_extents)));
  w.query_box_object.setWorldTransform(to_bt(center, glm::normalize(rotation)));
  BoxOverlaps overlaps(QueryFilter{mask, triggers == TriggerQuery::kIgnore, nullptr},
                       &w.query_box_object, hits);
  w.world.contactTest(&w.query_box_object, overlaps);
  return overlaps.count;
}

// ---------------------------------------------------------------- triggers

void PhysicsWorld::update_triggers() {
  Impl& w = *impl_;
  w.pairs.clear();
  w.colliders.for_each([&](const std::unique_ptr<ColliderRecord>& t) {
    if (!t->trigger || !t->enabled) return;
    TriggerOverlaps overlaps(*t, w.pairs, w.pairs.size());
    const btBroadphaseProxy* bounds = t->object.getBroadphaseHandle();
    walk_aabb(w.broadphase, to_vec3(bounds->m_aabbMin), to_vec3(bounds->m_aabbMax),
              [&](const btCollisionObject& object, const btBroadphaseProxy* proxy) {
                if (&object == &t->object || !overlaps.filter.accepts(proxy)) return;
                const ColliderRecord& o = record_of(&object);
                // Two colliders that stayed put since the last update overlap as they did.
                if (!t->moved && !o.moved) {
                  // The previous list is sorted, so the old answer is a quick lookup instead of an
                  // exact shape test.
                  const TriggerPair pair{t->id, o.id};
                  if (std::binary_search(w.previous_pairs.begin(), w.previous_pairs.end(), pair,
                                         pair_less))
                    w.pairs.push_back(pair);
                  return;
                }
                w.world.contactPairTest(&t->object, const_cast<btCollisionObject*>(&object),
                                        overlaps);
              });
  });
  // Cleared only after all triggers are done, because one moved collider may have to be tested
  // against several of them.
  w.colliders.for_each([](std::unique_ptr<ColliderRecord>& r) { r->moved = false; });
  std::sort(w.pairs.begin(), w.pairs.end(), pair_less);
  w.events.clear();
  for (const TriggerPair& p : w.pairs) {
    if (std::binary_search(w.previous_pairs.begin(), w.previous_pairs.end(), p, pair_less))
      continue;
    // Both ids were gathered in this same call and nothing has been removed since, so find()
    // cannot return null.
    w.events.push_back({p.trigger, p.other, w.find(p.trigger)->user, w.find(p.other)->user});
  }
  // The sorted list becomes the reference for the next update. Swapping keeps both buffers'
  // memory, so steady play does not allocate.
  std::swap(w.pairs, w.previous_pairs);
}

// A view into the world's own list, which the next update overwrites; copy it if handlers may
// trigger an update.
std::span<const TriggerEvent> PhysicsWorld::trigger_events() const {
  return impl_->events;
}

}  // namespace rl
