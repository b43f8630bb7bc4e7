#!/usr/bin/env python3
"""Writes the game's scene files: the menu, a scene for every level layout, a win scene for every
level and the scene list (assets/scenes/*.json), from the level files (assets/levels/*.json, read
by catalogue.py). The files are committed; run this after changing a level file or this tool:

    python3 tools/scenes/generate.py                 # writes the files
    python3 tools/scenes/generate.py --check         # exits 1 if a committed file differs
                                                     # (ctest scene_generator runs it)
    python3 tools/scenes/generate.py --assets DIR    # the scenes of another assets folder

The level rules' objects are built here from each layout's row; contestants.py adds its
contestants, camera.py each scene's camera rig (and the player's references to it,
player_overrides) and looks.py each scene's look (sky, light, grass, props), so those parts
change without touching this file.

Field size. The player runs at up to PLAYER_SPEED units per second (accelerating at
PLAYER_ACCELERATION, braking at PLAYER_DECELERATION). Each level's field is long enough that a
player who never stops is still short of the line when the first check window opens (and is
caught there), and short enough that a player who runs only while the robot rests (stopping half
a second before each watch window and going on when it ends) reaches the line several seconds
before the time-out window. check_field_sizes() works both out for every level and refuses a
layout that breaks either.
"""

import argparse
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import camera  # noqa: E402
import catalogue  # noqa: E402
import contestants  # noqa: E402
import looks  # noqa: E402

# The player character's running (its motor and animator): units per second, per second squared.
PLAYER_SPEED = 8.0
PLAYER_ACCELERATION = 20.0
PLAYER_DECELERATION = 25.0
# A runner who stops only while the robot looks must still reach the line this many seconds
# before the time-out window; a runner who never stops must be this many units short of the line
# when the first check window opens.
MIN_SPARE_SECONDS = 5.0
MIN_SHORTFALL = 8.0
# How early before a watch window the careful runner stops (seconds of countdown).
STOP_LEAD = 0.5

FIELD_WIDTH = 30.0
ROBOT_BEYOND_LINE = 8.0  # units from the red line to the robot
BLOOD = "templates/blood.json"
PLAYER = "templates/player.json"


# ------------------------------------------------------------------------------------------------
# Building blocks


def component(kind, **fields):
    c = {"type": kind}
    if fields:
        c["fields"] = fields
    return c


def ref(object_id):
    return {"ref": object_id}


def obj(object_id, name, components=(), children=(), **values):
    o = {"id": object_id}
    if name is not None:
        o["name"] = name
    o.update(values)
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def text(object_id, name, value, anchor="center", offset=(0, 0), size=(600, 60), font=32,
         colour=(1, 1, 1), **values):
    return obj(object_id, name, [component("Text", text=value, anchor=anchor,
                                           offset=list(offset), size=list(size), font_size=font,
                                           colour=list(colour))], **values)


def image(object_id, name, colour, alpha, anchor="center", offset=(0, 0), size=(1280, 720),
          children=(), **values):
    return obj(object_id, name, [component("Image", anchor=anchor, offset=list(offset),
                                           size=list(size), colour=list(colour), alpha=alpha)],
               children, **values)


def binding(object_id, kind, method):
    return {"object": ref(object_id), "component": kind, "method": method}


def button(object_id, name, label, bindings, offset=(0, 0), size=(360, 96), anchor="center"):
    return obj(object_id, name, [component("UiButton", label=label, on_click=bindings,
                                           anchor=anchor, offset=list(offset), size=list(size),
                                           font_size=40, colour=[0.95, 0.85, 0.2])])


def sound(clip, loop=False, volume=1.0):
    return component("AudioSource", clip=clip, loop=loop, volume=volume)


def renderer(shape, size, material):
    return component("Renderer", shape=shape, size=list(size), material=material)


def box_collider(size, trigger=False, center=(0.0, 0.0, 0.0)):
    return component("BoxCollider", size=list(size), is_trigger=trigger, center=list(center))


def click_sound():
    """The click sound every button of a scene also calls."""
    return obj("click_sound", "ClickSound",
               [sound("audio/click.json"), component("Button", sounButton="audio/click.json")])


