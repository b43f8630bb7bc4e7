#!/usr/bin/env python3
"""A level added the way docs/level-files.md says, with no C++ and no rebuild: the assets copied
to a scratch folder, the level file of the docs written into its levels/, the scene generator run
on it, and the whole game played by the built executable's autoplay player, which must go on from
the shipped last level's win scene through the new level to its win scene, with nothing logged as
an error.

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
        # 1. the file
        (assets / "levels" / f"level{level['level']}.json").write_text(json.dumps(level, indent=2))
        # 2. its scenes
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
        problems = []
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
    print(f"add_a_level: level {level['level']} ({layout['scene']}) added and played: {route}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
