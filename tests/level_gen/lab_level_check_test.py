#!/usr/bin/env python3
"""lab_level.py --check --scene on the level as it stands and on copies with one fault each:
door ids outside the doors table or given twice, and a player of the level's own."""
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
TOOL = ROOT / "tools" / "level_gen" / "lab_level.py"
LEVEL = (ROOT / "content" / "Lab.scene.json").read_text(encoding="utf-8")
DOOR4 = '"set": {"Doors": {"id": 4}}'
NAME4 = '"name": "Door04",'

CASES = [
    # what, replace, with, a piece of the report ("" for a sound level)
    ("the level as it stands", "", "", ""),
    ("door id 3 twice", DOOR4, '"set": {"Doors": {"id": 3}}', "/Doors/Door04: door id 3 is also /Doors/Door03's"),
    ("door id -1", DOOR4, '"set": {"Doors": {"id": -1}}', "/Doors/Door04: door id -1 is not in the doors table"),
    ("door id 10^6", DOOR4, '"set": {"Doors": {"id": 1000000}}', "door id 1000000 is not in the doors table"),
    ("a player in the level", NAME4, NAME4 + ' "children": [{"name": "Twin", "components": [{"type": "Player"}]}],',
     "/Doors/Door04/Twin: a player in the level"),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for what, old, new, report in CASES:
            text = LEVEL
            if old:
                assert old in text, what
                text = text.replace(old, new, 1)
            scene = pathlib.Path(tmp) / "Lab.scene.json"
            scene.write_text(text, encoding="utf-8")
            run = subprocess.run([sys.executable, str(TOOL), "--check", "--scene", str(scene)],
                                 capture_output=True, text=True)
            ok = (run.returncode == 0 and not run.stderr) if not report else (run.returncode == 1 and report in run.stderr)
            if not ok:
                failures += 1
                print(f"FAILED: {what}: exit {run.returncode}\n{run.stderr}")
    print(f"{len(CASES) - failures} of {len(CASES)} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
