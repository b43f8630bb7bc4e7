#pragma once
// A walker on the scene's navigation mesh. Game code gives it a destination, stops and resumes
// it and sets its speed; the navigation service moves it on the scene's crowd once per frame
// (after updates, delayed calls and routines) and puts its object where the crowd has it, turned
// toward its velocity. Its object's position is the agent's feet; nothing else should move it.

#include <optional>
#include <string>

#include "platform/component.hpp"
#include "platform/navigation/nav_crowd.hpp"

namespace rl {

class NavigationSystem;
class TypeRegistry;

class NavAgent : public Component {
 public:
  static constexpr const char* kKindName = "NavAgent";
  static void register_type(TypeRegistry& registry);

  // --- settings (scene fields; changes are taken up at the next frame) ---
  float radius = 0.5f;             // units kept from other agents and from walls
  float height = 2.0f;             // units
  float speed = 3.5f;              // top speed, units per second; 0 holds the agent where it is
  float acceleration = 8.0f;       // units per second squared, also its braking
  float angular_speed = 120.0f;    // degrees per second it turns toward where it goes
  float stopping_distance = 0.0f;  // units short of the destination at which it stops

  // Heads for the point of the mesh nearest `destination` (within 4 units each way). False when
  // there is none, or the scene has no mesh: the agent then stays where it is, and the first
  // failure of each agent is a warning in the log.
  bool set_destination(const Vec3& destination);
  // A stopped agent brakes to a halt and keeps its destination for when it is resumed.
  void set_stopped(bool stopped);
  bool is_stopped() const { return stopped_; }
  // Sets `speed` and passes it on at once (0: the agent stops dead and cannot be pushed).
  void set_speed(float units_per_second);

  // Velocity as of the last crowd update, units per second (zero off the crowd).
  Vec3 velocity() const;
  // True while the agent heads for a destination it has not reached.
  bool has_destination() const;

  void enable() override;
  void disable() override;

 private:
  friend class NavigationSystem;
  NavAgentParams params() const;
  // Called by the service: joins `crowd` at the object's position / leaves it.
  void join(NavCrowd& crowd);
  void leave();
  // Passes changed fields on, then (after the crowd's update) moves the object.
  void push_settings();
  void follow(float seconds);

  // The first failure of this agent is one warning; the message is only built for that one,
  // so an agent that keeps failing every frame allocates nothing.
  template <class Message>
  void warn_once(Message&& message) {
    if (warned_) return;
    warned_ = true;
    warn(message());
  }
  void warn(const std::string& what);

  NavCrowd* crowd_ = nullptr;
  std::optional<NavAgentId> id_;
  std::optional<Vec3> destination_;  // the last one found, asked again if the crowd is rebuilt
  NavAgentParams applied_;
  bool stopped_ = false;
  bool warned_ = false;
};

}  // namespace rl
