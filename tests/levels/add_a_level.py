#!/usr/bin/env python3
"""A level and a contestant row added the way docs/level-files.md says, with no C++ and no
rebuild: the assets copied to a scratch folder, the level file of the docs written into its levels/
and one more runner written into the first level's file, the scene generator run on them, and the
game played by the built executable as it is. Its autoplay player must go on from the shipped last
level's win scene through the new level to its win scene, with nothing logged as an error; the new
runner must run in the first level and fall when its schedule says.

    add_a_level.py --exe build/default/src/redlight
"""
import argparse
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
sys.path.insert(0, str(ROOT / "tools" / "scenes"))
import catalogue  # noqa: E402  (the level files, read as the generator reads them)


def documented_level():
    """The level file of the docs' recipe (its one JSON block)."""
    blocks = re.findall(r"```json\n(.*?)```", DOC.read_text(encoding="utf-8"), re.S)
    if len(blocks) != 1:
        raise SystemExit(f"{DOC}: expected one JSON block (the new level's file), found {len(blocks)}")
    return json.loads(blocks[0])


def new_runner(layout):
    """One more runner for a shipped layout: it runs at once and falls six seconds in."""
    start = layout["countdown_start"]
    return {"name": "Anim9" + layout["code"], "target": layout["contestants"][0]["target"],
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    args = ap.parse_args()
    level = documented_level()
    layout = level["layouts"][0]
    shipped = catalogue.load(ROOT / "assets")
    if level["level"] != len(shipped.win_scenes) + 1:
        raise SystemExit(f"{DOC}: the recipe's level is {level['level']}, but the game ships "
                         f"{len(shipped.win_scenes)} levels: it must be the one after them")
    last_win = shipped.win_scenes[-1]["scene"]
    with tempfile.TemporaryDirectory() as tmp:
        assets = Path(tmp) / "assets"
        shutil.copytree(ROOT / "assets", assets)
        # 1. the file, and one more contestant row in the first level's
        (assets / "levels" / f"level{level['level']}.json").write_text(json.dumps(level, indent=2))
        first_file, first = first_level_file(assets)
        runner = new_runner(first["layouts"][0])
        first["layouts"][0]["contestants"].append(runner)
        first_file.write_text(json.dumps(first, indent=2))
        # 2. the scenes
        subprocess.run([sys.executable, str(ROOT / "tools" / "scenes" / "generate.py"), "--assets",
                        str(assets)], check=True)
        for scene in (layout["scene"], level["win_scene"]):
            if not (assets / "scenes" / f"{scene}.json").exists():
                raise SystemExit(f"the generator wrote no {scene}.json")
        # 3. play
        env = dict(os.environ, REDLIGHT_ASSETS=str(assets))
        done = subprocess.run([args.exe, "--headless", "--autoplay"], env=env,
                              capture_output=True, text=True)
        out = done.stdout + done.stderr
        problems = runner_problems(args.exe, env, first["layouts"][0]["scene"], runner)
        if done.returncode != 0:
            problems.append(f"exit code {done.returncode}")
        route = f"{last_win} > {layout['scene']} > {level['win_scene']}"
        if route not in out:
            problems.append(f"the route does not go {route}")
        if f'the game is won: "{level["win_scene"]}" reached' not in out:
            problems.append(f"the game does not end on {level['win_scene']}")
        if f"levels won:   {level['level']} of {level['level']}" not in out:
            problems.append("not every level was won")
        if "caught:       0 times" not in out:
            problems.append("the careful player was caught")
        # The ad controller's "Video failed to show" is an outcome it logs, not a fault.
        errors = [line for line in out.splitlines()
                  if line.startswith("[error]") and not line.startswith("[error] Video")]
        problems += errors
        if problems:
            print(out[-3000:])
            for p in problems:
                print("add_a_level: " + p, file=sys.stderr)
            return 1
    print(f"add_a_level: level {level['level']} ({layout['scene']}) added and played: {route}; "
          f"{runner['name']} added to {first['layouts'][0]['scene']} and played")
    return 0


if __name__ == "__main__":
    sys.exit(main())
