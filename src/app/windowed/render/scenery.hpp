#pragma once
// What surrounds the play: the sky and light of a scene's look, the ground out to the horizon,
// low hills far off, a low fence along the field and the rows of props standing beside it (trees,
// pines, lamps, flags or spectator stands). Drawn from the scene's SceneLook; no GL involved.

#include "app/windowed/render/draw_list.hpp"
#include "platform/math.hpp"

namespace rl {

class SceneLook;

// The field's top face: x from -half_width to +half_width about centre_x, z from z_min to z_max.
struct FieldExtent {
  float centre_x = 0.0f, half_width = 15.0f, z_min = -20.0f, z_max = 260.0f;
  bool known = false;
};

// The sky, sun, ambient light and haze of `look` (the defaults of a SceneLook when null).
void apply_look(const SceneLook* look, DrawList& out);

// The surroundings of `field`: ground, hills, fence and props. `now` (seconds) sways the flags.
void draw_scenery(const SceneLook& look, const FieldExtent& field, double now, DrawList& out);

// The field's surface: mown bands and painted lines, as Instance::params.
glm::vec4 field_surface(const SceneLook& look, const FieldExtent& field);

}  // namespace rl
