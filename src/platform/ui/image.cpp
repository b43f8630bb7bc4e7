/*
 * Registers the Image kind with only the fields elements share.
 */
#include "platform/ui/image.hpp"

namespace rl {

void Image::register_type(TypeRegistry& r) {
  auto b = r.add<Image>("Image");
  add_element_fields(b);
}

}  // namespace rl
