#!/usr/bin/env python3
"""A level and a contestant row added the way docs/level-files.md says, with no C++ and no
rebuild: the assets copied to a scratch folder, the level file of the docs written into its
levels/, its scenes written by the scene generator and its navigation mesh baked, and the game
played by the built executable as it is.

With the new level present, everything that walks the catalogue must follow it (CHECKS below):
the generator's and the baker's checks, the whole game by autoplay (on from the shipped last
level's win scene through the new level to its win scene, nothing logged as an error), the new
level's timeline and the levels' doc; the shipped levels' golden traces stay byte-identical and
the whole game's golden traces are the start of its traces now. Then one more runner is written
into the first level's file: it must run in the first level and fall when its schedule says.

    add_a_level.py --exe build/default/src/redlight --navbake build/default/src/redlight_navbake
"""
import argparse
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
DOC = ROOT / "docs" / "level-files.md"
GENERATE = ROOT / "tools" / "scenes" / "generate.py"
LEVELS_DOC = ROOT / "tools" / "timeline" / "levels_doc.py"
sys.path.insert(0, str(ROOT / "tools" / "scenes"))
import catalogue  # noqa: E402  (the level files, read as the generator reads them)
sys.path.insert(0, str(ROOT / "tests" / "golden"))
import check_traces  # noqa: E402  (the golden traces' cases)


def documented_level():
    """The level file of the docs' recipe (its one JSON block)."""
    blocks = re.findall(r"```json\n(.*?)```", DOC.read_text(encoding="utf-8"), re.S)
    if len(blocks) != 1:
        raise SystemExit(f"{DOC}: expected one JSON block (the new level's file), found {len(blocks)}")
    return json.loads(blocks[0])


def new_runner(layout):
    """One more runner for a shipped layout: it runs at once and falls six seconds in."""
    start = layout["countdown_start"]
    return {"name": "AnimAdded" + layout["code"], "target": layout["contestants"][0]["target"],
            "lane": 6.5, "schedule": [["Idle", start], ["Run", start - 1], ["Death", start - 6]]}


def first_level_file(assets):
    for path in sorted((assets / "levels").glob("*.json")):
        doc = json.loads(path.read_text(encoding="utf-8"))
        if doc.get("level") == 1:
            return path, doc
    raise SystemExit(f"{assets}/levels: no level 1")


def runner_problems(exe, env, scene, runner):
    """Plays `scene` until a little after the new runner's fall; what is wrong with its run."""
    fall = runner["schedule"][0][1] - runner["schedule"][-1][1]
    done = subprocess.run([exe, "--headless", "--scene", scene, "--seconds", str(fall + 1),
                           "--trace", "-"], env=env, capture_output=True, text=True)
    if done.returncode != 0:
        return [f"--scene {scene}: exit code {done.returncode}: {done.stderr[-2000:]}"]
    events = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
    mine = [e for e in events if e.get("object") == runner["name"]]
    ran = any(e.get("param") == "Run" and e.get("value") is True for e in mine)
    fell = [e["t"] for e in mine if e.get("param") == "Death" and e.get("value") is True]
    problems = []
    if not ran:
        problems.append(f"the new contestant {runner['name']} never ran in {scene}")
    if len(fell) != 1 or abs(fell[0] - fall) > 0.1:
        problems.append(f"the new contestant {runner['name']} fell at {fell}, not at {fall} s")
    return problems


class Scratch:
    """The scratch copy of the assets with the new level in it, and how to play it."""

    def __init__(self, args, tmp, level, shipped):
        self.exe, self.navbake, self.tmp = args.exe, args.navbake, Path(tmp)
        self.assets = self.tmp / "assets"
        self.env = dict(os.environ, REDLIGHT_ASSETS=str(self.assets))
        self.level, self.shipped = level, shipped

    def run(self, cmd):
        return subprocess.run([str(c) for c in cmd], env=self.env, capture_output=True, text=True)

    def failed(self, cmd):
        """What went wrong running `cmd`, or nothing."""
        done = self.run(cmd)
        if done.returncode == 0:
            return []
        return [f"{Path(str(cmd[0])).name} exited {done.returncode}: {done.stderr[-1500:]}"]


def check_scenes(s):
    return s.failed([sys.executable, GENERATE, "--check", "--assets", s.assets])


def check_navmeshes(s):
    return s.failed([s.navbake, "--assets", s.assets, "--check"])


