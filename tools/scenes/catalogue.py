"""The level catalogue and the next-level controllers, read from the game's C++ headers.

src/levels/level_catalogue.hpp holds one `{.field = value, ...}` row per level variant and
src/levels/win_controller.hpp one per next-level controller; the scene generator reads them
here, so the scenes always follow the code (as contestants.py reads the contestant tables).
"""

import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.normpath(os.path.join(HERE, "..", "..", "src"))
LEVELS_HEADER = os.path.join(SRC, "levels", "level_catalogue.hpp")
WINS_HEADER = os.path.join(SRC, "levels", "win_controller.hpp")

_FIELD = re.compile(r'\.(\w+)\s*=\s*("[^"]*"|\{[^}]*\}|[\w:.]+)')


def _value(text):
    if text.startswith('"'):
        return text[1:-1]
    if text.startswith("{"):
        return [_value(v.strip()) for v in text[1:-1].split(",") if v.strip()]
    if text in ("true", "false"):
        return text == "true"
    if "::" in text:
        return text.split("::")[-1]
    number = float(text.rstrip("f"))
    return int(number) if number.is_integer() else number


def _rows(path, array):
    """The rows of `inline constexpr auto <array> = std::to_array<...>({ ... });`."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start = text.index(array + " = std::to_array")
    body = text[text.index("({", start) + 2:text.index("});", start)]
    body = re.sub(r"//[^\n]*", "", body)
    rows = []
    depth = 0
    current = None
    for i, ch in enumerate(body):
        if ch == "{":
            depth += 1
            if depth == 1:
                current = i + 1
        elif ch == "}":
            depth -= 1
            if depth == 0:
                rows.append({k: _value(v) for k, v in _FIELD.findall(body[current:i])})
    if not rows:
        raise ValueError("%s: no rows read from %s" % (path, array))
    return rows


def levels(path=LEVELS_HEADER):
    """Every level row, in catalogue order, with `watches` the watch tops in use."""
    rows = _rows(path, "kLevelRows")
    for row in rows:
        row["watches"] = row["watch_tops"][:row["watch_count"]]
    return rows


def win_controllers(path=WINS_HEADER):
    """Every next-level controller row: {name, next_scene, gated}."""
    return _rows(path, "kWinRows")


def win_scenes(rows=None, controllers=None):
    """The win scenes in level order, each with the level it ends and its controller: the gated
    controller of the scene's own name, or None for the scene that ends the game."""
    rows = levels() if rows is None else rows
    controllers = win_controllers() if controllers is None else controllers
    by_name = {c["name"]: c for c in controllers}
    out = []
    for row in rows:
        if any(w["scene"] == row["win_scene"] for w in out):
            continue
        c = by_name.get(row["win_scene"])
        out.append({"scene": row["win_scene"], "level": row["level"],
                    "controller": c["name"] if c and c["gated"] else None})
    return out
