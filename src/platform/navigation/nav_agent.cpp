/*
 * Ties a scene component to its slot in a navigation crowd. Enabling registers it with the
 * navigation service, which joins it to a crowd; after that, settings flow into the crowd and the
 * resulting pose flows back to the object. `crowd_` and `id_` must both be set for the agent to
 * count as being in a crowd. The destination and stopped flag outlive leaving, so that joining
 * another crowd can restore them.
 */
#include "platform/navigation/nav_agent.hpp"

#include <cmath>
#include <cstdio>

#include "platform/game_object.hpp"
#include "platform/navigation/navigation_system.hpp"
#include "platform/type_registry.hpp"

namespace rl {
namespace {

// Below this speed an agent keeps the way it faces (units per second).
constexpr float kTurnBelowSpeed = 0.1f;

// Exact comparison, so the smallest change is passed on. `angular_speed` has no part in it because
// follow() reads it directly.
bool same(const NavAgentParams& a, const NavAgentParams& b) {
  return a.radius == b.radius && a.height == b.height && a.speed == b.speed &&
         a.acceleration == b.acceleration && a.stopping_distance == b.stopping_distance;
}

}  // namespace

void NavAgent::register_type(TypeRegistry& registry) {
  registry
      .add<NavAgent>(kKindName)
      // The mesh is built for the widest and tallest agent: at most 100 m.
      .field("radius", &NavAgent::radius, FieldRange{0.0f, 100.0f, true})
      .field("height", &NavAgent::height, FieldRange{0.0f, 100.0f, true})
      .field("speed", &NavAgent::speed)
      .field("acceleration", &NavAgent::acceleration)
      .field("angular_speed", &NavAgent::angular_speed)
      .field("stopping_distance", &NavAgent::stopping_distance);
}

NavAgentParams NavAgent::params() const {
  NavAgentParams p;
  p.radius = radius;
  p.height = height;
  p.speed = speed;
  p.acceleration = acceleration;
  p.stopping_distance = stopping_distance;
  return p;
}

void NavAgent::enable() {
  navigation(engine()).add(*this);
}

// The service may already be gone, hence the null check; the crowd slot is given up either way.
void NavAgent::disable() {
  if (NavigationSystem* s = engine().system<NavigationSystem>()) s->remove(*this);
  leave();
}

// Gives up any earlier slot first, so the previous crowd must still be alive here. Recording
// `applied_` keeps the next push_settings() from resending the same values. If the crowd is full,
// `crowd_` is set but `id_` stays empty, and the other methods treat the agent as outside.
void NavAgent::join(NavCrowd& crowd) {
  leave();
  crowd_ = &crowd;
  applied_ = params();
  id_ = crowd.add_agent(object().position(), applied_);
  if (!id_) {
    warn_once(
        [&] { return "the crowd is full (" + std::to_string(crowd.capacity()) + " agents)"; });
    return;
  }
  crowd.set_stopped(*id_, stopped_);
  if (destination_) crowd.set_destination(*id_, *destination_);
}

void NavAgent::leave() {
  if (crowd_ && id_) crowd_->remove_agent(*id_);
  crowd_ = nullptr;
  id_.reset();
}

// Being off the crowd or off the mesh leaves the remembered destination alone; a failed search
// forgets it, so a later join() does not ask for it again.
bool NavAgent::set_destination(const Vec3& destination) {
  if (!crowd_ || !id_) {
    warn_once([] {
      return std::string("it stands on no navigation mesh (does the scene have a NavSurface?)");
    });
    return false;
  }
  if (!crowd_->on_mesh(*id_)) {
    warn_once([] {
      return std::string("it stands too far from the navigation mesh to be placed on it");
    });
    return false;
  }
  if (crowd_->set_destination(*id_, destination)) {
    destination_ = destination;
    return true;
  }
  destination_.reset();
  warn_once([&] {
    char where[96];
    std::snprintf(where, sizeof where, "(%.2f, %.2f, %.2f)", destination.x, destination.y,
                  destination.z);
    return std::string("no walkable surface lies within 4 units of its destination ") + where;
  });
  return false;
}

void NavAgent::set_stopped(bool stopped) {
  stopped_ = stopped;
  if (crowd_ && id_) crowd_->set_stopped(*id_, stopped);
}

void NavAgent::set_speed(float units_per_second) {
  speed = units_per_second;
  push_settings();
}

Vec3 NavAgent::velocity() const {
  return crowd_ && id_ ? crowd_->velocity(*id_) : Vec3{0.0f};
}

bool NavAgent::has_destination() const {
  return crowd_ && id_ && crowd_->has_destination(*id_);
}

void NavAgent::push_settings() {
  if (!crowd_ || !id_) return;
  const NavAgentParams p = params();
  if (same(p, applied_)) return;
  crowd_->set_params(*id_, p);
  applied_ = p;
}

void NavAgent::follow(float seconds) {
  if (!crowd_ || !id_) return;
  const Vec3 position = crowd_->position(*id_);
  const Vec3 v = crowd_->velocity(*id_);
  const Vec3 flat{v.x, 0.0f, v.z};
  Quat rotation = object().rotation();
  // Height is left out of the facing, so slopes do not tilt the agent. At 120 degrees per second,
  // a 0.05 s frame turns it by at most 6 degrees.
  if (glm::length(flat) > kTurnBelowSpeed && angular_speed > 0.0f) {
    rotation = rotate_towards(rotation, look_rotation(flat), angular_speed * seconds);
  }
  object().set_pose(position, rotation);
}

void NavAgent::warn(const std::string& what) {
  engine().log().warning("NavAgent on '" + object().name() + "': " + what +
                         "; it stays where it is");
}

}  // namespace rl
