#include "platform/physics/character_capsule.hpp"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world_impl.hpp"

namespace rl {

namespace {

constexpr int kMaxSlideIterations = 4;
// Sweeps up to this long look for colliders in the box round their whole path.
constexpr float kShortSweep = 2.0f;
constexpr float kMinMove = 1e-6f;
constexpr int kMaxRecoverIterations = 4;
// Overlaps shallower than this are left alone (Bullet reports touching contacts as tiny
// negative distances).
constexpr float kRecoverTolerance = 1e-4f;
// The edge probe: how far past a contact it looks, and from how high above it.
constexpr float kEdgeProbeReach = 0.02f;
constexpr float kEdgeProbeHeight = 0.05f;
constexpr float kEdgeProbeDepth = 0.03f;

enum Phase { kPhaseUp, kPhaseAcross, kPhaseDown };

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
  ClosestSweep(const QueryFilter& f, const Vec3& dir) : filter(f), direction(dir) {
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = -1;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    m_closestHitFraction = r.m_hitFraction;
    const btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                        : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                              r.m_hitNormalLocal;
    normal = facing(n, direction);
    point = to_vec3(r.m_hitPointLocal);
    hit = true;
    return r.m_hitFraction;
  }
  QueryFilter filter;
  Vec3 direction;
  Vec3 normal{0.0f};
  Vec3 point{0.0f};
  bool hit = false;
};

// The deepest overlap of the capsule with solid geometry, seen from the capsule.
struct DeepestContact : btCollisionWorld::ContactResultCallback {
  DeepestContact(const QueryFilter& f, const btCollisionObject* self) : filter(f), query(self) {
    m_collisionFilterGroup = -1;
    m_collisionFilterMask = -1;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    if (cp.getDistance() < depth) {
      depth = cp.getDistance();
      normal = sides_of(cp, a, b, query).normal_toward_query;
    }
    return 0.0f;
  }
  QueryFilter filter;
  const btCollisionObject* query;
  float depth = -kRecoverTolerance;
  Vec3 normal{0.0f};
};

Vec3 horizontal_part(const Vec3& v) {
  return {v.x, 0.0f, v.z};
}

}  // namespace

struct CharacterCapsule::Sweep {
  bool hit = false;
  float distance = 0.0f;  // metres to the contact along the motion
  Vec3 normal{0.0f};      // unit, facing the capsule
  Vec3 point{0.0f};       // contact point on the obstacle
};

CharacterCapsule::CharacterCapsule(PhysicsWorld& world, const CharacterSettings& settings,
                                   const Vec3& origin, int layer, void* user)
    : world_(world), settings_(settings), origin_(origin) {
  ColliderDesc d;
  d.shape = ColliderShape::capsule(settings.radius, settings.height);
  d.position = origin + settings.center;
  d.layer = layer;
  d.user = user;
  id_ = world_.add(d);
  set_settings(settings);
}

CharacterCapsule::~CharacterCapsule() {
  world_.remove(id_);
}

void CharacterCapsule::set_settings(const CharacterSettings& settings) {
  const bool reshape = settings.radius != settings_.radius || settings.height != settings_.height;
  settings_ = settings;
  settings_.slope_limit = std::clamp(settings_.slope_limit, 0.0f, 90.0f);
  settings_.skin_width = std::max(settings_.skin_width, 0.0f);
  settings_.step_offset = std::max(settings_.step_offset, 0.0f);
  cos_slope_ = std::cos(settings_.slope_limit * kDegToRad);
  if (reshape) world_.set_shape(id_, ColliderShape::capsule(settings_.radius, settings_.height));
  place_collider();
  needs_recovery_ = true;
}

void CharacterCapsule::set_enabled(bool enabled) {
  world_.set_enabled(id_, enabled);
  if (enabled) needs_recovery_ = true;
}

bool CharacterCapsule::enabled() const {
  return world_.enabled(id_);
}

void CharacterCapsule::set_layer(int layer) {
  world_.set_layer(id_, layer);
}

void CharacterCapsule::set_position(const Vec3& origin) {
  origin_ = origin;
  place_collider();
  needs_recovery_ = true;
}

void CharacterCapsule::place_collider() {
  world_.set_pose(id_, origin_ + settings_.center, identity_rotation());
}