def no_internet_panel(object_id, message, offset):
    return text(object_id, "PanelInternet", message, offset=offset, size=(900, 48), font=30,
                colour=(1.0, 0.55, 0.1), active=False)


# ------------------------------------------------------------------------------------------------
# Levels


def level_layout(row):
    """Where things stand on a level's field (a catalogue row: its scene, level number,
    countdown start, watch tops and field length). Shared with contestants.py and camera.py."""
    length = float(row["field_length"])
    careful_path = []
    _run(row, length, careful=True, path=careful_path)
    return {
        "code": row["code"],
        "scene": row["scene"],
        "level": row["level"],
        "countdown_start": row["countdown_start"],
        "watch_tops": list(row["watches"]),
        "field_length": length,
        "field_width": FIELD_WIDTH,
        # The player starts at the origin and runs along +z to the red line.
        "start_z": 0.0,
        "line_z": length,
        "robot_position": [0.0, 0.0, length + ROBOT_BEYOND_LINE],
        # (countdown, z) of every frame of a player who runs straight up the middle only while
        # the robot rests, as the autoplay player does: contestants.py lays the crowd out
        # around it.
        "careful_path": careful_path,
        "blood": BLOOD,
        "ids": {
            "player": "player", "clock": "clock", "robot": "robot", "watch": "watch",
            "panels": "panels", "level_sound": "level_sound", "click_sound": "click_sound",
            "floor": "floor", "finish_line": "finish_line", "ui": "ui",
            "panel123": "panel123", "panel_text": "panel_text", "panel_red": "panel_red",
            "panel_win": "panel_win", "panel_over": "panel_over", "retry": "retry",
            "over_internet": "over_internet",
            # A clock text that is never shown, for components whose countdown is not the
            # level's (the contestants of level G3 that count from 50).
            "hidden_clock": "hidden_clock",
        },
    }


