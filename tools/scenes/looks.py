"""How each scene looks: its time of day (sky, sun, light, haze), its grass and what stands along
the field. generate.py appends what objects_for_level() and objects_for_scene() return to a
scene's objects, last, so the rules' objects keep their order. A look is a SceneLook component
(src/platform/render/scene_look.hpp): the windowed front end draws from it, and it does nothing
else.
"""

LOOK_ID = "look"

# A level layout's look is its level file's "look" (catalogue.py). Colours are RGB 0..1; sun is
# the way its light travels.

# The menu looks down a field on a fine day (the first level's, a little cloudier: MENU_CLOUDS);
# the win scenes stand in the warm evening light.
MENU_CLOUDS = 0.45
SCENE_LOOKS = {
    "win": {"sky_top": [0.25, 0.35, 0.7], "sky_horizon": [1.0, 0.78, 0.55],
            "sun_direction": [-0.5, -0.5, 0.7], "sun_colour": [1.0, 0.84, 0.62],
            "ambient_top": [0.5, 0.48, 0.56], "ambient_bottom": [0.3, 0.25, 0.2], "clouds": 0.3,
            "field_colour": [0.4, 0.62, 0.28], "ground_colour": [0.36, 0.5, 0.26],
            "field_bands": 2.0, "field_cross_lines": 0.0,
            "props": "flags", "prop_colour": [0.95, 0.75, 0.15], "prop_spacing": 5.0},
}


def _look(fields, floor):
    fields = dict(fields)
    if floor is not None:
        fields["field"] = {"ref": floor}
    return {"id": LOOK_ID, "name": "Look", "components": [{"type": "SceneLook", "fields": fields}]}


def objects_for_level(row, layout):
    """The look of a layout (its level file's "look"), its field the floor object
    layout["ids"]["floor"]."""
    return [_look(row["look"], layout["ids"]["floor"])]


def objects_for_scene(kind, layout, first_level=None):
    """The look of the menu (kind "menu": the look of `first_level`, the catalogue's first row)
    or a win scene (kind "win")."""
    look = dict(first_level["look"], clouds=MENU_CLOUDS) if kind == "menu" else SCENE_LOOKS[kind]
    return [_look(look, layout["ids"].get("floor"))]
