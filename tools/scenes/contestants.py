"""The contestants of each level scene: runners, finishers and the tagged objects they run to.

generate.py calls objects_for_level() once per level scene and appends what it returns to the
scene's objects.

The classes, their target tags, schedules and lanes are the layout's contestant rows in its level
file (catalogue.py), the rows the game runs on. Every contestant is a copy of
templates/contestant.json standing in its lane on the start line (or its "ahead" units in front
of it, so that a crowd fills the picture), a few units to the side of the player, who starts in
the middle (a runner sharing its target with another is on the same side
of the field as that one). The layout is worked out
against a careful player (generate.py's careful_path: straight up the middle, running only while
the robot rests) and the contestants' own schedules, simulated frame by frame with the agent's
acceleration and braking:

- a runner falls FALL_AHEAD units in front of where the careful player stands at that moment
  (further for each other runner falling with it), so the fall happens in view; never nearer
  the red line than LINE_MARGIN. Its agent speed is what brings it there;
- the finisher stops for good FINISHER_STOP_PAST units past the red line, and its target (the
  object tagged "Rebot") stands where that last stop ends: it is still running when its
  schedule stands it still, and never runs on the spot at an arrived target;
- the other targets stand far beyond the line, straight ahead of the lanes of the runners that
  use them (between the lanes when two share one), so the runners run straight up the field.

check() refuses a layout in which a runner would reach the line or cross the player's path, a
finisher would not cross the line, or a fall would happen out of the careful player's sight.
"""

import math

TEMPLATE = "templates/contestant.json"
# The agent's acceleration (also its braking), units per second squared, and the distance from
# its destination at which it counts as arrived. Must match templates/contestant.json.
ACCELERATION = 40.0
STOPPING_DISTANCE = 0.5
RUN_DISTANCE = 10.0  # the contestants' distance limit (kContestantRunDistance)
MAX_SPEED = 14.0  # no contestant is asked to run faster, units per second
DT = 1.0 / 60.0

FALL_AHEAD = 8.0  # units in front of the careful player where a runner falls
FALL_AHEAD_STEP = 3.5  # further for each other runner falling in the same frame
LINE_MARGIN = 6.0  # a runner falls at least this far short of the red line
TARGET_BEYOND_LINE = 16.0  # units from the red line to the runners' targets
FINISHER_STOP_PAST = 4.0  # units past the red line where the finisher stands for good
# The careful player's camera sees a fall from MIN_AHEAD to MAX_AHEAD units in front of the
# player, up to MAX_SIDE units to either side; the player's own run keeps |x| < CORRIDOR free.
MIN_AHEAD, MAX_AHEAD, MAX_SIDE = 3.0, 20.0, 8.0
CORRIDOR = 1.2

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


def _level_moment(table, threshold, level_start):
    """The level's countdown at which a contestant's own countdown reaches `threshold`."""
    return threshold - (table["start"] - level_start)


def _player_z(layout, countdown):
    """Where the careful player is when the level's countdown shows `countdown` (on the line once
    it has arrived)."""
    for c, z in layout["careful_path"]:
        if c <= countdown + 1e-9:
            return z
    return layout["line_z"]


def _braking(speed):
    return speed * speed / (2.0 * ACCELERATION)


def _finisher_speed(table, stop_z):
    """The speed at which a finisher comes to rest at `stop_z` after its last stop."""
    final = table["schedule"][-1][1]
    lo, hi = 0.1, MAX_SPEED
    if _covered(table, hi, final) + _braking(hi) < stop_z:
        raise ValueError("%s cannot reach %.1f by its countdown %.1f at %.1f units/s" %
                         (table["name"], stop_z, final, MAX_SPEED))
    for _ in range(60):
        mid = 0.5 * (lo + hi)
        if _covered(table, mid, final) + _braking(mid) < stop_z:
            lo = mid
        else:
            hi = mid
    return round(hi, 3)


def plan(row, layout):
    """The layout's contestants, runners in file order then the finishers, each as a dict:
    table, start (x, z), target (x, z), speed, and for a runner where it falls (x, z) and the
    level's countdown then."""
    tables = row["contestants"]
    lanes = {t["name"]: t["lane"] for t in tables}
    line = layout["line_z"]
    start_z = layout["start_z"]
    level_start = layout["countdown_start"]
    runners = [t for t in tables if t["schedule"][-1][0] == "Death"]
    finishers = [t for t in tables if t["schedule"][-1][0] != "Death"]

    placed = []
    targets = {}
    for t in finishers:
        x = lanes[t["name"]]
        z0 = start_z + t["ahead"]
        speed = _finisher_speed(t, line + FINISHER_STOP_PAST - z0)
        rest = _covered(t, speed, t["schedule"][-1][1]) + _braking(speed)
        # A little beyond where it comes to rest: it is still running when told to stand.
        targets[t["tag"]] = (x, z0 + rest + STOPPING_DISTANCE + 0.1)
        placed.append({"table": t, "start": (x, z0), "target": targets[t["tag"]],
                       "speed": speed, "rest": (x, z0 + rest)})
    for t in runners:
        if t["tag"] not in targets:
            xs = [lanes[r["name"]] for r in runners if r["tag"] == t["tag"]]
            targets[t["tag"]] = (sum(xs) / len(xs), line + TARGET_BEYOND_LINE)

    moments = [_level_moment(t, t["schedule"][-1][1], level_start) for t in runners]
    out = []
    for i, t in enumerate(runners):
        moment = moments[i]
        rank = sum(1 for j in range(i) if moments[j] == moment)
        fall_z = min(_player_z(layout, moment) + FALL_AHEAD + FALL_AHEAD_STEP * rank,
                     line - LINE_MARGIN)
        x0 = lanes[t["name"]]
        z0 = start_z + t["ahead"]
        tx, tz = targets[t["tag"]]
        share = (fall_z - z0) / (tz - z0)
        path = math.hypot(tx - x0, tz - z0)
        speed = _speed_for(t, share * path, t["schedule"][-1][1])
        out.append({"table": t, "start": (x0, z0), "target": (tx, tz), "speed": speed,
                    "fall": (x0 + (tx - x0) * share, fall_z), "fall_moment": moment})
    return out + placed


