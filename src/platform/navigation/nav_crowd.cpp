#include "platform/navigation/nav_crowd.hpp"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <cassert>
#include <cmath>
#include <string>

namespace rl {
namespace {

// An agent counts as arrived this close to its destination even with no stopping distance, so
// that it gives the destination up instead of shuffling on the spot while others push past.
constexpr float kArrivalDistance = 0.05f;
// A destination this close to the one asked for last is the same one: no new path is planned.
// Absorbs the rounding of a target read from a transform every frame.
constexpr float kSameDestination = 0.01f;
// With avoidance `none`: an agent on its way that has covered less than this share of its speed
// for kBlockedBefore seconds steers round others for kAvoidFor seconds. Contact alone pushes an
// agent that runs straight into a still one straight back, for ever.
constexpr float kBlockedSpeedShare = 0.25f;
constexpr float kBlockedBefore = 0.25f;
constexpr float kAvoidFor = 2.0f;

// Candidate velocities per agent per frame: adaptive sampling in `divs` directions on `rings`
// rings, refined `depth` times around the best (divs x rings x depth + 1 samples).
dtObstacleAvoidanceParams avoidance_params(NavAvoidance quality) {
  dtObstacleAvoidanceParams p{};
  p.velBias = 0.4f;
  p.weightDesVel = 2.0f;
  p.weightCurVel = 0.75f;
  p.weightSide = 0.75f;
  p.weightToi = 2.5f;
  p.horizTime = 2.5f;
  p.gridSize = 33;
  switch (quality) {
    case NavAvoidance::none:
    case NavAvoidance::low:
      p.velBias = 0.5f;
      p.adaptiveDivs = 5;
      p.adaptiveRings = 2;
      p.adaptiveDepth = 1;
      break;
    case NavAvoidance::medium:
      p.velBias = 0.5f;
      p.adaptiveDivs = 5;
      p.adaptiveRings = 2;
      p.adaptiveDepth = 2;
      break;
    case NavAvoidance::high:
      p.adaptiveDivs = 7;
      p.adaptiveRings = 3;
      p.adaptiveDepth = 3;
      break;
  }
  return p;
}

bool finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float clean(float v, float fallback) {
  return std::isfinite(v) && v >= 0.0f ? v : fallback;
}

}  // namespace

NavCrowd::NavCrowd(const NavMesh& mesh, const NavCrowdSettings& settings)
    : settings_(settings), crowd_(nullptr, dtFreeCrowd) {
  if (settings.max_agents < 1) throw NavBuildError("a crowd needs room for at least one agent");
  if (!(std::isfinite(settings.max_agent_radius) && settings.max_agent_radius > 0.0f)) {
    throw NavBuildError("a crowd's max_agent_radius must be a positive number");
  }
  if (!finite(settings.destination_search_half_extents)) {
    throw NavBuildError("a crowd's destination search box must be finite");
  }
  crowd_.reset(dtAllocCrowd());
  if (!crowd_ ||
      !crowd_->init(settings.max_agents, settings.max_agent_radius, mesh.detour_mesh())) {
    throw NavBuildError("out of memory for a crowd of " + std::to_string(settings.max_agents));
  }
  const dtObstacleAvoidanceParams avoidance = avoidance_params(settings.avoidance);
  crowd_->setObstacleAvoidanceParams(0, &avoidance);
  slots_.resize(static_cast<std::size_t>(settings.max_agents));
}

NavCrowd::~NavCrowd() = default;

const NavCrowd::Slot* NavCrowd::slot(NavAgentId id) const {
  if (id.index < 0 || id.index >= capacity()) return nullptr;
  const Slot& s = slots_[static_cast<std::size_t>(id.index)];
  return s.used && s.generation == id.generation ? &s : nullptr;
}

NavCrowd::Slot* NavCrowd::slot(NavAgentId id) {
  return const_cast<Slot*>(static_cast<const NavCrowd*>(this)->slot(id));
}

bool NavCrowd::contains(NavAgentId id) const {
  return slot(id) != nullptr;
}

void NavCrowd::apply_params(int index) {
  const Slot& s = slots_[static_cast<std::size_t>(index)];
  dtCrowdAgentParams p{};
  p.radius = s.params.radius;
  p.height = s.params.height;
  p.maxAcceleration = s.params.acceleration;
  // A stopped agent brakes with its own acceleration and keeps its path for when it resumes.
  p.maxSpeed = s.stopped ? 0.0f : s.params.speed;
  // Neighbours within three radii: enough to keep a packed crowd apart. Detour's suggested eight
  // radii made a 1,000-runner pack slower (the grid returns its first 32 hits, not the nearest,
  // so far ones crowd out near ones) and let more runners sink into each other.
  p.collisionQueryRange = s.params.radius * 3.0f;
  p.pathOptimizationRange = s.params.radius * 30.0f;
  p.separationWeight = 2.0f;
  // No per-frame visibility shortcut (a ray cast per agent per frame, an eighth of the update):
  // on open fields the corridor's string-pulled corners are already straight, and the topology
  // pass still tidies corridors every half second.
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
  if (settings_.avoidance != NavAvoidance::none || s.avoiding_for > 0.0f) {
    p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  }
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  crowd_->updateAgentParameters(index, &p);
}

std::optional<NavAgentId> NavCrowd::add_agent(const Vec3& position, const NavAgentParams& params) {
  if (agent_count_ >= capacity() || !finite(position)) return std::nullopt;
  dtCrowdAgentParams p{};
  p.radius = 0.1f;
  p.height = 1.0f;
  const float pos[3] = {position.x, position.y, position.z};
  const int index = crowd_->addAgent(pos, &p);
  if (index < 0) return std::nullopt;
  Slot& s = slots_[static_cast<std::size_t>(index)];
  const std::uint32_t generation = s.generation;
  s = Slot{};
  s.generation = generation;
  s.used = true;
  const float* placed = crowd_->getAgent(index)->npos;
  s.last_position = {placed[0], placed[1], placed[2]};
  ++agent_count_;
  const NavAgentId id{index, generation};
  set_params(id, params);
  return id;
}

void NavCrowd::remove_agent(NavAgentId id) {
  Slot* s = slot(id);
  if (s == nullptr) return;
  crowd_->removeAgent(id.index);
  s->used = false;
  ++s->generation;
  --agent_count_;
}

void NavCrowd::set_params(NavAgentId id, const NavAgentParams& params) {
  Slot* s = slot(id);
  if (s == nullptr) return;
  NavAgentParams p;
  p.radius = clean(params.radius, p.radius);
  p.height = std::isfinite(params.height) && params.height > 0.0f ? params.height : p.height;
  p.acceleration = clean(params.acceleration, p.acceleration);
  p.stopping_distance = clean(params.stopping_distance, p.stopping_distance);
  p.speed = s->params.speed;
  s->params = p;
  set_speed(id, params.speed);  // applies the rest too
}

bool NavCrowd::set_destination(NavAgentId id, const Vec3& destination) {
  Slot* s = slot(id);
  if (s == nullptr) return false;
  if (s->asked && glm::length(destination - s->asked_for) <= kSameDestination) return s->found;
  s->asked = true;
  s->asked_for = destination;
  s->arrived = false;
  s->found = false;
  if (finite(destination)) {
    const Vec3& h = settings_.destination_search_half_extents;
    const float p[3] = {destination.x, destination.y, destination.z};
    const float extents[3] = {h.x, h.y, h.z};
    float nearest[3];
    dtPolyRef ref = 0;
    const dtNavMeshQuery* query = crowd_->getNavMeshQuery();
    if (dtStatusSucceed(query->findNearestPoly(p, extents, crowd_->getFilter(0), &ref, nearest)) &&
        ref != 0) {
      s->found = crowd_->requestMoveTarget(id.index, ref, nearest);
    }
  }
  if (!s->found) crowd_->resetMoveTarget(id.index);
  return s->found;
}

void NavCrowd::set_stopped(NavAgentId id, bool stopped) {
  Slot* s = slot(id);
  if (s == nullptr || s->stopped == stopped) return;
  s->stopped = stopped;
  apply_params(id.index);
}

bool NavCrowd::is_stopped(NavAgentId id) const {
  const Slot* s = slot(id);
  return s != nullptr && s->stopped;
}

void NavCrowd::set_speed(NavAgentId id, float units_per_second) {
  Slot* s = slot(id);
  if (s == nullptr) return;
  const float speed =
      std::isfinite(units_per_second) && units_per_second > 0.0f ? units_per_second : 0.0f;
  if (speed == 0.0f) {
    dtCrowdAgent* ag = crowd_->getEditableAgent(id.index);
    s->pinned_at = {ag->npos[0], ag->npos[1], ag->npos[2]};
    dtVset(ag->vel, 0.0f, 0.0f, 0.0f);
    dtVset(ag->nvel, 0.0f, 0.0f, 0.0f);
    dtVset(ag->dvel, 0.0f, 0.0f, 0.0f);
  }
  s->params.speed = speed;
  apply_params(id.index);
}

float NavCrowd::speed(NavAgentId id) const {
  const Slot* s = slot(id);
  return s != nullptr ? s->params.speed : 0.0f;
}

void NavCrowd::update(float seconds) {
  if (!(std::isfinite(seconds) && seconds > 0.0f) || agent_count_ == 0) return;
  crowd_->update(seconds, nullptr);
  for (int i = 0; i < capacity(); ++i) {
    Slot& s = slots_[static_cast<std::size_t>(i)];
    if (!s.used) continue;
    dtCrowdAgent* ag = crowd_->getEditableAgent(i);
    if (s.params.speed == 0.0f) {
      // Detour lets neighbours push an agent of no speed aside; a fallen runner stays put.
      ag->npos[0] = s.pinned_at.x;
      ag->npos[1] = s.pinned_at.y;
      ag->npos[2] = s.pinned_at.z;
      dtVset(ag->vel, 0.0f, 0.0f, 0.0f);
      s.last_position = s.pinned_at;
      s.blocked_for = 0.0f;
      continue;
    }
    const Vec3 now{ag->npos[0], ag->npos[1], ag->npos[2]};
    const float covered = glm::length(Vec2{now.x - s.last_position.x, now.z - s.last_position.z});
    s.last_position = now;
    bool on_way =
        !s.stopped && s.found && !s.arrived && ag->targetState == DT_CROWDAGENT_TARGET_VALID;
    if (on_way) {
      const float to_goal = std::sqrt(dtVdist2DSqr(ag->npos, ag->targetPos));
      const float reach = std::fmax(s.params.stopping_distance, kArrivalDistance);
      if (to_goal <= reach && std::fabs(ag->npos[1] - ag->targetPos[1]) <= s.params.height) {
        s.arrived = true;
        crowd_->resetMoveTarget(i);
        on_way = false;
      } else if (to_goal < s.params.radius * 2.0f + reach) {
        on_way = false;  // Detour slows agents down over the last two radii
      }
    }
    if (settings_.avoidance != NavAvoidance::none) continue;
    const bool blocked = on_way && covered < kBlockedSpeedShare * s.params.speed * seconds;
    s.blocked_for = blocked ? s.blocked_for + seconds : 0.0f;
    if (s.blocked_for >= kBlockedBefore) {
      const bool was_avoiding = s.avoiding_for > 0.0f;
      s.avoiding_for = kAvoidFor;
      if (!was_avoiding) apply_params(i);
    } else if (s.avoiding_for > 0.0f) {
      s.avoiding_for -= seconds;
      if (s.avoiding_for <= 0.0f) {
        s.avoiding_for = 0.0f;
        apply_params(i);
      }
    }
  }
}

Vec3 NavCrowd::position(NavAgentId id) const {
  if (slot(id) == nullptr) return Vec3{0.0f};
  const dtCrowdAgent* ag = crowd_->getAgent(id.index);
  return {ag->npos[0], ag->npos[1], ag->npos[2]};
}

Vec3 NavCrowd::velocity(NavAgentId id) const {
  if (slot(id) == nullptr) return Vec3{0.0f};
  const dtCrowdAgent* ag = crowd_->getAgent(id.index);
  return {ag->vel[0], ag->vel[1], ag->vel[2]};
}

bool NavCrowd::on_mesh(NavAgentId id) const {
  if (slot(id) == nullptr) return false;
  return crowd_->getAgent(id.index)->state != DT_CROWDAGENT_STATE_INVALID;
}

bool NavCrowd::has_destination(NavAgentId id) const {
  const Slot* s = slot(id);
  return s != nullptr && s->found && !s->arrived;
}

}  // namespace rl
