#pragma once
// A solid box the scene's navigation mesh leaves out, with the agents' radius kept clear around
// it: agents walk round it. Read once by the navigation service when the scene loads (later
// changes are not seen); scene files put one on each static obstacle standing on a NavSurface.

#include "platform/component.hpp"

namespace rl {

class TypeRegistry;

class NavObstacle : public Component {
 public:
  static constexpr const char* kKindName = "NavObstacle";
  static void register_type(TypeRegistry& registry);

  Vec3 size{1.0f};    // full size of the box along the object's local axes, units, before scale
  Vec3 center{0.0f};  // box centre in the object's local space (scaled with it)

  void enable() override;
  void disable() override;
};

}  // namespace rl
