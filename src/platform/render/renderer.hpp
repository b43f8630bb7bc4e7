#pragma once
// What an object looks like: a simple shape drawn with a shared material. The windowed front end
// draws every enabled renderer on an active object; headless, renderers are data that game code
// reads (the material of the ground under the character, of a struck object) and switches on.
// A renderer may have no material: it draws in a plain grey and counts as "no material".

#include "platform/assets.hpp"
#include "platform/component.hpp"
#include "platform/math.hpp"
#include "platform/render/material.hpp"

namespace rl {

class TypeRegistry;

enum class RenderShape { box, sphere, capsule, plane };

class Renderer : public Component {
 public:
  static constexpr const char* kKindName = "Renderer";
  static void register_type(TypeRegistry& registry);

  Asset<Material> material;              // shared with every renderer naming the same file
  RenderShape shape = RenderShape::box;  // drawn centred on the object, in its local axes
  Vec3 size{1.0f, 1.0f, 1.0f};           // units before the object's scale: box edges; sphere,
                                         // capsule: x = diameter, y = height; plane: x by z

  // The shared material, or null when the renderer has none.
  const Material* shared_material() const { return material.get(); }
};

const char* to_string(RenderShape shape);

}  // namespace rl
