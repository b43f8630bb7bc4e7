#pragma once
// The agents walking one scene's navigation mesh, moved together on a Detour crowd so that they
// steer around obstacles and each other. The scene's navigation service owns one, updates it
// once per frame and hands each agent's position and velocity to its object. The mesh must
// outlive the crowd. Nothing here allocates after construction.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/math.hpp"
#include "platform/navigation/nav_mesh.hpp"

class dtCrowd;

namespace rl {

// One agent of a crowd. Stale ids (of a removed agent) are refused by every call.
struct NavAgentId {
  int index = -1;
  std::uint32_t generation = 0;
  friend bool operator==(const NavAgentId&, const NavAgentId&) = default;
};

// How an agent moves. Distances in world units, times in seconds.
struct NavAgentParams {
  float radius = 0.5f;  // kept from other agents
  float height = 2.0f;
  float speed = 3.5f;              // top speed, units per second; 0 holds the agent still
  float acceleration = 8.0f;       // units per second squared, also used to brake
  float stopping_distance = 0.0f;  // the agent stops (brakes) once this close to its destination
};

// How hard agents work to avoid each other. The levels sample candidate velocities per agent per
// frame (low 11, medium 22, high 66) to steer round neighbours ahead of time. `none` keeps agents
// apart by separation and contact alone, and turns low avoidance on for two seconds for an agent
// that has been getting nowhere for a quarter of a second (say, running into a fallen one).
enum class NavAvoidance { none, low, medium, high };

struct NavCrowdSettings {
  int max_agents = 128;
  // Units. Sizes the neighbour grid (cells of three times this) and the box an added agent is
  // placed within; larger agents still work but find their neighbours less reliably.
  float max_agent_radius = 1.0f;
  // None by default: in a pack of 1,000 runners all heading one way, velocity sampling for all
  // cost a third more and made the pack crawl (docs/performance.md, "Navigation").
  NavAvoidance avoidance = NavAvoidance::none;
  // A destination is moved to the nearest point of the mesh inside this box around it.
  Vec3 destination_search_half_extents{4.0f, 4.0f, 4.0f};
};

class NavCrowd {
 public:
  // Throws NavBuildError when Detour cannot set the crowd up (out of memory, bad settings).
  NavCrowd(const NavMesh& mesh, const NavCrowdSettings& settings = {});
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  // Adds an agent standing at the mesh point nearest `position` (or left at `position`, never
  // moving, when the mesh is not near: see on_mesh()). Empty when the crowd is full.
  std::optional<NavAgentId> add_agent(const Vec3& position, const NavAgentParams& params);
  void remove_agent(NavAgentId id);
  bool contains(NavAgentId id) const;
  int agent_count() const { return agent_count_; }
  int capacity() const { return static_cast<int>(slots_.size()); }

  // Sends the agent toward the mesh point nearest `destination` within the search box. When
  // there is none, returns false and the agent gives up its destination and brakes where it is.
  // Asking again for the destination it already has costs nothing and plans no new path.
  bool set_destination(NavAgentId id, const Vec3& destination);
  // A stopped agent brakes to a halt and keeps its destination; resuming goes on toward it.
  void set_stopped(NavAgentId id, bool stopped);
  bool is_stopped(NavAgentId id) const;
  // Top speed in units per second. At 0 the agent stands where it is from this frame on: it
  // keeps no velocity and neither its path nor other agents move it.
  void set_speed(NavAgentId id, float units_per_second);
  float speed(NavAgentId id) const;
  // Changes radius, height, acceleration, speed and stopping distance at once.
  void set_params(NavAgentId id, const NavAgentParams& params);

  // Advances every agent by `seconds` (ignored unless positive and finite).
  void update(float seconds);

  Vec3 position(NavAgentId id) const;
  Vec3 velocity(NavAgentId id) const;
  // True when the agent stands on the mesh and so can move at all.
  bool on_mesh(NavAgentId id) const;
  // True while the agent heads for a destination it has not yet reached.
  bool has_destination(NavAgentId id) const;

 private:
  struct Slot {
    std::uint32_t generation = 0;
    bool used = false;
    NavAgentParams params;
    bool stopped = false;
    // The destination last asked for, as given (before projection), and what came of it.
    bool asked = false;
    bool found = false;
    bool arrived = false;
    Vec3 asked_for{0.0f};
    Vec3 pinned_at{0.0f};       // where a speed-0 agent is held
    Vec3 last_position{0.0f};   // after the previous update
    float blocked_for = 0.0f;   // seconds it has been getting nowhere on its way
    float avoiding_for = 0.0f;  // seconds of steering round others still to go
  };
  const Slot* slot(NavAgentId id) const;
  Slot* slot(NavAgentId id);
  void apply_params(int index);

  NavCrowdSettings settings_;
  std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd_;
  std::vector<Slot> slots_;
  int agent_count_ = 0;
};

}  // namespace rl
