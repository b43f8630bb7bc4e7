"""The level catalogue, read from the level files (assets/levels/*.json): the files the game itself
reads when it starts, so the scenes, the docs and the game follow one description of each level
(the format is in docs/level-files.md).

load() gives every layout of every level in catalogue order (by level number, then as each file
lists its layouts), with the names its classes register under, its contestant rows and its look;
the next-level controllers and the win scenes follow from the order. A faulty file is refused
with its name, the JSON path and the reason, as the game refuses it.
"""

import json
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
# The assets folder the game reads: REDLIGHT_ASSETS when it is set, as for the game, else the
# project's own; so the tools and the game read the same levels.
ASSETS = os.environ.get("REDLIGHT_ASSETS") or os.path.normpath(
    os.path.join(HERE, "..", "..", "assets"))


class LevelFileError(ValueError):
    def __init__(self, file, path, reason):
        super().__init__("%s: %s%s" % (file, path + ": " if path else "", reason))


LEVEL_KEYS = {"level", "win_scene", "layouts"}
LEVEL_REQUIRED = {"level", "win_scene", "layouts"}
LAYOUT_KEYS = {"code", "scene", "countdown_start", "watches", "final_cue", "retry_scene",
               "retry_advert", "field_length", "panels", "look", "contestants"}
LAYOUT_REQUIRED = LAYOUT_KEYS - {"panels"}
CONTESTANT_KEYS = {"name", "target", "lane", "ahead", "schedule"}
CONTESTANT_REQUIRED = CONTESTANT_KEYS - {"ahead"}


class _Reader:
    def __init__(self, file):
        self.file = file

    def fail(self, path, reason):
        raise LevelFileError(self.file, path, reason)

    def keys(self, value, path, known, required):
        if not isinstance(value, dict):
            self.fail(path, "expected an object")
        for k in sorted(required):
            if k not in value:
                self.fail(path, 'missing "%s"' % k)
        for k in value:
            if k not in known:
                self.fail("%s/%s" % (path, k), "unknown field (there are %s)" % ", ".join(
                    sorted(known)))

    def name(self, value, path):
        if not isinstance(value, str) or not value:
            self.fail(path, "expected a name")
        return value

    def number(self, value, path):
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            self.fail(path, "expected a number")
        return value

    def array(self, value, path, non_empty):
        if not isinstance(value, list):
            self.fail(path, "expected an array")
        if non_empty and not value:
            self.fail(path, "expected at least one item")
        return value


def _schedule(r, entries, path):
    """[("Idle", 50.0), ...]: thresholds fall; Idle and Run alternate from an Idle first; a runner
    ends on one Death entry, a finisher on an Idle entry."""
    out = []
    for i, e in enumerate(r.array(entries, path, True)):
        p = "%s/%d" % (path, i)
        if not isinstance(e, list) or len(e) != 2 or not isinstance(e[0], str):
            r.fail(p, 'expected an entry ["Idle" | "Run" | "Death", seconds]')
        action, threshold = e[0], r.number(e[1], p + "/1")
        if action not in ("Idle", "Run", "Death"):
            r.fail(p, 'unknown action "%s" (there are Idle, Run, Death)' % action)
        if out and not threshold < out[-1][1]:
            r.fail(p, "thresholds must fall: this one is not below the one before")
        if out and out[-1][0] == "Death":
            r.fail(p, "nothing follows a Death entry")
        if action != "Death":
            want = "Idle" if not out or out[-1][0] == "Run" else "Run"
            if action != want:
                r.fail(p, "expected %s %s" % (want, "first" if not out else
                                              "here: Idle and Run alternate"))
        elif not out:
            r.fail(p, "expected Idle first")
        out.append((action, float(threshold)))
    if len(out) < 2:
        r.fail(path, "expected at least two entries (Idle, then Run)")
    if out[-1][0] == "Run":
        r.fail(path, "a schedule ends on Death (a runner) or on Idle (a finisher), not on Run")
    return out


def _layout(r, doc, path, level, win_scene):
    r.keys(doc, path, LAYOUT_KEYS, LAYOUT_REQUIRED)
    code = r.name(doc["code"], path + "/code")
    if not re.fullmatch(r"G[0-9]+", code):
        r.fail(path + "/code", 'expected "G" and a number ("G5")')
    watches = []
    for i, w in enumerate(r.array(doc["watches"], path + "/watches", True)):
        w = r.number(w, "%s/watches/%d" % (path, i))
        if watches and not w < watches[-1]:
            r.fail("%s/watches/%d" % (path, i), "watches must fall: this one is not below the "
                   "one before")
        watches.append(w)
    cue = doc["final_cue"]
    if not isinstance(cue, list) or len(cue) != 2:
        r.fail(path + "/final_cue", "expected a window [from, to] in seconds")
    if doc["retry_advert"] not in ("none", "rewarded"):
        r.fail(path + "/retry_advert", 'expected "none" or "rewarded"')
    if not isinstance(doc["look"], dict):
        r.fail(path + "/look", "expected an object")
    n = code[1:]
    row = {
        "file": r.file, "code": code, "scene": r.name(doc["scene"], path + "/scene"),
        "level": level, "countdown_start": r.number(doc["countdown_start"],
                                                    path + "/countdown_start"),
        "watches": watches, "final_cue": [r.number(cue[0], path + "/final_cue/0"),
                                          r.number(cue[1], path + "/final_cue/1")],
        "win_scene": win_scene, "retry_scene": r.name(doc["retry_scene"], path + "/retry_scene"),
        "retry_advert": doc["retry_advert"],
        "field_length": r.number(doc["field_length"], path + "/field_length"),
        "player": "Player" + code, "robot": "Rebot" + code,
        "watch_schedule": "TimerSoundBlood" + code,
        "panels": r.name(doc["panels"], path + "/panels") if "panels" in doc else "Manager" + n,
        "over": "Over" + n, "look": doc["look"], "contestants": [],
    }
    for i, c in enumerate(r.array(doc["contestants"], path + "/contestants", False)):
        p = "%s/contestants/%d" % (path, i)
        r.keys(c, p, CONTESTANT_KEYS, CONTESTANT_REQUIRED)
        schedule = _schedule(r, c["schedule"], p + "/schedule")
        ahead = float(r.number(c["ahead"], p + "/ahead")) if "ahead" in c else 0.0
        if ahead < 0:
            r.fail(p + "/ahead", "expected a number from 0 (units in front of the start line)")
        row["contestants"].append({
            "name": r.name(c["name"], p + "/name"), "level": code,
            "tag": r.name(c["target"], p + "/target"), "lane": float(r.number(c["lane"],
                                                                             p + "/lane")),
            "ahead": ahead,
            "start": schedule[0][1], "schedule": schedule})
    return row


