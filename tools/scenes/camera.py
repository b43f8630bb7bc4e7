"""The camera of each scene: the objects the windowed front end looks through.

generate.py calls objects_for_level() once per level scene and objects_for_scene() once per
other scene (menu and win scenes), and appends what they return to the scene's objects.

A level's rig: an object holding CameraSettings (the camera's scene references) with the free-look
orbit rig under it, named as the settings' reset expects ("KeyboardAndMouseFreeLookRig"). The rig
circles the player and aims at the player's "HeadTarget" child; the virtual camera on the rig
aims there too, and its CameraShake jitters that point. The player's objects reference the rig
by RIG_ID (PlayerInput.keyboardAndMouseCamera1, PlayerController.camerafreelook).
"""

HEAD_TARGET = "HeadTarget"  # the player's child the camera aims at
SETTINGS_ID = "camera_rig"
RIG_ID = "camera_free_look"
RIG_NAME = "KeyboardAndMouseFreeLookRig"
VIEW_ID = "camera_view"

# Orbits as [height, radius] in units, top, middle, bottom.
ORBITS = [[4.5, 1.75], [2.5, 3.0], [0.4, 1.3]]
# The player runs along +z: at heading 0 the camera looks down the field from behind.
START_HEADING = 0.0
# Where on the orbits the camera starts: 0 bottom, 0.5 middle, 1 top.
START_HEIGHT = 0.5
FIELD_OF_VIEW = 60.0

def ref(path):
    return {"ref": path}


def _check_ids(ids, ours):
    clash = sorted(set(ids.values()) & set(ours))
    if clash:
        raise ValueError("camera object ids clash with the scene's: " + ", ".join(clash))


def objects_for_level(code, layout):
    """Scene objects of the camera rig for level variant `code` ("G1", "G11", ..., "G4"), following
    the player object layout["ids"]["player"]."""
    ids = layout["ids"]
    _check_ids(ids, (SETTINGS_ID, RIG_ID))
    player = ids["player"]
    follow = ref(player)
    head = ref(f"{player}/{HEAD_TARGET}")
    rig = {
        "id": RIG_ID,
        "name": RIG_NAME,
        "components": [
            {
                "type": "FreeLookRig",
                "fields": {
                    "follow": follow,
                    "look_at": head,
                    "orbits": ORBITS,
                    "horizontal_value": START_HEADING,
                    "horizontal_input": "",
                    "vertical_value": START_HEIGHT,
                    "vertical_input": "",
                },
            },
            {"type": "VirtualCamera", "fields": {"look_at": head, "field_of_view": FIELD_OF_VIEW}},
            {"type": "CameraShake"},
        ],
    }
    settings = {
        "id": SETTINGS_ID,
        "name": "CameraRig",
        "components": [
            {
                "type": "CameraSettings",
                "fields": {
                    "follow": follow,
                    "lookAt": head,
                    "keyboardAndMouseCamera": ref(RIG_ID),
                    "keyboardAndMouseCamera1": ref(RIG_ID),
                },
            }
        ],
        "children": [rig],
    }
    return [settings]


def player_overrides(layout):
    """Overrides for the player's entry (a copy of templates/player.json) that point its input and
    motor at this level's rig: add them to the entry's "overrides"."""
    del layout  # the rig's id is the same in every level
    return [
        {"type": "PlayerInput", "fields": {"keyboardAndMouseCamera1": ref(RIG_ID)}},
        {"type": "PlayerController", "fields": {"camerafreelook": ref(RIG_ID)}},
    ]


def objects_for_scene(scene, layout):
    """A fixed camera for the menu or a win scene (`scene` is its name): the menu's looks down an
    empty field; a win scene's stands in front of the winner, who faces -z, and looks at it."""
    ids = layout["ids"]
    _check_ids(ids, (VIEW_ID,))
    if layout["kind"] == "win" and "winner" in ids:
        # The camera aims above the winner's head, so the figure stands below the title.
        aim = {"id": VIEW_ID + "_aim", "name": "CameraAim", "position": [0.0, 1.5, 0.0]}
        view = {
            "id": VIEW_ID,
            "name": "Camera",
            "position": [0.0, 1.2, -6.5],
            "components": [
                {
                    "type": "VirtualCamera",
                    "fields": {"look_at": ref(aim["id"]), "field_of_view": FIELD_OF_VIEW},
                }
            ],
        }
        return [view, aim]
    else:
        view = {
            "id": VIEW_ID,
            "name": "Camera",
            "position": [0.0, 2.0, -6.0],
            "rotation": [10.0, 0.0, 0.0],
            "components": [{"type": "VirtualCamera", "fields": {"field_of_view": FIELD_OF_VIEW}}],
        }
    return [view]
