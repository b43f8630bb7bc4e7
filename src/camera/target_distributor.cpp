#include "camera/target_distributor.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/layers.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void TargetDistributor::register_type(TypeRegistry& r) {
  r.add<TargetDistributor>("TargetDistributor")
      .field("arcsCount", &TargetDistributor::arcsCount)
      .order(kExecutionOrder);
}

void TargetDistributor::enable() {
  m_ReportedBadIndex = false;
  m_ReportedBadPoint = false;
  m_Followers.clear();
  if (arcsCount < 1) {
    engine().log().error("TargetDistributor on \"" + object().name() + "\": arcsCount is " +
                         std::to_string(arcsCount) +
                         ", it must be 1 or more; it has no arcs and gives none out");
    m_WorldDirection.clear();
    m_FreeArcs.clear();
    arcDegree = 0.0f;
    return;
  }
  const auto n = static_cast<std::size_t>(arcsCount);
  m_WorldDirection.assign(n, Vec3(0.0f));
  m_FreeArcs.assign(n, true);
  arcDegree = 360.0f / static_cast<float>(arcsCount);
  // Repeated turns, not a fresh sin/cos per arc: the directions carry the turns' rounding.
  const Quat step = angle_axis(-arcDegree, kUp);
  Vec3 d = kForward;
  for (std::size_t i = 0; i < n; ++i) {
    m_FreeArcs[i] = true;
    m_WorldDirection[i] = d;
    d = step * d;
  }
}

std::shared_ptr<TargetDistributor::TargetFollower> TargetDistributor::RegisterNewFollower() {
  auto follower = std::make_shared<TargetFollower>();
  follower->distributor = this;
  m_Followers.push_back(follower);
  return follower;
}

void TargetDistributor::UnregisterFollower(const TargetFollower& follower) {
  if (follower.assignedSlot != -1) FreeIndex(follower.assignedSlot);
  std::erase_if(m_Followers, [&](const auto& f) { return f.get() == &follower; });
}

bool TargetDistributor::valid_index(int index, const char* operation) const {
  if (index >= 0 && index < arc_count()) return true;
  if (!m_ReportedBadIndex) {
    m_ReportedBadIndex = true;
    engine().log().error("TargetDistributor on \"" + object().name() + "\": " + operation + "(" +
                         std::to_string(index) + ") names no arc (it has " +
                         std::to_string(arc_count()) +
                         "); ignored, and later bad indices are not reported until it is "
                         "enabled again");
  }
  return false;
}

Vec3 TargetDistributor::GetDirection(int index) const {
  if (!valid_index(index, "GetDirection")) return Vec3(0.0f);
  return m_WorldDirection[static_cast<std::size_t>(index)];
}

void TargetDistributor::FreeIndex(int index) {
  if (!valid_index(index, "FreeIndex")) return;
  m_FreeArcs[static_cast<std::size_t>(index)] = true;
}

bool TargetDistributor::is_free(int index) const {
  return index >= 0 && index < arc_count() && m_FreeArcs[static_cast<std::size_t>(index)];
}

bool TargetDistributor::ray_blocked(const Vec3& origin, const Vec3& direction,
                                    float distance) const {
  // Every collider counts, triggers too, except those on the layer rays ignore. An engine with
  // no physics service has nothing in the way.
  const PhysicsSystem* physics = engine().system<PhysicsSystem>();
  if (!physics) return false;
  return physics->world()
      .raycast(origin, direction, distance, kDefaultRayMask, TriggerQuery::kCollide)
      .has_value();
}

bool TargetDistributor::qualifies(int arc, const Vec3& origin, float distance) const {
  const auto j = static_cast<std::size_t>(arc);
  // The ray first, then the flag: every candidate costs its ray, free or not.
  const bool blocked = ray_blocked(origin, m_WorldDirection[j], distance);
  return !blocked && m_FreeArcs[j];
}

int TargetDistributor::GetFreeArcIndex(const TargetFollower& follower) {
  // The search trusts the tables, not arcsCount: a count changed while enabled cannot send it
  // outside them.
  const int n = arc_count();
  if (n == 0) return -1;

  const Vec3 target = object().position();
  Vec3 v = follower.requiredPoint - target;
  v.y = 0.0f;
  const float dist = glm::length(v);
  if (!std::isfinite(dist)) {
    if (!m_ReportedBadPoint) {
      m_ReportedBadPoint = true;
      engine().log().error("TargetDistributor on \"" + object().name() +
                           "\": a follower's requiredPoint is not a finite point; it gets no arc");
    }
    return -1;
  }
  const Vec3 u = normalized(v);

  // Bearing in [0, 360): signed_angle's sign is that of up . (u x forward), zero counting as
  // positive, so arc i's direction has bearing i * arcDegree.
  float bearing = signed_angle(u, kForward, kUp);
  if (bearing < 0.0f) bearing += 360.0f;

  // Nearest whole arc, exactly-halfway going to the even index (the default rounding mode).
  int k = static_cast<int>(std::nearbyint(bearing / arcDegree));
  if (k >= n) k -= n;
  k = std::clamp(k, 0, n - 1);

  const Vec3 origin = target + Vec3(0.0f, kRayHeight, 0.0f);
  auto take = [&](int j) {
    m_FreeArcs[static_cast<std::size_t>(j)] = false;
    return j;
  };
  if (qualifies(k, origin, dist)) return take(k);
  if (n < 2) return -1;
  for (int i = 1; i <= n / 2; ++i) {
    int j = k - i;
    if (j < 0) j += n;
    if (qualifies(j, origin, dist)) return take(j);
    j = k + i;
    if (j >= n) j -= n;
    if (qualifies(j, origin, dist)) return take(j);
  }
  return -1;
}

void TargetDistributor::late_update() {
  for (const auto& follower : m_Followers) {
    TargetFollower& f = *follower;
    if (f.assignedSlot != -1) FreeIndex(f.assignedSlot);
    if (f.requireSlot) f.assignedSlot = GetFreeArcIndex(f);
  }
}

}  // namespace rl