def level_scene(row):
    # The class names of its level components: the player's controller, the robot, the watch
    # schedule, the panel holder (Game22 uses Manager2) and the game-over panel.
    player_class, robot_class, watch_class, panel_class, over_class = (
        row["player"], row["robot"], row["watch_schedule"], row["panels"], row["over"])
    layout = level_layout(row)
    length = layout["field_length"]
    margin = 20.0  # floor beyond the start and the line
    floor_length = length + 2 * margin + ROBOT_BEYOND_LINE

    # The player character keeps its template's name; the level's controller joins its
    # components, and its input and motor are pointed at the camera rig of camera.py.
    player = obj("player", None, [component(player_class, Timer=ref("clock"), blood=BLOOD,
                                            PanelOver=ref("panel_over"),
                                            Panel123=ref("panel123"), PanelText=ref("panel_text"))],
                 template=PLAYER, position=[0.0, 0.0, layout["start_z"]])
    overrides = camera.player_overrides(layout)
    if overrides:
        player["overrides"] = overrides
    objects = [
        player,
        obj("level_sound", "LevelSound", [sound("audio/level.json", loop=True, volume=0.5),
                                          component("Audi")]),
        # At rest the robot faces away from the field (+z); turned, it looks down the field.
        obj("robot", "Robot", [renderer("capsule", (1.6, 3.2, 1.6), "materials/robot.json"),
                               component("Animator", controller="animators/robot.json"),
                               component(robot_class)],
            position=layout["robot_position"]),
        obj("watch", "WatchSchedule", [sound("audio/cue.json"),
                                       component(watch_class, Timer=ref("clock"))]),
        obj("panels", "LevelPanels", [component(panel_class, PanelRed=ref("panel_red"),
                                                PanelWin=ref("panel_win"))]),
        obj("floor", "Floor", [box_collider((FIELD_WIDTH, 1.0, floor_length)),
                               component("NavSurface", size=[FIELD_WIDTH, 1.0, floor_length]),
                               renderer("box", (FIELD_WIDTH, 1.0, floor_length),
                                        "materials/grass.json")],
            position=[0.0, -0.5, length / 2 + ROBOT_BEYOND_LINE / 2]),
        obj("finish_line", "FinishLine", [box_collider((FIELD_WIDTH, 3.0, 1.0), trigger=True,
                                                       center=(0.0, 1.5, 0.0)),
                                          renderer("box", (FIELD_WIDTH, 0.02, 1.0),
                                                   "materials/red_line.json")],
            tag="LigneRed", position=[0.0, 0.0, layout["line_z"]]),
        click_sound(),
        obj("ui", "Canvas", children=[
            text("clock", "Clock", "00:%02d" % row["countdown_start"], anchor="top", offset=(0, -16),
                 size=(260, 72), font=56),
            text("hidden_clock", "HiddenClock", "", active=False),
            obj("panel123", "Panel123", children=[
                text("level_name", "LevelName", "Level %d" % row["level"], anchor="top_left",
                     offset=(24, -20), size=(300, 48), font=36)]),
            obj("panel_text", "PanelText", children=[
                # Up with the level name, clear of the character and the touch controls.
                text("hint", "Hint", "Run while the robot looks away. Freeze when it turns!",
                     anchor="top_left", offset=(24, -104), size=(600, 30), font=20)]),
            image("panel_red", "PanelRed", (0.85, 0.0, 0.0), 0.3, active=False),
            obj("panel_win", "PanelWin", active=False, children=[
                text("panel_win_text", "WinText", "You made it!", size=(600, 80), font=64)]),
            # The game-over panel stands in the upper middle, under the clock: the caught body
            # lies in view below it, above the banner.
            image("panel_over", "PanelOver", (0.05, 0.05, 0.08), 0.92, offset=(0, 80),
                  size=(720, 280), active=False, children=[
                      text("over_title", "Title", "Caught!", offset=(0, 165), size=(600, 80),
                           font=64, colour=(1.0, 0.3, 0.25)),
                      button("retry", "RetryButton", "Try again",
                             [binding("panel_over", over_class, "Restart"),
                              binding("click_sound", "Button", "audButton")],
                             offset=(-150, 35), size=(280, 80)),
                      button("over_menu", "MenuButton", "Menu",
                             [binding("panel_over", "SceneExit", "ToMenu"),
                              binding("click_sound", "Button", "audButton")],
                             offset=(150, 35), size=(280, 80)),
                      no_internet_panel("over_internet",
                                        "No internet connection. Connect and try again.",
                                        (0, -30)),
                  ]),
        ]),
    ]
    # The game-over panel controller sits on the panel the player's controller opens.
    panel_over = objects[-1]["children"][-1]
    panel_over["components"].append(component(over_class, PanelInternet=ref("over_internet")))
    panel_over["components"].append(component("SceneExit"))

    objects += contestants.objects_for_level(row, layout)
    objects += camera.objects_for_level(row["code"], layout)
    objects += looks.objects_for_level(row, layout)
    return {"objects": objects}


# ------------------------------------------------------------------------------------------------
# Menu and win scenes


def menu_scene(first_level):
    objects = [
        # The ad controller marks its object to survive every later scene load; built only the
        # first time the menu loads, so going back to the menu makes no second one.
        obj("ads", "Ads", [component("orvaneadsRVB")], once=True),
        obj("menu", "Menu", [sound("audio/start.json"),
                             component("Menu", PanelInternet=ref("menu_internet"))]),
        click_sound(),
        obj("ui", "Canvas", children=[
            # Bright enough a red to read at 4.5:1 on the dark plate the words stand on.
            text("title", "Title", "RED LIGHT", offset=(0, 190), size=(900, 120), font=110,
                 colour=(1.0, 0.2, 0.2)),
            text("subtitle", "Subtitle", "Reach the red line. Never move while the robot watches.",
                 offset=(0, 100), size=(1000, 44), font=32),
            button("start_button", "StartButton", "Start",
                   [binding("menu", "Menu", "StartButton"),
                    binding("click_sound", "Button", "audButton")], offset=(0, -40)),
            no_internet_panel("menu_internet",
                              "No internet connection. Connect and press Start again.", (0, -160)),
        ]),
    ]
    objects += camera.objects_for_scene("Menu", {"kind": "menu", "ids": {"ui": "ui"}})
    objects += looks.objects_for_scene("menu", {"ids": {}}, first_level)
    # The menu's six-second wait after Start runs while the Start advert plays over it.
    return {"runs_while_held": True, "objects": objects}


