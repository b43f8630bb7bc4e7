/*
 * Registers the look of a scene as named fields and converts the kind of props to and from text.
 * One table pairs each SceneProps value with its name; read_props() searches it by name and
 * to_string() by value, so the two directions agree. The other fields bind straight to members.
 */
#include "platform/render/scene_look.hpp"

#include <array>
#include <utility>

#include "platform/type_registry.hpp"

namespace rl {

namespace {

// The size is written out, so a new kind needs it raised along with its row. The error text in
// read_props() repeats the names and must follow too.
constexpr std::array<std::pair<SceneProps, const char*>, 6> kProps{
    {{SceneProps::none, "none"},
     {SceneProps::trees, "trees"},
     {SceneProps::pines, "pines"},
     {SceneProps::lamps, "lamps"},
     {SceneProps::flags, "flags"},
     {SceneProps::stands, "stands"}}};

void read_props(SceneLook& c, const nlohmann::json& j, FieldReader& r) {
  // Anything but a string becomes empty text, matches no row and fails below, leaving props as it
  // was.
  const std::string s = j.is_string() ? j.get<std::string>() : std::string();
  for (const auto& [value, name] : kProps)
    if (s == name) {
      c.props = value;
      return;
    }
  r.fail(R"(expected "none", "trees", "pines", "lamps", "flags" or "stands")");
}

}  // namespace

const char* to_string(SceneProps props) {
  for (const auto& [value, name] : kProps)
    if (value == props) return name;
  // Only a value without a row in the table gets here.
  return "none";
}

void SceneLook::register_type(TypeRegistry& r) {
  r.add<SceneLook>("SceneLook")
      .field("sky_top", &SceneLook::sky_top)
      .field("sky_horizon", &SceneLook::sky_horizon)
      .field("sun_direction", &SceneLook::sun_direction)
      .field("sun_colour", &SceneLook::sun_colour)
      .field("sun_disc", &SceneLook::sun_disc)
      .field("ambient_top", &SceneLook::ambient_top)
      .field("ambient_bottom", &SceneLook::ambient_bottom)
      .field("clouds", &SceneLook::clouds)
      .field("fog_near", &SceneLook::fog_near)
      .field("fog_far", &SceneLook::fog_far)
      .field("field", &SceneLook::field)
      .field("field_colour", &SceneLook::field_colour)
      .field("field_bands", &SceneLook::field_bands)
      .field("field_cross_lines", &SceneLook::field_cross_lines)
      .field("ground_colour", &SceneLook::ground_colour)
      .field("props", &read_props)
      .field("prop_colour", &SceneLook::prop_colour)
      .field("prop_spacing", &SceneLook::prop_spacing)
      .field("music", &SceneLook::music);
}

}  // namespace rl
