#pragma once
// Marks walkable floor for the scene's navigation mesh: the top face of a box on its object,
// turned, moved and scaled with it. Read once by the navigation service when the scene loads
// (later changes are not seen); scene files put one on each floor slab, ramp or platform.

#include "platform/component.hpp"

namespace rl {

class TypeRegistry;

class NavSurface : public Component {
 public:
  static constexpr const char* kKindName = "NavSurface";
  static void register_type(TypeRegistry& registry);

  Vec3 size{1.0f};    // full size of the box along the object's local axes, units, before scale
  Vec3 center{0.0f};  // box centre in the object's local space (scaled with it)

  void enable() override;
  void disable() override;
};

}  // namespace rl