def win_scene(win, rows):
    level = win["level"]
    last = win["controller"] is None
    canvas = [
        text("title", "Title", "You won the game!" if last else "Level %d cleared!" % level,
             offset=(0, 200), size=(1000, 110), font=90, colour=(1.0, 0.85, 0.2)),
    ]
    objects = [
        obj("fanfare", "Fanfare", [sound("audio/fanfare.json", volume=0.8), component("aud")]),
        # The player's own figure celebrates: the player character's body and colour.
        obj("winner", "Winner", [renderer("capsule", (0.6, 1.8, 0.6), "materials/keldra.json"),
                                 component("Animator", controller="animators/winner.json"),
                                 component("Winir")],
            position=[0.0, 0.0, 0.0], rotation=[0.0, 180.0, 0.0]),  # feet on the floor
        obj("floor", "Floor", [renderer("box", (12.0, 1.0, 12.0), "materials/grass.json")],
            position=[0.0, -0.5, 0.0]),
    ]
    if last:
        canvas.append(text("thanks", "Subtitle", "Thanks for playing.", offset=(0, 110),
                           size=(800, 48), font=36))
        # The end of the game: play it again from level 1, or go back to the menu.
        objects.append(obj("exit", "SceneExit", [component("SceneExit")]))
        objects.append(click_sound())
        canvas.append(button("play_again", "PlayAgain", "Play again",
                             [binding("exit", "SceneExit", "PlayAgain"),
                              binding("click_sound", "Button", "audButton"),
                              binding("fanfare", "aud", "soun")],
                             offset=(-170, -200), size=(300, 96)))
        canvas.append(button("win_menu", "MenuButton", "Menu",
                             [binding("exit", "SceneExit", "ToMenu"),
                              binding("click_sound", "Button", "audButton"),
                              binding("fanfare", "aud", "soun")],
                             offset=(170, -200), size=(300, 96)))
    else:
        kind = win["controller"]
        fields = {"PanelInternet": ref("win_internet")}
        objects.append(obj("win", "WinController", [component(kind, **fields)]))
        objects.append(click_sound())
        canvas.append(button("next_level", "NextLevel", "Next level",
                             [binding("win", kind, "nextLevel"),
                              binding("click_sound", "Button", "audButton"),
                              binding("fanfare", "aud", "soun")], offset=(0, -200)))
        canvas.append(no_internet_panel(
            "win_internet", "No internet connection. Connect and try again.", (0, -300)))
    objects.append(obj("ui", "Canvas", children=canvas))
    objects += camera.objects_for_scene(win["scene"], {"kind": "win",
                                                      "ids": {"winner": "winner", "ui": "ui"}})
    objects += looks.objects_for_win(next(r for r in rows if r["level"] == level),
                                     {"ids": {"floor": "floor"}})
    # A win scene is never held by an advert: the level its button loads waits under it instead.
    return {"runs_while_held": True, "objects": objects}


# ------------------------------------------------------------------------------------------------
# Field size check


def _run(row, length, careful, path=None):
    """Countdown at which a runner reaches the line (None: never), and its distance at the first
    check window. A careful runner stops STOP_LEAD before each watch window until it ends.
    `path`, when given, gets (countdown, distance) of every frame until the line."""
    dt = 1.0 / 60.0
    c = float(row["countdown_start"])
    z = 0.0
    v = 0.0
    at_first_check = None
    first_check = row["watches"][0]
    while c > -1.0:
        if path is not None:
            path.append((c, z))
        if at_first_check is None and c <= first_check:
            at_first_check = z
        go = c > 1.0
        if careful:
            go = go and not any(hi - 3.0 <= c <= hi + STOP_LEAD for hi in row["watches"])
        if go:
            v = min(PLAYER_SPEED, v + PLAYER_ACCELERATION * dt)
        else:
            v = max(0.0, v - PLAYER_DECELERATION * dt)
        z += v * dt
        if z >= length:
            return c, at_first_check
        c -= dt
    return None, at_first_check