CharacterCapsule::Sweep CharacterCapsule::sweep(const Vec3& from, const Vec3& motion) const {
  const float length = glm::length(motion);
  if (length < kMinMove) return {};
  const Vec3 dir = motion / length;
  PhysicsWorld::Impl& w = *world_.impl_;
  const ColliderRecord& self = *w.find(id_);
  const auto* shape = static_cast<const btCapsuleShape*>(self.shape.get());
  const float r = shape->getRadius();
  const float half = shape->getHalfHeight();
  // Leaving its own capsule out matters for speed too: a sweep that starts inside a collider
  // costs Bullet fifty times as much.
  const QueryFilter filter{settings_.collision_mask, true, &self.object};
  // Boxes, spheres and capsules are cast exactly (shape_casts.hpp); the rest, and a box the
  // capsule starts too close to for the exact cast to decide, by Bullet.
  const bool vertical = std::fabs(dir.x) < 1e-6f && std::fabs(dir.z) < 1e-6f;
  const Vec3 cap = from + Vec3{0.0f, dir.y > 0.0f ? half : -half, 0.0f};
  const Vec3 bottom = from - Vec3{0.0f, half, 0.0f};
  const Vec3 top = from + Vec3{0.0f, half, 0.0f};
  const btTransform a(btQuaternion::getIdentity(), to_bt(from));
  const btTransform b(btQuaternion::getIdentity(), to_bt(from + motion));
  ClosestSweep bullet(filter, dir);
  Sweep best;
  best.distance = length;
  auto visit = [&](const btCollisionObject& object, const btBroadphaseProxy* proxy) {
    if (!filter.accepts(proxy)) return;
    // Straight up or down only the leading cap can touch anything first (a cheaper cast);
    // any other way the whole capsule is cast.
    const FastCast fast =
        vertical ? cast_object(object, cap, dir, best.distance, r, StartOverlap::kBlocking)
                 : cast_capsule_object(object, bottom, top, r, dir, best.distance);
    if (fast.handled) {
      if (fast.hit && (!best.hit || fast.hit->distance < best.distance))
        best = Sweep{true, fast.hit->distance, fast.hit->normal, fast.hit->point};
      return;
    }
    bullet.hit = false;
    bullet.m_closestHitFraction = best.distance / length;
    btCollisionWorld::objectQuerySingle(shape, a, b, const_cast<btCollisionObject*>(&object),
                                        object.getCollisionShape(), object.getWorldTransform(),
                                        bullet, 0.0f);
    if (bullet.hit)
      best = Sweep{true, bullet.m_closestHitFraction * length, bullet.normal, bullet.point};
  };
  // A step's moves are short: the box round the whole path finds the candidates in one walk.
  const Vec3 reach{r, half + r, r};
  if (length <= kShortSweep)
    walk_aabb(w.broadphase, glm::min(from, from + motion) - reach,
              glm::max(from, from + motion) + reach, visit);
  else
    walk_ray(w.broadphase, from, from + motion, to_bt(-reach), to_bt(reach), visit);
  return best.hit ? best : Sweep{};
}

// A capsule resting on the edge of a ledge touches it with a tilted normal, steeper than the
// slope limit when the capsule is mostly off the ledge. Looking just past the contact tells an
// edge (flat ground beyond it) from a real steep slope (more slope beyond it).
// Only an edge low enough to have been stepped onto counts (`step_top`: the foot's height at the
// start of the move plus the step offset), and only under the capsule's bottom cap.
bool CharacterCapsule::supported_edge(const Vec3& contact, const Vec3& centre,
                                      float step_top) const {
  const float cap_centre = centre.y - std::max(0.0f, settings_.height * 0.5f - settings_.radius);
  if (contact.y > step_top || contact.y >= cap_centre) return false;
  const Vec3 outward = normalized(horizontal_part(contact - centre));
  if (outward == Vec3{0.0f}) return false;
  const Vec3 probe = contact + outward * kEdgeProbeReach;
  const btVector3 from = to_bt(Vec3{probe.x, contact.y + kEdgeProbeHeight, probe.z});
  const btVector3 to = to_bt(Vec3{probe.x, contact.y - kEdgeProbeDepth, probe.z});
  const ColliderRecord& self = *world_.impl_->find(id_);
  ClosestRay ray(from, to, QueryFilter{settings_.collision_mask, true, &self.object});
  world_.impl_->world.rayTest(from, to, ray);
  return ray.hasHit() && facing(ray.m_hitNormalWorld, -kUp).y > cos_slope_;
}

