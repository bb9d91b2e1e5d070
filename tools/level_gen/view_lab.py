#!/usr/bin/env python3
"""Offscreen pictures of the Lab from chosen viewpoints, for looking at the level as built.

    tools/level_gen/view_lab.py OUT_DIR [--lab build/lab] [--shot NAME] [--no-flashlight]

Each shot is one headless run of the game on a scratch content folder whose first scene is
the Lab itself plus a camera (and, as in play, a flashlight on it), with the start-up lights
switched on. Writes OUT_DIR/<shot>.png. Needs a build (and SDL's offscreen video driver).
"""
import argparse
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]

# name: (eye position, pitch, yaw, extra objects to switch on)
SHOTS = {
    "mutant_3m": ((0, 1.7, -27.0), 6, 180, [("Mutant", (0, 0, -30.0), 0)]),
    "mutant_attack": ((0, 1.7, -27.0), 10, 180, [("Mutant", (0, 0, -28.3), 0)]),
    "boss": ((0, 1.8, -150.0), 0, 180, [("Boss", (0, 0, -155.0), 0)]),
    "pistol_hands": ((0, 1.7, -27.0), 10, 150, [("Pistol", (0, 1.55, -27.5), 150)]),
    "pistol_behind": ((0, 1.7, -27.0), 14, 180, [("Pistol", (-0.18, 1.53, -27.42), 180)]),
    "cells": ((0, 1.8, 0.3), 8, 180, []),
    "cells_back": ((0, 1.7, -2.5), 5, 0, []),
    "corridor_a": ((0, 1.8, -4.0), 5, 180, []),
    "storage": ((-4.5, 1.8, -26.5), 12, 140, ["PlacedMutants"]),
    "lab1": ((6.5, 1.8, -39.5), 12, 220, []),
    "whiteboard": ((-4.8, 1.7, -50.8), 4, 180, []),
    "cold_room": ((-10.0, 1.7, -49.0), 10, 250, []),
    "office": ((10.0, 1.7, -46.5), 14, 135, []),
    "painted_wall": ((0, 1.7, -62.5), 4, 180, []),
    "lever_room": ((-3.5, 1.8, -69.5), 12, 160, []),
    "generator": ((6.5, 2.0, -79.5), 12, 225, []),
    "security": ((4.5, 1.7, -93.5), 10, 200, []),
    "archive": ((6.0, 1.8, -103.5), 12, 230, []),
    "lab2": ((-2.0, 1.8, -117.5), 8, 160, ["Demon"]),
    "passage": ((0, 1.8, -131.0), 4, 180, []),
    "arena_dark": ((0, 1.8, -147.5), 5, 180, []),
    "arena_lit": ((0, 1.8, -147.5), 5, 180, ["ArenaLights"]),
    "exit": ((0, 1.8, -171.5), 3, 180, []),
}


def place(objects, extra):
    """Templates (name, position, yaw) among a shot's extras are put into the view."""
    for i, e in enumerate(x for x in extra if isinstance(x, tuple)):
        template, pos, yaw = e
        objects.append({"template": template, "name": f"View{template}{i}", "position": list(pos),
                        "rotation": [0, yaw, 0]})


def switch_on(objects, names):
    for o in objects:
        if o.get("name") in names:
            o["active"] = True
        switch_on(o.get("children", []), names)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out")
    ap.add_argument("--lab", default=str(ROOT / "build" / "lab"))
    ap.add_argument("--shot", action="append", help="only these shots (repeatable)")
    ap.add_argument("--no-flashlight", action="store_true")
    ap.add_argument("--size", default="960x540")
    args = ap.parse_args()

    out = pathlib.Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)
    lab = json.loads((ROOT / "content" / "Lab.scene.json").read_text())
    failed = 0
    for name in args.shot or SHOTS:
        eye, pitch, yaw, extra = SHOTS[name]
        scene = json.loads(json.dumps(lab))
        switch_on(scene["objects"], {"EmergencyLights", *[x for x in extra if isinstance(x, str)]})
        place(scene["objects"], extra)
        cam = {"name": "ViewCamera", "position": list(eye), "rotation": [pitch, yaw, 0],
               "components": [{"type": "Camera", "fieldOfView": 62, "nearClip": 0.05, "farClip": 80, "depth": 10,
                                 "toneMapping": True, "vignette": 0.55, "bloom": 0.6}]}
        if not args.no_flashlight:
            cam["children"] = [{"name": "Flashlight", "position": [0.15, -0.1, 0], "components": [
                {"type": "Light", "kind": "Spot", "color": [1, 0.96, 0.88], "intensity": 6, "range": 14,
                 "spotAngle": 45}]}]
        scene["objects"].append(cam)
        with tempfile.TemporaryDirectory() as tmp:
            content = pathlib.Path(tmp)
            for entry in (ROOT / "content").iterdir():
                if entry.name != "scenes.json" and not entry.name.endswith(".scene.json"):
                    os.symlink(entry, content / entry.name)
            (content / "scenes.json").write_text(json.dumps({"scenes": ["View"]}))
            (content / "View.scene.json").write_text(json.dumps(scene))
            png = out / f"{name}.png"
            env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
            run = subprocess.run([args.lab, "--headless", "--content", str(content), "--size", args.size,
                                  "--seconds", "1.2", "--screenshot", f"1:{png}"],
                                 env=env, capture_output=True, text=True)
            ok = run.returncode == 0 and png.exists()
            print(f"{name}: {'ok' if ok else 'FAILED'} {png}")
            if not ok:
                failed += 1
                sys.stderr.write(run.stderr[-3000:])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
