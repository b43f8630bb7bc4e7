#!/usr/bin/env python3
"""Writes docs/levels.md: every level's timeline, its plan and a run of the autoplay player, as
pictures drawn by `redlight --timeline` (standard library only).

    levels_doc.py --exe build/default/src/redlight
"""
import argparse
import os
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
sys.path.insert(0, str(ROOT / "tools" / "scenes"))
import catalogue  # noqa: E402  (the level catalogue, read from the level files)


def _levels():
    """The level scenes in catalogue order (each level's retry layout after it), with titles."""
    out, seen = [], set()
    for row in catalogue.levels():
        retry = row["level"] in seen
        seen.add(row["level"])
        out.append((row["scene"], "Level %d%s" % (
            row["level"], ", the layout a retry switches to" if retry else "")))
    return out


LEVELS = _levels()

INTRO = """# The levels' timelines

Each level as one picture over its countdown (the start value at the left, 0 at the right): the
cue sound, the watcher robot's watches and final turn, the seconds in which the player is caught
(the check windows, the first second of each watch, and the time-out window), and every
contestant's stand, run and fall entries with its second of blood. The plan comes from the
level files the game runs on (assets/levels/, one a level: [level-files.md](level-files.md));
every level of them is drawn here. The second picture of each level lays a run of the autoplay
player over it: the thin bar under each lane is what the run did, the speed lane the player's
forward speed, and the marks its catches, the red line and the win.

Draw your own (`.svg` or `.png`):

```
build/default/src/redlight --headless --scene Game2 --timeline plan.svg
build/default/src/redlight --headless --scene Game2 --input walk.json --timeline run.png
build/default/src/redlight --headless --replay recording.json --timeline run.png
build/default/src/redlight --timeline run.png --from-trace bug-report.jsonl [--scene Game2]
```

A saved trace (`--trace`) draws the same run as the live one did; without `--scene` the first
level the run or trace enters is drawn. This page is written by `make levels-doc`.
"""


def draw(exe, args, out):
    cmd = [exe, "--headless", *args, "--timeline", str(out)]
    env = dict(os.environ)
    env.setdefault("REDLIGHT_ASSETS", str(ROOT / "assets"))
    done = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0 or not out.exists():
        sys.exit(f"{' '.join(cmd)} exited {done.returncode}:\n{done.stderr.decode()[-800:]}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--out", default=str(ROOT / "docs"))
    args = ap.parse_args()
    docs = Path(args.out)
    pictures = docs / "levels"
    pictures.mkdir(parents=True, exist_ok=True)
    text = [INTRO]
    for scene, title in LEVELS:
        plan = pictures / f"{scene}_plan.png"
        run = pictures / f"{scene}_autoplay.png"
        draw(args.exe, ["--scene", scene], plan)
        draw(args.exe, ["--autoplay", "--scene", scene], run)
        text.append(f"## {scene}: {title}\n")
        text.append(f"![{scene}, the plan](levels/{plan.name})\n")
        text.append(f"![{scene}, played by the autoplay player](levels/{run.name})\n")
    (docs / "levels.md").write_text("\n".join(text))
    print(f"wrote {docs / 'levels.md'} and {2 * len(LEVELS)} pictures in {pictures}")


if __name__ == "__main__":
    main()