def check_autoplay(s):
    done = s.run([s.exe, "--headless", "--autoplay"])
    out = done.stdout + done.stderr
    level, layout = s.level, s.level["layouts"][0]
    problems = [f"exit code {done.returncode}"] if done.returncode != 0 else []
    route = f"{s.shipped.win_scenes[-1]['scene']} > {layout['scene']} > {level['win_scene']}"
    if route not in out:
        problems.append(f"the route does not go {route}")
    if f'the game is won: "{level["win_scene"]}" reached' not in out:
        problems.append(f"the game does not end on {level['win_scene']}")
    if f"levels won:   {level['level']} of {level['level']}" not in out:
        problems.append("not every level was won")
    if "caught:       0 times" not in out:
        problems.append("the careful player was caught")
    # The ad controller's "Video failed to show" is an outcome it logs, not a fault.
    problems += [line for line in out.splitlines()
                 if line.startswith("[error]") and not line.startswith("[error] Video")]
    return problems


def check_goldens(s):
    """The shipped levels play as their golden traces say, byte for byte; the whole game plays
    as its golden traces say up to their end, and goes on into the new level."""
    problems = []
    for name, flags, script in check_traces.cases([row["scene"] for row in s.shipped.rows]):
        want = gzip.decompress((ROOT / "tests" / "golden" / f"{name}.jsonl.gz").read_bytes())
        got = check_traces.run_case(s.exe, flags, script, s.tmp, s.env)
        if name.startswith("autoplay"):
            if not (len(got) > len(want) and got.startswith(want)):
                problems.append(f"{name}: the golden trace is not the start of the game's now")
        elif got != want:
            problems.append(f"{name}: not its golden trace")
    return problems


def check_timeline(s):
    scene = s.level["layouts"][0]["scene"]
    problems = []
    for extra in ([], ["--autoplay"]):
        picture = s.tmp / f"{scene}{len(extra)}.svg"
        problems += s.failed([s.exe, "--headless", *extra, "--scene", scene, "--timeline", picture])
        if not picture.exists() or scene not in picture.read_text(encoding="utf-8"):
            problems.append(f"no timeline of {scene} drawn {' '.join(extra)}")
    return problems


def check_levels_doc(s):
    out = s.tmp / "docs"
    problems = s.failed([sys.executable, LEVELS_DOC, "--exe", s.exe, "--out", out])
    if problems:
        return problems
    text = (out / "levels.md").read_text(encoding="utf-8")
    return [f"levels.md has no part for {row['scene']}"
            for row in catalogue.levels(s.assets) if f"## {row['scene']}:" not in text]


# What walks the catalogue, each run with the new level present.
CHECKS = [
    ("the scene generator's check", check_scenes),
    ("the baked navigation meshes' check", check_navmeshes),
    ("the whole game played by autoplay", check_autoplay),
    ("the golden traces", check_goldens),
    ("the new level's timeline", check_timeline),
    ("the levels' doc", check_levels_doc),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--navbake", required=True)
    args = ap.parse_args()
    level = documented_level()
    layout = level["layouts"][0]
    shipped = catalogue.load(ROOT / "assets")
    if level["level"] != len(shipped.win_scenes) + 1:
        raise SystemExit(f"{DOC}: the recipe's level is {level['level']}, but the game ships "
                         f"{len(shipped.win_scenes)} levels: it must be the one after them")
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        s = Scratch(args, tmp, level, shipped)
        shutil.copytree(ROOT / "assets", s.assets)
        # 1. the file
        (s.assets / "levels" / f"level{level['level']}.json").write_text(json.dumps(level, indent=2))
        # 2. its scenes; 3. its navigation mesh
        subprocess.run([sys.executable, GENERATE, "--assets", s.assets], check=True)
        for scene in (layout["scene"], level["win_scene"]):
            if not (s.assets / "scenes" / f"{scene}.json").exists():
                raise SystemExit(f"the generator wrote no {scene}.json")
        subprocess.run([args.navbake, "--assets", s.assets], check=True, stdout=subprocess.DEVNULL)
        # 4. play, and everything else that walks the catalogue
        for name, check in CHECKS:
            problems += [f"{name}: {p}" for p in check(s)]

        # A new contestant row: one more entry in the first level's file, then its scenes again.
        first_file, first = first_level_file(s.assets)
        runner = new_runner(first["layouts"][0])
        first["layouts"][0]["contestants"].append(runner)
        first_file.write_text(json.dumps(first, indent=2))
        subprocess.run([sys.executable, GENERATE, "--assets", s.assets], check=True)
        problems += runner_problems(args.exe, s.env, first["layouts"][0]["scene"], runner)
    if problems:
        for p in problems:
            print("add_a_level: " + p, file=sys.stderr)
        return 1
    print(f"add_a_level: level {level['level']} ({layout['scene']}) added, played and followed by "
          f"{len(CHECKS)} checks of the catalogue; {runner['name']} added to "
          f"{first['layouts'][0]['scene']} and played")
    return 0


if __name__ == "__main__":
    sys.exit(main())
