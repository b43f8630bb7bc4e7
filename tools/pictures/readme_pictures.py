#!/usr/bin/env python3
"""Captures the README's pictures of the game's moments from the windowed game run offscreen
(SDL's offscreen driver), and writes them into docs/:

  signal_states_844x390.png, signal_states_640x360.png   rest, warning and the deadly second
  signal_colour_blind.png    the three badges as typical, protanopic and deuteranopic eyes see
                             them (Machado, Oliveira and Fernandes 2009, severity 1), with the
                             lightness (CIE L*) of each
  last_seconds.png           9 s left (the clock grown, amber) and the last turn's warning
  catch.png                  caught moving: +0.1 s, +1 s and +4 s (the game-over panel)
  finish.png                 a moment after the red line's contact
  win_scenes.png             the four win scenes, reached by the autoplay player
  crowds.png                 every level's crowd a second after its start, at 16:9
  crowd_fall.png             level 1's first watch, the player still among the crowd
  level.png, wide_21x9.png, game_over_buttons.png   level 1 at 16:9 as the robot turns, at 21:9
                             at rest, and the time-out's game-over panel

    readme_pictures.py --exe build/default/src/redlight [--only NAME]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(ROOT / "tools" / "scenes"))
import catalogue  # noqa: E402
import png  # noqa: E402

DOCS = ROOT / "docs"

# Linear-RGB matrices of colour vision with one kind of cone missing, severity 1.
PROTANOPIA = [[0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216],
              [-0.003882, -0.048116, 1.051998]]
DEUTERANOPIA = [[0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413],
                [-0.011820, 0.042940, 0.968881]]


def run(exe, args, workdir):
    # Each run as a first-time player's: its own settings folder, so the best runs an autoplay
    # run keeps never come back as ghosts in the pictures taken after it.
    with tempfile.TemporaryDirectory(dir=workdir) as config:
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy",
                   XDG_CONFIG_HOME=config, REDLIGHT_ASSETS=str(ROOT / "assets"))
        done = subprocess.run([exe, "--windowed", *args], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise RuntimeError(f"{exe} {' '.join(args)}: {done.stderr.decode()[-400:]}")


def shots(exe, workdir, size, scene, times, extra=()):
    """Pictures of `scene` at the scene times given, at `size`."""
    args = ["--size", size, "--scene", scene, *extra]
    paths = []
    for k, t in enumerate(times):
        path = Path(workdir) / f"shot{k}.png"
        args += ["--screenshot", str(t), str(path)]
        paths.append(path)
    run(exe, args, workdir)
    return [png.read(p) for p in paths]


def _linear(c):
    v = c / 255.0
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def _srgb(v):
    v = min(1.0, max(0.0, v))
    s = v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return int(round(s * 255))


def simulate(picture, matrix):
    out = png.Picture(picture.width, picture.height)
    table = [_linear(c) for c in range(256)]
    rgb, dst = picture.rgb, out.rgb
    for i in range(0, len(rgb), 3):
        r, g, b = table[rgb[i]], table[rgb[i + 1]], table[rgb[i + 2]]
        for k in range(3):
            m = matrix[k]
            dst[i + k] = _srgb(m[0] * r + m[1] * g + m[2] * b)
    return out


def lightness(picture):
    table = [_linear(c) for c in range(256)]
    rgb = picture.rgb
    y = sum(0.2126 * table[rgb[i]] + 0.7152 * table[rgb[i + 1]] + 0.0722 * table[rgb[i + 2]]
            for i in range(0, len(rgb), 3)) / (len(rgb) // 3)
    return 116 * y ** (1 / 3) - 16 if y > 0.008856 else 903.3 * y


def crop(picture, x0, y0, x1, y1):
    out = png.Picture(x1 - x0, y1 - y0)
    for y in range(y0, y1):
        out.rgb[(y - y0) * out.width * 3:(y - y0 + 1) * out.width * 3] = \
            picture.rgb[(y * picture.width + x0) * 3:(y * picture.width + x1) * 3]
    return out


def half(picture):
    """Half the size, each pixel the mean of four."""
    w, h = picture.width // 2, picture.height // 2
    out = png.Picture(w, h)
    src, dst, sw = picture.rgb, out.rgb, picture.width
    for y in range(h):
        for x in range(w):
            for c in range(3):
                a = ((2 * y) * sw + 2 * x) * 3 + c
                b = a + sw * 3
                dst[(y * w + x) * 3 + c] = (src[a] + src[a + 3] + src[b] + src[b + 3] + 2) // 4
    return out


def signal_states(exe, workdir):
    for size in ("844x390", "640x360"):
        frames = shots(exe, workdir, size, "Game1", [5, 8.2, 10.3], ["--dt", "0.05", "--frames", "210"])
        png.write(DOCS / f"signal_states_{size}.png", png.montage(frames, 3))
        if size != "844x390":
            continue
        # The badge's corner of each: typical, protanopic, deuteranopic.
        w = frames[0].width
        corners = [crop(f, w - 250, 0, w, 90) for f in frames]
        rows, report = [], {}
        for name, matrix in (("typical", None), ("protanopia", PROTANOPIA),
                             ("deuteranopia", DEUTERANOPIA)):
            seen = [c if matrix is None else simulate(c, matrix) for c in corners]
            report[name] = [round(lightness(crop(s, 40, 4, 250, 82)), 1) for s in seen]
            rows += seen
        png.write(DOCS / "signal_colour_blind.png", png.montage(rows, 3))
        print("badge lightness (L*; rest, warning, deadly):", json.dumps(report))


def last_seconds(exe, workdir):
    frames = shots(exe, workdir, "844x390", "Game1", [41, 46.5], ["--dt", "0.05", "--frames", "940"])
    png.write(DOCS / "last_seconds.png", png.montage(frames, 2))


def catch(exe, workdir):
    script = Path(workdir) / "run.json"
    script.write_text(json.dumps({"entries": [{"t": 0, "device": "touch", "left": [0, 1]}]}))
    frames = shots(exe, workdir, "844x390", "Game1", [10.1, 11, 14.05],
                   ["--dt", "0.05", "--input", str(script), "--frames", "283"])
    png.write(DOCS / "catch.png", png.montage(frames, 3))


def finish(exe, workdir):
    frames = shots(exe, workdir, "844x390", "Game1", [39.75], ["--autoplay", "--frames", "2400"])
    png.write(DOCS / "finish.png", frames[0])


def win_scenes(exe, workdir):
    frames = shots(exe, workdir, "844x390", "Menu", ["Win1@1.5", "Win2@1.5", "Win3@1.5", "Win4@1.9"],
                   ["--autoplay", "--ad-seconds", "0"])
    png.write(DOCS / "win_scenes.png", png.montage([half(f) for f in frames], 2))


def crowds(exe, workdir):
    frames = [shots(exe, workdir, "640x360", row["scene"], [1.0], ["--dt", "0.05", "--frames", "30"])[0]
              for row in catalogue.levels()]
    png.write(DOCS / "crowds.png", png.montage(frames, 3))
    # Level 1 run to just short of the first watch, then still: the crowd falls around the player.
    script = Path(workdir) / "run_then_freeze.json"
    script.write_text(json.dumps({"entries": [
        {"t": 0.5, "scene": "Game1", "device": "touch", "left": [0, 1]},
        {"t": 9.4, "scene": "Game1", "device": "touch", "left": [0, 0]}]}))
    png.write(DOCS / "crowd_fall.png", shots(exe, workdir, "960x540", "Game1", [10.6],
                                             ["--input", str(script), "--dt", "0.05", "--frames", "230"])[0])


def level_shapes(exe, workdir):
    for size, t, name in (("1280x720", 10.3, "level.png"), ("1680x720", 5, "wide_21x9.png")):
        png.write(DOCS / name, shots(exe, workdir, size, "Game1", [t], ["--dt", "0.05", "--frames", "220"])[0])
    png.write(DOCS / "game_over_buttons.png",
              shots(exe, workdir, "1280x720", "Game1", [54], ["--dt", "0.05", "--frames", "1100"])[0])


PICTURES = {"signal": signal_states, "last": last_seconds, "catch": catch, "finish": finish,
            "wins": win_scenes, "crowds": crowds, "level": level_shapes}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--exe", required=True)
    ap.add_argument("--only", choices=sorted(PICTURES))
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as workdir:
        for name, make in PICTURES.items():
            if args.only and name != args.only:
                continue
            make(os.path.abspath(args.exe), workdir)
            print(f"readme_pictures: {name} done")
    return 0


if __name__ == "__main__":
    sys.exit(main())
