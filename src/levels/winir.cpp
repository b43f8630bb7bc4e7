/*
 * Switches one animator bool on at start, and takes the Instance slot only while that is empty.
 */
#include "levels/winir.hpp"

#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void Winir::register_type(TypeRegistry& r) {
  r.add<Winir>("Winir").method<&Winir::winir>("winir");
}

void Winir::start() {
  if (!Instance) Instance = this;
  anim = object().get_component<Animator>();
  winir();
}

void Winir::winir() {
  anim->set_bool(kHashWinir, true);
}

}  // namespace rl