void CharacterCapsule::slide(Vec3& centre, Vec3 motion, int phase, float step_top,
                             MoveResult& result) {
  Vec3 first_plane{0.0f};
  for (int i = 0; i < kMaxSlideIterations; ++i) {
    const float length = glm::length(motion);
    if (length < kMinMove) return;
    const Vec3 dir = motion / length;
    // Looking a skin further than the motion: ending inside a surface's skin is touching it.
    const Sweep s = sweep(centre, dir * (length + settings_.skin_width));
    if (!s.hit) {
      centre += motion;
      return;
    }
    // Stop short so that the skin is left between the capsule and the surface, measured along
    // the surface normal (a glancing approach stops no closer than a head-on one).
    const float into = -glm::dot(dir, s.normal);
    const float back = into > 1e-3f ? settings_.skin_width / into : length + settings_.skin_width;
    const float advance = std::clamp(s.distance - back, 0.0f, length);
    centre += dir * advance;
    Vec3 rest = dir * (length - advance);

    const bool walkable = s.normal.y > cos_slope_;
    Vec3 plane = s.normal;
    if (phase == kPhaseUp) {
      result.above = true;
      return;
    }
    if (phase == kPhaseDown) {
      if (walkable || supported_edge(s.point, centre, step_top)) {
        result.grounded = true;
        ground_normal_ = walkable ? s.normal : kUp;
        return;
      }
      result.sides = true;  // too steep to stand on: slide down along it
    } else if (walkable) {
      result.grounded = true;  // a ramp: follow it up
      ground_normal_ = s.normal;
    } else {
      // A wall, or a slope too steep to climb: slide along it without rising.
      if (s.normal.y < -0.7f) result.above = true;
      result.sides = true;
      plane = normalized(horizontal_part(s.normal));
      if (plane == Vec3{0.0f}) return;
    }
    rest = project_on_plane(rest, plane);
    // In a crease between two surfaces, follow the crease rather than back into the first.
    if (first_plane != Vec3{0.0f} && glm::dot(rest, first_plane) < 0.0f) {
      const Vec3 crease = normalized(glm::cross(first_plane, plane));
      rest = crease * glm::dot(rest, crease);
    }
    if (first_plane == Vec3{0.0f}) first_plane = plane;
    motion = rest;
  }
}

void CharacterCapsule::recover(Vec3& centre) {
  ColliderRecord& self = *world_.impl_->find(id_);
  const QueryFilter filter{settings_.collision_mask, true, &self.object};
  for (int i = 0; i < kMaxRecoverIterations; ++i) {
    self.object.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(centre)));
    DeepestContact deepest(filter, &self.object);
    world_.impl_->world.contactTest(&self.object, deepest);
    if (deepest.normal == Vec3{0.0f}) break;
    centre += deepest.normal * (settings_.skin_width - deepest.depth);
  }
}

MoveResult CharacterCapsule::move(const Vec3& displacement) {
  MoveResult result;
  Vec3 centre = origin_ + settings_.center;
  if (needs_recovery_) {
    recover(centre);
    needs_recovery_ = false;
  }

  // Walking on ground lifts the capsule by the step offset first, moves across, then puts it
  // down again by the lift plus the move's own drop: a ledge lower than the lift is climbed, and
  // ground that falls away by less than the lift is followed instead of left in mid-air.
  const Vec3 across = horizontal_part(displacement);
  const bool walking = grounded_ && displacement.y <= 0.0f && glm::length(across) > kMinMove &&
                       settings_.step_offset > 0.0f;
  const float rise = std::max(displacement.y, 0.0f);
  const float step_top = origin_.y + settings_.step_offset + 1e-3f;
  float lifted = 0.0f;
  if (rise > 0.0f || walking) {
    const float start = centre.y;
    MoveResult up;
    slide(centre, Vec3{0.0f, walking ? settings_.step_offset : rise, 0.0f}, kPhaseUp, step_top, up);
    lifted = walking ? centre.y - start : 0.0f;
    result.above = up.above && !walking;
  }
  ground_normal_ = kUp;
  slide(centre, across, kPhaseAcross, step_top, result);
  const float drop = lifted + std::max(-displacement.y, 0.0f);
  if (drop > 0.0f) slide(centre, Vec3{0.0f, -drop, 0.0f}, kPhaseDown, step_top, result);

  grounded_ = result.grounded;
  origin_ = centre - settings_.center;
  place_collider();
  return result;
}

}  // namespace rl