def check_field_sizes(cat):
    problems = []
    for row in cat.rows:
        arrival, _ = _run(row, row["field_length"], careful=True)
        _, reach = _run(row, row["field_length"], careful=False)
        if arrival is None or arrival - 1.0 < MIN_SPARE_SECONDS:
            problems.append("%s: a careful runner reaches the line %s" % (
                row["scene"], "never" if arrival is None else
                "only %.1f s before the time-out" % (arrival - 1.0)))
        if reach is None or row["field_length"] - reach < MIN_SHORTFALL:
            problems.append("%s: a runner who never stops is at %.1f of %.0f at the first check" %
                            (row["scene"], reach or 0.0, row["field_length"]))
    return problems


def field_report(cat):
    lines = []
    for row in cat.rows:
        arrival, _ = _run(row, row["field_length"], careful=True)
        _, reach = _run(row, row["field_length"], careful=False)
        lines.append("%-7s field %3.0f: careful runner arrives at countdown %4.1f (%.1f s spare); "
                     "non-stop runner at %.1f when the first check opens" %
                     (row["scene"], row["field_length"], arrival, arrival - 1.0, reach))
        lines += ["        " + line for line in contestants.report(row, level_layout(row))]
    return lines


# ------------------------------------------------------------------------------------------------
# Output


def scene_files(cat):
    files = {"Menu": menu_scene(cat.rows[0])}
    for row in cat.rows:
        files[row["scene"]] = level_scene(row)
    for win in cat.win_scenes:
        files[win["scene"]] = win_scene(win, cat.rows)
    return files


def scene_list(assets, names):
    """The build's scene list: the menu first, then ours, then scenes others added (kept)."""
    path = os.path.join(assets, "scenes", "scenes.json")
    extra = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            extra = [n for n in json.load(f).get("scenes", []) if n not in names]
    return {"scenes": list(names) + extra}


def _format(value, indent):
    """JSON with two-space indents, keeping arrays of plain values and small objects on a line."""
    pad = "  " * indent
    inner = "  " * (indent + 1)
    flat = json.dumps(value, ensure_ascii=False)
    plain = not isinstance(value, (dict, list)) or (
        isinstance(value, list) and all(not isinstance(v, (dict, list)) for v in value)) or (
        isinstance(value, dict) and all(not isinstance(v, (dict, list)) for v in value.values()))
    if plain and len(flat) + len(pad) <= 100:
        return flat
    if isinstance(value, list):
        return "[\n" + ",\n".join(inner + _format(v, indent + 1) for v in value) + "\n" + pad + "]"
    items = (inner + json.dumps(k) + ": " + _format(v, indent + 1) for k, v in value.items())
    return "{\n" + ",\n".join(items) + "\n" + pad + "}"


def dump(data):
    return _format(data, 0) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed files instead of writing them")
    parser.add_argument("--report", action="store_true", help="print the field size figures")
    parser.add_argument("--assets", default=catalogue.ASSETS,
                        help="the assets folder whose levels/ to read and scenes/ to write")
    args = parser.parse_args()

    try:
        cat = catalogue.load(args.assets)
    except catalogue.LevelFileError as e:
        print("generate.py: %s" % e, file=sys.stderr)
        return 1
    if not cat.rows:
        print("generate.py: no level files in %s" % os.path.join(args.assets, "levels"),
              file=sys.stderr)
        return 1
    try:
        problems = check_field_sizes(cat)
        files = scene_files(cat)
    except ValueError as e:  # a contestant layout the field cannot hold
        problems = [str(e)]
    if problems:
        for p in problems:
            print("generate.py: " + p, file=sys.stderr)
        return 1
    if args.report:
        print("\n".join(field_report(cat)))

    order = ["Menu"] + [r["scene"] for r in cat.rows] + [w["scene"] for w in cat.win_scenes]
    scenes = os.path.join(args.assets, "scenes")
    outputs = {os.path.join(scenes, n + ".json"): dump(files[n]) for n in order}
    outputs[os.path.join(scenes, "scenes.json")] = dump(scene_list(args.assets, order))

    stale = []
    for path, content in outputs.items():
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == content:
            continue
        if args.check:
            stale.append(os.path.relpath(path, args.assets))
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(content)
    if stale:
        print("generate.py: out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
