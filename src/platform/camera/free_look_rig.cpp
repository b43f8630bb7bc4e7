/*
 * Describes to the type registry how a free-look rig is read from scene data. Plain members are
 * registered directly, while the axis fields and the orbits go through reader functions that store
 * into the rig.
 */
#include "platform/camera/free_look_rig.hpp"

#include "platform/type_registry.hpp"

namespace rl {

namespace {

// The array order must match kTop, kMiddle and kBottom, as entries are stored by index. Each pair
// is height, then radius; a negative height is accepted and puts the orbit below the target.
void read_orbits(FreeLookRig& rig, const nlohmann::json& j, FieldReader& r) {
  if (!j.is_array() || j.size() != 3)
    r.fail("expected three orbits [[height, radius], ...] (top, middle, bottom)");
  for (std::size_t i = 0; i < 3; ++i) {
    FieldReader::Scope s(r, i);
    Vec2 hr;
    FieldTraits<Vec2>::read(j[i], r, hr);
    if (hr.y < 0.0f) r.fail("an orbit's radius is 0 or more");
    rig.orbits[i] = Orbit{hr.x, hr.y};
  }
}

}  // namespace

void FreeLookRig::register_type(TypeRegistry& r) {
  // A pointer to member cannot reach inside an OrbitAxis, hence the small readers; the unary +
  // turns each lambda into a plain function pointer.
  r.add<FreeLookRig>("FreeLookRig")
      .field(
          "horizontal_value",
          +[](FreeLookRig& c, const nlohmann::json& j, FieldReader& fr) {
            FieldTraits<float>::read(j, fr, c.horizontal_axis.value);
          })
      .field(
          "horizontal_input",
          +[](FreeLookRig& c, const nlohmann::json& j, FieldReader& fr) {
            FieldTraits<std::string>::read(j, fr, c.horizontal_axis.input_name);
          })
      .field(
          "vertical_value",
          +[](FreeLookRig& c, const nlohmann::json& j, FieldReader& fr) {
            FieldTraits<float>::read(j, fr, c.vertical_axis.value);
          })
      .field(
          "vertical_input",
          +[](FreeLookRig& c, const nlohmann::json& j, FieldReader& fr) {
            FieldTraits<std::string>::read(j, fr, c.vertical_axis.input_name);
          })
      .field("follow", &FreeLookRig::follow)
      .field("look_at", &FreeLookRig::look_at)
      .field("orbits", &read_orbits);
}

}  // namespace rl
