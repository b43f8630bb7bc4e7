/*
 * Registers the renderer's scene fields and converts shape names to and from RenderShape.
 * read_shape() and to_string() each spell out the names, so a new shape must be added to both.
 */
#include "platform/render/renderer.hpp"

#include "platform/type_registry.hpp"

namespace rl {

namespace {

void read_shape(Renderer& c, const nlohmann::json& j, FieldReader& r) {
  // A value that is not a string becomes empty text, matches no name and gets the same error as a
  // misspelt one.
  const std::string s = j.is_string() ? j.get<std::string>() : std::string();
  if (s == "box")
    c.shape = RenderShape::box;
  else if (s == "sphere")
    c.shape = RenderShape::sphere;
  else if (s == "capsule")
    c.shape = RenderShape::capsule;
  else if (s == "plane")
    c.shape = RenderShape::plane;
  else
    r.fail("expected \"box\", \"sphere\", \"capsule\" or \"plane\"");
}

}  // namespace

const char* to_string(RenderShape shape) {
  switch (shape) {
    case RenderShape::box:
      return "box";
    case RenderShape::sphere:
      return "sphere";
    case RenderShape::capsule:
      return "capsule";
    case RenderShape::plane:
      return "plane";
  }
  // Reached only by a value outside the enum, such as one made by a cast.
  return "box";
}

void Renderer::register_type(TypeRegistry& r) {
  r.add<Renderer>("Renderer")
      .field("material", &Renderer::material)
      .field("shape", &read_shape)
      .field("size", &Renderer::size);
}

}  // namespace rl
