"""The contestants of each level scene: runners, finishers and the tagged objects they run to.

generate.py calls objects_for_level() once per level scene and appends what it returns to the
scene's objects.

The classes, their target tags and schedules are read from the game's member tables
(src/contestants/contestant_members.hpp), so the scenes always follow the code. Every contestant
is a copy of templates/contestant.json standing on the start line in a lane of its own; the
target objects stand beyond the red line. Each contestant's agent speed is worked out here from
its schedule, by simulating its runs (with the agent's acceleration and braking) frame by frame:

- a runner falls on the field: the first of the level to fall at RUNNER_FALL_FIRST of the way to
  the line, the last at RUNNER_FALL_LAST, the others spread between in the order they fall;
- the finisher is FINISHER_PAST units past the red line when its second-to-last run ends, so it
  crosses the line while running with time to spare and long before the countdown ends.

check() refuses a layout in which a runner would reach the line or a finisher would not.
"""

import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
MEMBERS = os.path.normpath(
    os.path.join(HERE, "..", "..", "src", "contestants", "contestant_members.hpp"))

TEMPLATE = "templates/contestant.json"
# The agent's acceleration (also its braking), units per second squared: a runner stops within
# a fraction of a second of the robot turning. Must match templates/contestant.json.
ACCELERATION = 40.0
RUN_DISTANCE = 10.0  # the contestants' distance limit (kContestantRunDistance)
TARGET_BEYOND_LINE = 16.0  # units from the red line to the target objects
RUNNER_FALL_FIRST = 0.3  # fraction of the field covered when the level's first runner falls
RUNNER_FALL_LAST = 0.85
RUNNER_FALL_ALONE = 0.6  # a level's only runner
FINISHER_PAST = 4.0
MAX_SPEED = 14.0  # no contestant is asked to run faster, units per second
LANES = {"finisher": -3.0, 0: -12.0, 1: -7.5, 2: 6.0, 3: 11.0}  # x of each contestant's lane
TARGET_X = {"Rebot": 0.0, "Robot1": -6.0, "Robot2": 6.0, "Robot3": 11.0}
DT = 1.0 / 60.0

_ROW = re.compile(r'make\("(\w+)",\s*"(\w+)",\s*"(\w+)",\s*([\d.]+),\s*\{([^}]*)\}\)')
_ENTRY = re.compile(r"members::(Idle|Run|Death)\(([\d.]+)\)")


def member_tables(path=MEMBERS):
    """Every contestant class as {name, level, tag, start, schedule: [(action, threshold)]}, in
    the order of the header."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    rows = []
    for name, level, tag, start, body in _ROW.findall(text):
        schedule = [(a, float(t)) for a, t in _ENTRY.findall(body)]
        rows.append({"name": name, "level": level, "tag": tag, "start": float(start),
                     "schedule": schedule})
    if not rows:
        raise ValueError("%s: no contestant tables read" % path)
    return rows


def _state(schedule, countdown):
    """The action a frame at `countdown` leaves: the last entry at or above it."""
    held = None
    for action, threshold in schedule:
        if countdown <= threshold:
            held = action
    return held


def _covered(table, speed, until):
    """Units run by a contestant of `table` at `speed` when its own countdown reaches `until`."""
    c = table["start"]
    v = 0.0
    z = 0.0
    while c > until:
        action = _state(table["schedule"], c)
        if action == "Run":
            v = min(speed, v + ACCELERATION * DT)
        elif action == "Idle":
            v = max(0.0, v - ACCELERATION * DT)
        else:
            v = 0.0  # a fallen runner's agent is held where it is
        z += v * DT
        c -= DT
    return z


def _speed_for(table, distance, until):
    lo, hi = 0.1, MAX_SPEED
    if _covered(table, hi, until) < distance:
        raise ValueError("%s cannot cover %.1f units by its countdown %.1f at %.1f units/s" %
                         (table["name"], distance, until, MAX_SPEED))
    for _ in range(60):
        mid = 0.5 * (lo + hi)
        if _covered(table, mid, until) < distance:
            lo = mid
        else:
            hi = mid
    return round(hi, 3)


def _last_run_start(table):
    runs = [t for a, t in table["schedule"] if a == "Run"]
    return runs[-1]


def _falls_at(table, level_start):
    """The level's countdown at which a runner falls."""
    return table["schedule"][-1][1] - (table["start"] - level_start)


