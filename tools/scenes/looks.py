"""How each scene looks: its time of day (sky, sun, light, haze), its grass and what stands along
the field. generate.py appends what objects_for_level(), objects_for_win() and objects_for_scene()
return to a scene's objects, last, so the rules' objects keep their order. A look is a SceneLook
component (src/platform/render/scene_look.hpp): the windowed front end draws from it, and it does
nothing else.
"""

LOOK_ID = "look"

# A level layout's look is its level file's "look" (catalogue.py). Colours are RGB 0..1; sun is
# the way its light travels; music is what the level sounds like (heard in place of its level
# sound's clip).

# The menu looks down a field on a fine day (the first level's, a little cloudier: MENU_CLOUDS),
# without the level's music.
MENU_CLOUDS = 0.45

# A win scene stands in its level's own look (the level's first layout), on a small lawn: wide
# mown bands, no cross lines, its props close together round it.
WIN_LAWN = {"field_bands": 2.0, "field_cross_lines": 0.0, "prop_spacing": 5.0}


def _look(fields, floor):
    fields = dict(fields)
    if floor is not None:
        fields["field"] = {"ref": floor}
    return {"id": LOOK_ID, "name": "Look", "components": [{"type": "SceneLook", "fields": fields}]}


def objects_for_level(row, layout):
    """The look of a layout (its level file's "look"), its field the floor object
    layout["ids"]["floor"]."""
    return [_look(row["look"], layout["ids"]["floor"])]


def objects_for_win(row, layout):
    """The look of the win scene after layout `row` (its level's first): that look, on a lawn."""
    return [_look(dict(row["look"], **WIN_LAWN), layout["ids"]["floor"])]


def objects_for_scene(kind, layout, first_level):
    """The look of the menu (kind "menu"): the look of `first_level`, the catalogue's first row."""
    if kind != "menu":
        raise ValueError(f"no look for a scene of kind {kind!r}")
    look = {k: v for k, v in dict(first_level["look"], clouds=MENU_CLOUDS).items() if k != "music"}
    return [_look(look, layout["ids"].get("floor"))]