def read_level(file, doc):
    """One level file's JSON as {level, file, win_scene, rows}."""
    r = _Reader(file)
    r.keys(doc, "", LEVEL_KEYS, LEVEL_REQUIRED)
    level = doc["level"]
    if isinstance(level, bool) or not isinstance(level, int) or level < 1:
        r.fail("/level", "expected a level number from 1")
    win = r.name(doc["win_scene"], "/win_scene")
    rows = [_layout(r, l, "/layouts/%d" % i, level, win)
            for i, l in enumerate(r.array(doc["layouts"], "/layouts", True))]
    return {"level": level, "file": file, "win_scene": win, "rows": rows}


class Catalogue:
    """The levels of one assets folder: rows (every layout), win_controllers and win_scenes."""

    def __init__(self, files):
        levels = sorted((read_level(name, doc) for name, doc in files),
                        key=lambda f: f["level"])
        self.rows = []
        self.win_controllers = []  # {name, win_scene, next_scene}
        self.win_scenes = []  # {scene, level, controller: its next-level class, or None: the end}
        names = {}

        def claim(name, file, path, what):
            if name in names:
                raise LevelFileError(file, path, '%s "%s" is already used (%s)' % (
                    what, name, names[name]))
            names[name] = "%s: %s" % (file, path)

        for i, f in enumerate(levels):
            if f["level"] != i + 1:
                raise LevelFileError(f["file"], "/level", (
                    "level %d is also %s" % (f["level"], levels[i - 1]["file"]))
                    if f["level"] < i + 1 else
                    "there is no level %d: the levels are numbered 1, 2, 3, ... without a gap" %
                    (i + 1))
            claim(f["win_scene"], f["file"], "/win_scene", "the name")
            panels = set()
            for k, row in enumerate(f["rows"]):
                p = "/layouts/%d/" % k
                claim(row["code"], f["file"], p + "code", "the code")
                claim(row["scene"], f["file"], p + "scene", "the name")
                for kind in ("player", "robot", "watch_schedule", "over"):
                    claim(row[kind], f["file"], p + "code", "the class name")
                if row["panels"] not in panels:
                    panels.add(row["panels"])
                    claim(row["panels"], f["file"], p + "panels", "the class name")
                for j, c in enumerate(row["contestants"]):
                    claim(c["name"], f["file"], p + "contestants/%d/name" % j, "the class name")
            self.rows += f["rows"]
        for i, f in enumerate(levels):
            last = i + 1 == len(levels)
            self.win_scenes.append({"scene": f["win_scene"], "level": f["level"],
                                    "controller": None if last else f["win_scene"]})
            if last:
                continue
            nxt = levels[i + 1]["rows"][0]["scene"]
            self.win_controllers.append({"name": f["win_scene"], "win_scene": f["win_scene"],
                                         "next_scene": nxt})
        scenes = [row["scene"] for row in self.rows]
        for row in self.rows:
            if row["retry_scene"] not in scenes:
                k = [r for r in self.rows if r["file"] == row["file"]].index(row)
                raise LevelFileError(row["file"], "/layouts/%d/retry_scene" % k,
                                     '"%s" is no level scene of the catalogue' % row["retry_scene"])

    def row_of_scene(self, scene):
        return next((r for r in self.rows if r["scene"] == scene), None)

    def contestants(self):
        """Every contestant row, layout by layout in catalogue order."""
        return [c for row in self.rows for c in row["contestants"]]


def load(assets=ASSETS):
    """The catalogue of the level files under `assets`/levels (none there: no levels)."""
    folder = os.path.join(assets, "levels")
    files = []
    if os.path.isdir(folder):
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".json"):
                continue
            path = "levels/" + name
            try:
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    files.append((path, json.load(f, object_pairs_hook=_no_duplicates(path))))
            except json.JSONDecodeError as e:
                raise LevelFileError(path, "", "malformed JSON: %s" % e) from None
    return Catalogue(files)


def _no_duplicates(file):
    def hook(pairs):
        seen = {}
        for k, v in pairs:
            if k in seen:
                raise LevelFileError(file, "", 'the key "%s" appears twice in one object' % k)
            seen[k] = v
        return seen
    return hook


def levels(assets=ASSETS):
    """Every layout of the catalogue, in catalogue order (see load())."""
    return load(assets).rows