def plan(code, layout):
    """[(table, lane x, speed)] for the level's contestants: runners in member order, then the
    finisher."""
    tables = [t for t in member_tables() if t["level"] == code]
    runners = [t for t in tables if t["schedule"][-1][0] == "Death"]
    finishers = [t for t in tables if t["schedule"][-1][0] != "Death"]
    length = layout["field_length"]
    level_start = layout["countdown_start"]
    # Earlier falls nearer the start; runners falling together keep member order.
    order = sorted(range(len(runners)), key=lambda i: (-_falls_at(runners[i], level_start), i))
    fraction = {}
    for rank, i in enumerate(order):
        if len(runners) == 1:
            fraction[i] = RUNNER_FALL_ALONE
        else:
            fraction[i] = RUNNER_FALL_FIRST + (RUNNER_FALL_LAST - RUNNER_FALL_FIRST) * rank / (
                len(runners) - 1)
    out = []
    for i, t in enumerate(runners):
        death = t["schedule"][-1][1]
        out.append((t, LANES[i], _speed_for(t, fraction[i] * length, death)))
    for t in finishers:
        # Past the line by the time its last run would begin: it crosses in the run before.
        out.append((t, LANES["finisher"],
                    _speed_for(t, length + FINISHER_PAST, _last_run_start(t))))
    return out


def check(code, layout):
    """Problems with the level's contestant layout (empty when it is sound)."""
    problems = []
    length = layout["field_length"]
    for t, _, speed in plan(code, layout):
        end = _covered(t, speed, -t["start"])  # long after every countdown has run out
        if t["schedule"][-1][0] == "Death" and end >= length:
            problems.append("%s %s reaches the red line" % (code, t["name"]))
        if t["schedule"][-1][0] != "Death" and _covered(t, speed, 1.0) <= length:
            problems.append("%s %s does not cross the red line in time" % (code, t["name"]))
    return problems


def _clock_for(table, layout):
    """The text a contestant shows its countdown on: the level's clock when it counts with the
    level (every one writes the same string in the same frame, so the clock neither flickers nor
    fills the trace), else the level's hidden clock (Anim1G3 and Anim4G3 count 20 above)."""
    same = table["start"] == layout["countdown_start"]
    return layout["ids"]["clock" if same else "hidden_clock"]


def objects_for_level(code, layout):
    """Scene objects for the contestants of level variant `code` ("G1", "G11", ..., "G4").

    `layout` is the level's layout dictionary from generate.py (see generate.level_layout).
    Returns the contestant objects, then one target object per tag the level's contestants use
    (the agents walk the level floor's NavSurface).
    """
    problems = check(code, layout)
    if problems:
        raise ValueError("; ".join(problems))
    ids = set(layout["ids"].values())
    objects = []
    tags = []
    for t, x, speed in plan(code, layout):
        object_id = "contestant_" + t["name"]
        assert object_id not in ids
        objects.append({
            "id": object_id,
            "name": t["name"],
            "template": TEMPLATE,
            "position": [x, 0.0, layout["start_z"]],
            "components": [{
                "type": t["name"],
                "fields": {
                    "agent": {"ref": object_id},
                    "Timer": {"ref": _clock_for(t, layout)},
                    "blood": layout["blood"],
                },
            }],
            "overrides": [{"type": "NavAgent", "fields": {"speed": speed}}],
        })
        if t["tag"] not in tags:
            tags.append(t["tag"])
    for tag in tags:
        object_id = "target_" + tag
        assert object_id not in ids
        objects.append({
            "id": object_id,
            "name": "Target" + tag,
            "tag": tag,
            "position": [TARGET_X[tag], 0.0, layout["line_z"] + TARGET_BEYOND_LINE],
        })
    return objects
