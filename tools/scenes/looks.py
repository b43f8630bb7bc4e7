"""How each scene looks: its time of day (sky, sun, light, haze), its grass and what stands along
the field. generate.py appends what objects_for_level() and objects_for_scene() return to a
scene's objects, last, so the rules' objects keep their order. A look is a SceneLook component
(src/platform/render/scene_look.hpp): the windowed front end draws from it, and it does nothing
else.
"""

LOOK_ID = "look"

# One row per level variant. Colours are RGB 0..1; sun is the way its light travels; music is
# what the level sounds like (heard in place of its level sound's clip).
LEVEL_LOOKS = {
    # Level 1: a summer noon, round trees along the field.
    "G1": {"music": "audio/level.json",
           "sky_top": [0.22, 0.45, 0.85], "sky_horizon": [0.68, 0.81, 0.93],
           "sun_direction": [-0.3, -0.85, 0.45], "sun_colour": [1.0, 0.97, 0.9],
           "ambient_top": [0.45, 0.5, 0.58], "ambient_bottom": [0.25, 0.24, 0.2], "clouds": 0.35,
           "field_colour": [0.36, 0.62, 0.26], "ground_colour": [0.33, 0.5, 0.24],
           "props": "trees", "prop_colour": [0.22, 0.48, 0.2], "prop_spacing": 12.0},
    # Its retry: early morning, a low warm sun from the side, pines.
    "G11": {"music": "audio/level.json",
           "sky_top": [0.34, 0.54, 0.86], "sky_horizon": [0.95, 0.84, 0.7],
            "sun_direction": [0.8, -0.35, 0.45], "sun_colour": [1.0, 0.86, 0.66],
            "ambient_top": [0.44, 0.46, 0.56], "ambient_bottom": [0.26, 0.22, 0.2], "clouds": 0.25,
            "field_colour": [0.4, 0.6, 0.3], "ground_colour": [0.35, 0.48, 0.27],
            "props": "pines", "prop_colour": [0.17, 0.38, 0.22], "prop_spacing": 9.0},
    # Level 2: a bright afternoon, a fair with flags.
    "G2": {"music": "audio/music_fair.json",
           "sky_top": [0.16, 0.38, 0.82], "sky_horizon": [0.74, 0.85, 0.95],
           "sun_direction": [-0.65, -0.65, -0.2], "sun_colour": [1.0, 0.95, 0.84],
           "ambient_top": [0.46, 0.5, 0.6], "ambient_bottom": [0.27, 0.25, 0.2], "clouds": 0.2,
           "field_colour": [0.44, 0.63, 0.25], "ground_colour": [0.52, 0.55, 0.3],
           "props": "flags", "prop_colour": [0.88, 0.16, 0.22], "prop_spacing": 8.0},
    # Its retry: an overcast day in a stadium, spectators on the stands.
    "G22": {"music": "audio/music_fair.json",
           "sky_top": [0.5, 0.55, 0.61], "sky_horizon": [0.76, 0.78, 0.79],
            "sun_direction": [-0.2, -0.95, 0.25], "sun_colour": [0.5, 0.5, 0.5], "sun_disc": False,
            "ambient_top": [0.64, 0.66, 0.68], "ambient_bottom": [0.36, 0.36, 0.35],
            "clouds": 0.85, "fog_near": 80.0, "fog_far": 420.0,
            "field_colour": [0.3, 0.54, 0.26], "ground_colour": [0.42, 0.42, 0.4],
            "props": "stands", "prop_colour": [0.36, 0.46, 0.62], "prop_spacing": 8.0},
    # Level 3: sunset, the lamps coming on.
    "G3": {"music": "audio/music_dusk.json",
           "sky_top": [0.2, 0.22, 0.46], "sky_horizon": [1.0, 0.6, 0.38],
           "sun_direction": [-0.92, -0.22, 0.3], "sun_colour": [1.0, 0.64, 0.4],
           "ambient_top": [0.42, 0.36, 0.5], "ambient_bottom": [0.3, 0.2, 0.18], "clouds": 0.45,
           "fog_near": 120.0, "fog_far": 500.0,
           "field_colour": [0.38, 0.54, 0.26], "ground_colour": [0.3, 0.38, 0.2],
           "props": "lamps", "prop_colour": [0.2, 0.36, 0.2], "prop_spacing": 14.0},
    # Level 4: night under the stars and the moon, lit by the lamps.
    "G4": {"music": "audio/music_night.json",
           "sky_top": [0.02, 0.03, 0.08], "sky_horizon": [0.1, 0.13, 0.24],
           "sun_direction": [0.4, -0.7, 0.55], "sun_colour": [0.45, 0.52, 0.7],
           "ambient_top": [0.2, 0.23, 0.34], "ambient_bottom": [0.08, 0.08, 0.1], "clouds": 0.15,
           "fog_near": 60.0, "fog_far": 350.0,
           "field_colour": [0.3, 0.52, 0.28], "ground_colour": [0.12, 0.2, 0.13],
           "props": "lamps", "prop_colour": [0.15, 0.3, 0.18], "prop_spacing": 10.0},
}

# The menu looks down a field on a fine day.
SCENE_LOOKS = {
    "menu": {k: v for k, v in dict(LEVEL_LOOKS["G1"], clouds=0.45).items() if k != "music"},
}

# A win scene stands in its level's own look (the level's first layout), on a small lawn: wide
# mown bands, no cross lines, its props close together round it.
WIN_LAWN = {"field_bands": 2.0, "field_cross_lines": 0.0, "prop_spacing": 5.0}


def _look(fields, floor):
    fields = dict(fields)
    if floor is not None:
        fields["field"] = {"ref": floor}
    return {"id": LOOK_ID, "name": "Look", "components": [{"type": "SceneLook", "fields": fields}]}


def objects_for_level(code, layout):
    """The look of level variant `code`, its field the floor object layout["ids"]["floor"]."""
    if code not in LEVEL_LOOKS:
        raise ValueError(f"no look for level {code!r}; known: {', '.join(LEVEL_LOOKS)}")
    return [_look(LEVEL_LOOKS[code], layout["ids"]["floor"])]


def objects_for_scene(kind, layout):
    """The look of the menu (kind "menu")."""
    return [_look(SCENE_LOOKS[kind], layout["ids"].get("floor"))]


def objects_for_win(code, layout):
    """The look of the win scene after level variant `code`: that level's, on a lawn."""
    if code not in LEVEL_LOOKS:
        raise ValueError(f"no look for level {code!r}; known: {', '.join(LEVEL_LOOKS)}")
    return [_look(dict(LEVEL_LOOKS[code], **WIN_LAWN), layout["ids"]["floor"])]
