#!/usr/bin/env python3
"""The rules' trace, pinned: runs the game headless for a fixed set of cases and compares each
trace, byte for byte, with the golden copy beside this script (gzip-compressed JSON Lines).

    check_traces.py --exe build/default/src/redlight            compare (exit 1 on a difference)
    check_traces.py --exe build/default/src/redlight --update   rewrite the golden copies

A difference prints the case, the first differing line of each side and how to see the rest.
Rewrite the golden copies only for a change that is meant to alter what the game does.
"""
import argparse
import gzip
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tools" / "scenes"))
import catalogue  # noqa: E402  (the level catalogue, read from the level files)

POSES = ["--trace-poses", "--trace-camera"]


def cases(levels=None):
    """(name, flags, input script or None), for the level scenes `levels` (default: the
    catalogue's). A standing player stays put until the time-out; a running player holds the stick
    forward from half a second in and is caught at the first watch; autoplay plays the whole
    game."""
    yield "autoplay", ["--autoplay", *POSES], None
    yield "autoplay_ads15", ["--autoplay", "--ad-seconds", "15"], None
    yield "autoplay_no_ads", ["--autoplay", "--ads", "unsupported"], None
    for level in levels if levels is not None else [r["scene"] for r in catalogue.levels()]:
        yield f"{level}_standing", ["--scene", level, "--seconds", "75", *POSES], None
        run = {"entries": [{"t": 0.5, "scene": level, "device": "touch", "left": [0, 1]}]}
        yield f"{level}_running", ["--scene", level, "--seconds", "75", *POSES], run


def run_case(exe, flags, script, workdir, env=None):
    """The trace of one case, played in `env` (default: this process's, on the project's assets
    unless REDLIGHT_ASSETS names others)."""
    out = Path(workdir) / "trace.jsonl"
    cmd = [exe, "--headless", *flags, "--trace", str(out)]
    if script is not None:
        path = Path(workdir) / "input.json"
        path.write_text(json.dumps(script))
        cmd += ["--input", str(path)]
    env = dict(os.environ if env is None else env)
    env.setdefault("REDLIGHT_ASSETS", catalogue.ASSETS)
    done = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} exited {done.returncode}: {done.stderr.decode()[-500:]}")
    return out.read_bytes()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--update", action="store_true")
    ap.add_argument("--only", help="run the cases whose name contains this")
    args = ap.parse_args()

    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, flags, script in cases():
            if args.only and args.only not in name:
                continue
            got = run_case(args.exe, flags, script, tmp)
            golden = HERE / f"{name}.jsonl.gz"
            if args.update:
                golden.write_bytes(gzip.compress(got, 9, mtime=0))
                print(f"wrote {golden.name}: {len(got.splitlines())} lines")
                continue
            if not golden.exists():
                failed += 1
                print(f"NO GOLDEN COPY: {name} (a new level? --update writes its copies)")
                continue
            want = gzip.decompress(golden.read_bytes())
            if got == want:
                print(f"same: {name}")
                continue
            failed += 1
            a, b = want.splitlines(), got.splitlines()
            i = next((k for k in range(min(len(a), len(b))) if a[k] != b[k]), min(len(a), len(b)))
            kept = Path(tempfile.gettempdir()) / f"redlight_{name}.jsonl"
            kept.write_bytes(got)
            print(f"DIFFERS: {name} at line {i + 1} ({len(a)} golden lines, {len(b)} now)")
            print(f"  golden: {a[i].decode() if i < len(a) else '<end>'}")
            print(f"  now:    {b[i].decode() if i < len(b) else '<end>'}")
            print(f"  the whole trace: {kept}; the golden: zcat {golden}")
    if not args.update:
        print(f"golden traces: {failed} differ")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
