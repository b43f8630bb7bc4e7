#pragma once
// The free-look orbit camera rig: a camera that circles a follow target on three stacked orbits
// (top, middle, bottom). Game code turns it by writing the axis values (the player's input
// each frame); an axis with an input name would read that input itself, one with an empty name
// moves only as written. Placing the camera from these values happens in the late frame.

#include <array>
#include <string>

#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"

namespace rl {

class TypeRegistry;

// One orbit axis of the rig.
struct OrbitAxis {
  float value = 0.0f;      // horizontal: degrees of heading about the target (0 looks along +z);
                           // vertical: 0 on the bottom orbit, 0.5 on the middle, 1 on the top
  std::string input_name;  // input axis the rig reads by itself; empty: none
};

// A ring around the follow target: `height` above it, `radius` out from it (units).
struct Orbit {
  float height = 0.0f;
  float radius = 0.0f;
};

class FreeLookRig : public Component {
 public:
  static constexpr const char* kKindName = "FreeLookRig";
  static void register_type(TypeRegistry& registry);

  static constexpr int kTop = 0;
  static constexpr int kMiddle = 1;
  static constexpr int kBottom = 2;

  OrbitAxis horizontal_axis;          // heading, degrees
  OrbitAxis vertical_axis{0.5f, {}};  // 0..1 between the bottom and top orbits
  Ref<GameObject> follow;             // the object the rig circles
  Ref<GameObject> look_at;            // the object the camera aims at
  std::array<Orbit, 3> orbits{Orbit{4.5f, 1.75f}, Orbit{2.5f, 3.0f}, Orbit{0.4f, 1.3f}};
};

}  // namespace rl