def _z_at(entry, own_countdown):
    """A contestant's z when its own countdown reaches `own_countdown`."""
    t = entry["table"]
    (x0, z0), (tx, tz) = entry["start"], entry["target"]
    covered = _covered(t, entry["speed"], own_countdown)
    return z0 + covered * (tz - z0) / math.hypot(tx - x0, tz - z0)


def check(row, layout):
    """Problems with the layout's contestants (empty when they are sound)."""
    problems = []
    line = layout["line_z"]
    for e in plan(row, layout):
        t = e["table"]
        name = "%s %s" % (row["code"], t["name"])
        if "fall" in e:
            end = _z_at(e, -t["start"])  # long after every countdown has run out
            if end >= line:
                problems.append(name + " reaches the red line")
            x0, fx = e["start"][0], e["fall"][0]
            if min(abs(x0), abs(fx)) < CORRIDOR or x0 * fx <= 0:
                problems.append("%s crosses the player's path (x %.1f to %.1f)" % (name, x0, fx))
            seen_from = _player_z(layout, e["fall_moment"])
            ahead = e["fall"][1] - seen_from
            if seen_from < line and not (MIN_AHEAD <= ahead <= MAX_AHEAD and
                                         abs(fx) <= MAX_SIDE):
                problems.append("%s falls out of sight (%.1f ahead, %.1f aside)" % (
                    name, ahead, fx))
        else:
            if _z_at(e, 1.0) <= line:
                problems.append(name + " does not cross the red line in time")
            if abs(e["start"][0]) < CORRIDOR:
                problems.append(name + " runs in the player's path")
    return problems


def report(row, layout):
    """Lines telling where each contestant falls or stops, against the careful player."""
    lines = []
    for e in plan(row, layout):
        t = e["table"]
        if "fall" in e:
            seen_from = _player_z(layout, e["fall_moment"])
            where = ("%.1f in front of the careful player" % (e["fall"][1] - seen_from)
                     if seen_from < layout["line_z"] else "once the careful player is home")
            lines.append("%-10s speed %5.2f falls at countdown %5.1f at x %5.1f z %6.1f, %s" % (
                t["name"], e["speed"], e["fall_moment"], e["fall"][0], e["fall"][1], where))
        else:
            lines.append("%-10s speed %5.2f stands for good at z %6.1f, its target at %6.1f" % (
                t["name"], e["speed"], e["rest"][1], e["target"][1]))
    return lines


def _clock_for(table, layout):
    """The text a contestant shows its countdown on: the level's clock when it counts with the
    level (every one writes the same string in the same frame, so the clock neither flickers nor
    fills the trace), else the level's hidden clock (Anim1G3 and Anim4G3 count 20 above)."""
    same = table["start"] == layout["countdown_start"]
    return layout["ids"]["clock" if same else "hidden_clock"]


def objects_for_level(row, layout):
    """Scene objects for the contestants of a layout (a catalogue row: "G1", "G11", ..., "G4").

    `layout` is the level's layout dictionary from generate.py (see generate.level_layout).
    Returns the contestant objects, then one target object per tag the level's contestants use
    (the agents walk the level floor's NavSurface).
    """
    problems = check(row, layout)
    if problems:
        raise ValueError("; ".join(problems))
    ids = set(layout["ids"].values())
    objects = []
    targets = {}
    for e in plan(row, layout):
        t = e["table"]
        object_id = "contestant_" + t["name"]
        assert object_id not in ids
        objects.append({
            "id": object_id,
            "name": t["name"],
            "template": TEMPLATE,
            "position": [e["start"][0], 0.0, e["start"][1]],
            "components": [{
                "type": t["name"],
                "fields": {
                    "agent": {"ref": object_id},
                    "Timer": {"ref": _clock_for(t, layout)},
                    "blood": layout["blood"],
                },
            }],
            "overrides": [{"type": "NavAgent", "fields": {"speed": e["speed"]}}],
        })
        targets.setdefault(t["tag"], e["target"])
    for tag, (x, z) in targets.items():
        object_id = "target_" + tag
        assert object_id not in ids
        objects.append({
            "id": object_id,
            "name": "Target" + tag,
            "tag": tag,
            "position": [round(x, 3), 0.0, round(z, 3)],
        })
    return objects
