"""The contestants of each level scene: runners, finishers and the tagged objects they run to.

generate.py calls objects_for_level() once per level scene and appends what it returns to the
scene's objects. The contestant objects and target objects are this module's to build.
"""


def objects_for_level(code, layout):
    """Scene objects for the contestants of level variant `code` ("G1", "G11", ..., "G4").

    `layout` is the level's layout dictionary from generate.py (see generate.level_layout):
    the field's size and where the start, the red line and the robot stand, the ids of the
    objects that contestant fields may reference ({"ref": layout["ids"]["clock"]} for a Timer)
    and the blood template's path (layout["blood"]).

    Returns a list of scene-file object dictionaries. Ids must not clash with layout["ids"].
    """
    return []
