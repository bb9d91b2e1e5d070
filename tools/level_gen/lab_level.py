#!/usr/bin/env python3
"""The laboratory level, described room by room; writes content/Lab.scene.json.

    tools/level_gen/lab_level.py            # writes the scene next to the other content
    tools/level_gen/lab_level.py --check    # builds it and reports, writes nothing
    tools/level_gen/lab_level.py --check --scene FILE   # reports on a scene file as it stands

The route runs towards -z, from the Cells at the origin to the Exit. Floors are at y = 0 and
the player's origin stands 1 m above the floor. Scripted pieces (doors, pickups, triggers,
levers, the panel, mutants, explosives) are copies of the template libraries under
content/templates; a piece whose template or component class is not in the repository yet is
left out and named in the report, so the scene loads at every stage. docs/lab-level.md lists
what is built; keep it in step with this file.
"""
import argparse
import json
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from lab_sounds import soundscape  # noqa: E402
from scene_kit import (HALF, WALL, Mat, Opening, Room, bars, box, boxes_on_shelf, collider, crate,  # noqa: E402
                       emergency_lamp, fmt, group, lamp, light, pipe, r, references, shape, shelf, table, text, walk)

ROOT = pathlib.Path(__file__).resolve().parents[2]

# The code typed into the security panel; the whiteboard in Lab 1 shows it.
PANEL_CODE = [3, 8, 5, 2]

# ---------------------------------------------------------------------------------------------
# Materials

CONCRETE_FLOOR = Mat((0.34, 0.34, 0.33), "concrete", 0.25)
TILE_FLOOR = Mat((0.5, 0.52, 0.52), "tiles", 0.5)
LAB_FLOOR = Mat((0.62, 0.64, 0.64), "tiles", 0.5)
GRID_FLOOR = Mat((0.38, 0.4, 0.42), "grid", 0.5)
CARPET = Mat((0.22, 0.24, 0.3), "noise", 0.7)
CELL_WALL = Mat((0.5, 0.53, 0.46), "grime", 0.35)
TILE_WALL = Mat((0.66, 0.7, 0.68), "tiles", 0.6)
DIRTY_TILE_WALL = Mat((0.5, 0.5, 0.44), "tiles", 1.0)
PANEL_WALL = Mat((0.44, 0.47, 0.5), "panels", 0.5)
WARM_PANEL_WALL = Mat((0.52, 0.46, 0.38), "panels", 0.5)
CONCRETE_WALL = Mat((0.46, 0.46, 0.44), "concrete", 0.175)
GRIME_WALL = Mat((0.46, 0.44, 0.38), "grime", 0.4)
COLD_WALL = Mat((0.55, 0.64, 0.7), "metal", 0.5)
CEILING = Mat((0.28, 0.28, 0.28), "concrete", 0.25)
CEILING_GRID = Mat((0.46, 0.47, 0.47), "grid", 0.5)
CEILING_PANELS = Mat((0.38, 0.4, 0.42), "panels", 0.5)

STRIPES = Mat((1, 1, 1), "stripes", 2.0)
DARK_TRIM = Mat((0.16, 0.17, 0.18), "metal", 1.0)
RUST_TRIM = Mat((0.3, 0.22, 0.16), "grime", 1.0)
METAL = Mat((0.42, 0.44, 0.46), "metal", 1.0)
DARK_METAL = Mat((0.22, 0.23, 0.25), "metal", 1.0)
SCREEN_GREEN = Mat((0.05, 0.08, 0.1), "screen", 2.0, emission=(0.2, 0.5, 0.6), glow=0.8)
FRAME = Mat((0.24, 0.25, 0.27), "metal", 1.0)
WHITE_BOARD = Mat((0.92, 0.93, 0.94))

WARM = (1.0, 0.82, 0.6)
COLD = (0.7, 0.85, 1.0)
SICK = (0.8, 1.0, 0.7)

# ---------------------------------------------------------------------------------------------
# Rooms, in the order of the route. Interiors (x and z ranges) leave a 0.2 m wall between rooms.

ROOMS = {r_.name: r_ for r_ in [
    Room("Cells", (-5, 5), (-3, 3), 3.0, CONCRETE_FLOOR, CELL_WALL, CEILING, RUST_TRIM),
    Room("CorridorA", (-1.5, 1.5), (-25.2, -3.2), 3.0, TILE_FLOOR, PANEL_WALL, CEILING_PANELS, DARK_TRIM),
    Room("Storage", (-6, 6), (-37.4, -25.4), 3.5, CONCRETE_FLOOR, CONCRETE_WALL, CEILING, STRIPES),
    Room("Cupboard", (6.2, 9.2), (-33, -29), 2.6, CONCRETE_FLOOR, GRIME_WALL, CEILING),
    Room("Lab1", (-9, 9), (-53.6, -37.6), 3.5, LAB_FLOOR, TILE_WALL, CEILING_GRID, DARK_TRIM),
    Room("ColdRoom", (-16.2, -9.2), (-52.6, -45.4), 3.0, GRID_FLOOR, COLD_WALL, CEILING_GRID),
    Room("Office", (9.2, 15.2), (-52.6, -45.4), 3.0, CARPET, WARM_PANEL_WALL, CEILING_PANELS, DARK_TRIM),
    Room("Maintenance", (-1.5, 1.5), (-68, -53.8), 3.0, GRID_FLOOR, GRIME_WALL, CEILING, STRIPES),
    Room("LeverRoom", (-5, 5), (-78, -68.2), 3.5, CONCRETE_FLOOR, CONCRETE_WALL, CEILING, STRIPES),
    Room("Generator", (-6, 8), (-92, -78.2), 4.5, GRID_FLOOR, CONCRETE_WALL, CEILING_GRID, STRIPES),
    Room("Security", (-6, 6), (-102, -92.2), 3.0, TILE_FLOOR, PANEL_WALL, CEILING_PANELS, DARK_TRIM),
    Room("Washroom", (6.2, 11.2), (-100, -94), 2.8, TILE_FLOOR, DIRTY_TILE_WALL, CEILING),
    Room("Archive", (-7, 7), (-116, -102.2), 3.5, CARPET, WARM_PANEL_WALL, CEILING_PANELS, DARK_TRIM),
    Room("Lab2", (-8, 8), (-132, -116.2), 3.5, LAB_FLOOR, DIRTY_TILE_WALL, CEILING_GRID, DARK_TRIM),
    Room("Passage", (-1.5, 1.5), (-146, -132.2), 3.0, CONCRETE_FLOOR, GRIME_WALL, CEILING, RUST_TRIM),
    Room("BossArena", (-11, 11), (-170, -146.2), 6.0, CONCRETE_FLOOR, CONCRETE_WALL, CEILING, STRIPES),
    Room("Exit", (-2, 2), (-182, -170.2), 3.0, CONCRETE_FLOOR, CONCRETE_WALL, CEILING, STRIPES),
]}

# Each room's reverb (platform/audio/reverb_preset.cpp): hard small rooms ring short, the long
# corridors flutter, the generator hall and the arena ring long, the cold room is bright metal.
REVERB = {"Cells": "cell", "CorridorA": "corridor", "Storage": "small_room", "Cupboard": "cell",
          "Lab1": "lab_room", "ColdRoom": "cold_store", "Office": "small_room", "Maintenance": "corridor",
          "LeverRoom": "small_room", "Generator": "hall", "Security": "small_room", "Washroom": "cell",
          "Archive": "small_room", "Lab2": "lab_room", "Passage": "corridor", "BossArena": "arena",
          "Exit": "corridor"}
for name_, preset_ in REVERB.items():
    ROOMS[name_].reverb = preset_

ROUTE = ["Cells", "CorridorA", "Storage", "Lab1", "ColdRoom", "Office", "Maintenance", "LeverRoom",
         "Generator", "Security", "Washroom", "Archive", "Lab2", "Passage", "BossArena", "Exit"]

DOOR_W, DOOR_H = 1.2, 2.2


def zline(a, b):
    """The middle of the wall between room a (north) and room b (south)."""
    return (ROOMS[a].z0 + ROOMS[b].z1) / 2


def xline(a, b):
    """The middle of the wall between room a (west) and room b (east)."""
    return (ROOMS[a].x1 + ROOMS[b].x0) / 2


class Door:
    """A door of the level: its opening, its id and the way it faces.

    `yaw` turns the door so that its panel slides (along its own +x) into solid wall and, for
    door 0, falls (along its own +z) into the room beyond."""

    def __init__(self, door_id, rooms, along, at, yaw, sign=None, locked_plug=False, line=None):
        self.id, self.rooms, self.along, self.at, self.yaw = door_id, rooms, along, at, yaw
        if line is None:
            line = zline(*rooms) if along == "x" else xline(*rooms)
        self.line = line
        self.sign, self.locked_plug = sign, locked_plug
        self.name = f"Door{door_id:02d}"

    @property
    def position(self):
        if self.along == "x":
            return (self.at, DOOR_H / 2, self.line)
        return (self.line, DOOR_H / 2, self.at)

    def opening(self):
        return Opening(self.name, self.along, self.line, self.at, DOOR_W, DOOR_H, "door")


DOORS = [
    Door(6, ("Cells", "CorridorA"), "x", 0, 180, sign="CORRIDOR A"),
    Door(0, ("CorridorA", "Storage"), "x", 0, 180, sign="STORAGE"),
    Door(10, ("Storage", "Cupboard"), "z", -31, 90, sign="SUPPLIES"),
    Door(1, ("Storage", "Lab1"), "x", 0, 180, sign="LAB 1"),
    Door(3, ("Lab1", None), "z", -41, -90, sign="SEALED", locked_plug=True, line=-9 - HALF),
    Door(2, ("ColdRoom", "Lab1"), "z", -49, -90, sign="COLD ROOM"),
    Door(4, ("Lab1", "Office"), "z", -49, 90, sign="OFFICE"),
    Door(12, ("Lab1", "Maintenance"), "x", 0, 180, sign="MAINTENANCE"),
    Door(5, ("LeverRoom", "Generator"), "x", 2, 180, sign="GENERATOR"),
    Door(9, ("Generator", "Security"), "x", 0, 180, sign="SECURITY"),
    Door(14, (None, "Security"), "z", -97, 90, sign="RESTRICTED", locked_plug=True, line=-6 - HALF),
    Door(13, ("Security", "Washroom"), "z", -97, 90, sign="WC"),
    Door(7, ("Security", "Archive"), "x", 0, 180, sign="ARCHIVE"),
    Door(8, ("Archive", "Lab2"), "x", 0, 180, sign="LAB 2"),
    Door(11, ("BossArena", "Exit"), "x", 0, 180, sign="EXIT"),
]
DOOR = {d.id: d for d in DOORS}

# The hole the C4 blasts in the painted wall at the end of the maintenance corridor.
HOLE_W, HOLE_H = 1.8, 2.4
HOLE_LINE = zline("Maintenance", "LeverRoom")

OPENINGS = [d.opening() for d in DOORS] + [
    Opening("Hole", "x", HOLE_LINE, 0, HOLE_W, HOLE_H, "hole"),
    Opening("Lab2Passage", "x", zline("Lab2", "Passage"), 0, 3.0, 3.0),
    Opening("ArenaMouth", "x", zline("Passage", "BossArena"), 0, 3.0, 3.0),
]

# ---------------------------------------------------------------------------------------------
# Triggers: id -> (room, centre, size). Sizes are the volume's full extents.

TRIGGERS = {
    1: ("CorridorA", (0, 1.5, -6.5), (3, 3, 2)),
    0: ("CorridorA", (0, 1.5, -22.0), (3, 3, 2)),
    2: ("Storage", (0, 1.5, -35.6), (4, 3, 2)),
    3: ("Lab1", (0, 1.5, -40.0), (4, 3, 2)),
    4: ("Lab1", (-6.5, 1.5, -40.2), (3, 3, 2.4)),
    5: ("Lab1", (6.5, 1.5, -40.2), (3, 3, 2.4)),
    6: ("Lab1", (0, 1.5, -51.8), (4, 3, 2)),
    17: ("Maintenance", (0, 1.5, -65.9), (3, 3, 3.6)),
    18: ("LeverRoom", (0, 1.2, -68.8), (1.8, 2.4, 1.2)),
    8: ("LeverRoom", (2, 1.5, -75.0), (4, 3, 2)),
    9: ("Generator", (3, 1.5, -82.5), (10, 3, 2)),
    7: ("Generator", (1, 1.5, -90.2), (6, 3, 2)),
    10: ("Security", (0, 1.5, -95.0), (4, 3, 2)),
    # Fully past the door it shuts, wall to wall: walking along a wall must not skip it (and
    # with it triggers 12 and 14 and the respawn point).
    13: ("Lab2", (0, 1.5, -118.4), (15.4, 3, 2.4)),
    11: ("Lab2", (0, 1.5, -124.5), (16, 3, 2)),
    12: ("Passage", (0, 1.5, -133.6), (3, 3, 2)),
    14: ("Passage", (0, 1.5, -139.8), (3, 3, 2)),
    15: ("Passage", (0, 1.5, -144.4), (3, 3, 2.8)),
    16: ("Exit", (0, 1.5, -176.5), (4, 3, 3)),
}

# Where each spawning trigger's enemies appear (facing back up the route, +z): ahead of a player
# crossing the volume the way the route goes, 7 to 12 m off, so they are seen coming. Each stands
# on the player's side of every door still shut when its trigger arms: 8 in the lever room
# (door 5 is shut until the key opens it), 7 in the generator room (door 9 removes every enemy
# when it opens).
SPAWNS = {
    0: (0, 0, -33.5), 2: (-5, 0, -36.6), 3: (0, 0, -52.5), 4: (-3.4, 0, -50.5), 5: (3.6, 0, -50.5),
    6: (0, 0, -63), 8: (4.2, 0, -71.4), 9: (6.5, 0, -90.5), 7: (-5.2, 0, -91.0), 10: (-4.5, 0, -101),
    13: (5, 0, -129), 12: (0, 0, -149.5), 15: (0, 0, -165),
}

# Respawn points: the player's origin stands 1 m above the floor; yaw 180 looks along the route.
RESPAWNS = {
    "R0": ("Cells", (0, 1, 0)),
    "res_01": ("LeverRoom", (-2.5, 1, -71)),
    "res_02": ("Security", (-3.5, 1, -97.5)),
    "R13": ("Lab2", (-5, 1, -120.5)),
}

SAMPLES = {  # sample number -> position (on tables and shelves, near the edge the player walks by)
    1: (-6.5, 1.02, -38.35), 2: (-3.0, 1.02, -42.8), 3: (3.2, 1.02, -42.8), 4: (6.5, 1.02, -38.35),
    5: (-3.4, 1.02, -46.8), 6: (3.6, 1.02, -46.8), 7: (0, 1.02, -44.5), 8: (8.2, 1.02, -44.5),
    9: (-8.2, 1.02, -44.5),
    10: (-15.58, 0.92, -47.0), 11: (-15.58, 0.92, -50.5), 12: (-12.5, 1.02, -51.85), 13: (-10.5, 1.02, -46.0),
    14: (11.6, 0.92, -50.85), 15: (14.68, 1.265, -46.5),
    16: (10.5, 1.045, -94.8), 17: (8.0, 0.12, -99.3),
    18: (-4.9, 0.92, -104.83), 19: (1.7, 0.92, -105.27), 20: (-5.5, 0.92, -108.83), 21: (2.5, 0.92, -109.27),
    22: (-4.0, 0.92, -112.83), 23: (1.0, 0.92, -112.83), 24: (-4.0, 1.02, -115.3),
}
KEYS = {1: (4.0, 0.915, -34.25), 2: (12.8, 0.815, -50.9)}
C4_AT = (-12.5, 0.95, -47.95)

LEVERS = {1: ((-4.92, 1.2, -74.0), 90), 2: ((7.92, 1.2, -85.0), -90)}
PANEL_AT = ((1.35, 1.3, ROOMS["Security"].z0 + 0.025), 0)
BARRIER_AT = (2, 0, ROOMS["LeverRoom"].z0 + 0.45)
LASER_Z = ROOMS["LeverRoom"].z0 + 1.1
GAS_AT = (1.0, 0, -137.2)
# Two flank door 0 on the Storage side, where the placed mutants crowd until it falls and run
# through after; one stands by the workbench where the second placed mutant waits.
BARRELS = [(-1.8, 0, -26.6), (1.8, 0, -26.4), (4.9, 0, -36.4)]
PLACED_MUTANTS = [(-3.4, 0, -33.6), (3.8, 0, -36.0)]
DEMON_AT = ((2.3, 0, -131.3), -19)  # beside the passage door, where the player looks crossing trigger 11

# ---------------------------------------------------------------------------------------------
# Props, lights and signs of each room.


def furnish():
    R = ROOMS
    # --- Cells: three barred cells along the north wall, an aisle to door 6.
    c = R["Cells"]
    front = -0.6
    c.props += [
        box("DividerW", (-1.75, 1.5, (front + c.z1) / 2), (0.2, 3, c.z1 - front), CELL_WALL),
        box("DividerE", (1.75, 1.5, (front + c.z1) / 2), (0.2, 3, c.z1 - front), CELL_WALL),
        bars("BarsWest", "x", front, c.x0, -1.85),
        bars("BarsMiddle", "x", front, -1.65, 1.65, gap=(-0.55, 0.55)),
        bars("BarsEast", "x", front, 1.85, c.x1),
        # The player's cell door, swung open against the bars.
        group("CellDoor", [bars("Bars", "z", 0, 0, 1.05, height=2.2)], (0.55, 0, front - 0.05), rotation=(0, 160, 0)),
        box("BunkMiddle", (-1.1, 0.45, 2.2), (0.8, 0.12, 1.9), Mat((0.35, 0.3, 0.25), "noise")),
        box("BunkWest", (-4.4, 0.45, 1.8), (0.9, 0.12, 1.9), Mat((0.35, 0.3, 0.25), "noise")),
        box("BunkEast", (4.4, 0.45, 1.8), (0.9, 0.12, 1.9), Mat((0.35, 0.3, 0.25), "noise")),
        box("Bucket", (1.2, 0.2, 2.6), (0.3, 0.4, 0.3), DARK_METAL),
        box("Drain", (0, 0.005, -1.8), (0.4, 0.01, 0.4), Mat((0.12, 0.12, 0.12), "grid", 4), solid=False),
        pipe("PipeNorth", (-5, 2.7, 2.8), (5, 2.7, 2.8)),
        pipe("PipeSouth", (-5, 2.75, -2.8), (5, 2.75, -2.8), 0.08),
    ]
    c.lights += [lamp("LampAisle", (2.5, 2.95, -1.8), WARM, 1.6, 6, flicker=0.15),
                 lamp("LampCell", (0, 2.95, 1.6), (1.0, 0.75, 0.5), 1.2, 4.5, size=(0.3, 0.06, 0.3))]

    # --- Corridor A: long, panelled, a row of ceiling lamps of which one has died.
    a = R["CorridorA"]
    a.props += [pipe("PipeLow", (a.x0 + 0.12, 2.6, a.z1), (a.x0 + 0.12, 2.6, a.z0), 0.1),
                pipe("PipeHigh", (a.x0 + 0.3, 2.8, a.z1), (a.x0 + 0.3, 2.8, a.z0), 0.16),
                pipe("Conduit", (a.x1 - 0.08, 2.85, a.z1), (a.x1 - 0.08, 2.85, a.z0), 0.06),
                crate("CrateA", (1.0, 0, -14.5), (0.8, 0.8, 0.8), 12),
                table("Gurney", (-0.95, 0, -17.5), 0.7, 1.9, 0.8, 0, METAL)]
    for i, z in enumerate((-8.5, -14.0, -19.5)):
        a.lights.append(lamp(f"Lamp{i}", (0, 2.95, z), WARM, 2.0, 6.5, flicker=0.25 if i == 1 else 0))

    # --- Storage: shelves and crates, the key on a workbench by the door to Lab 1.
    s = R["Storage"]
    for i, z in enumerate((-27.5, -30.5)):
        s.props.append(shelf(f"ShelfWest{i}", (s.x0 + 0.35, 0, z), 2.4, 0.6, 2.4, 90,
                             load=boxes_on_shelf(2.4, 2.4, 4, i + 1)))
    s.props += [
        shelf("ShelfMid", (-2.0, 0, -29.0), 3.0, 0.6, 2.0, 0, load=boxes_on_shelf(3.0, 2.0, 4, 5)),
        shelf("ShelfEast", (s.x1 - 0.35, 0, -34.5), 2.4, 0.6, 2.4, -90, load=boxes_on_shelf(2.4, 2.4, 4, 7)),
        crate("Crate0", (3.2, 0, -27.2), (1.2, 1.2, 1.2)),
        crate("Crate1", (3.3, 1.2, -27.2), (0.8, 0.8, 0.8), 20),
        crate("Crate2", (4.6, 0, -28.1), (1.0, 1.0, 1.0), -10),
        crate("Crate3", (-1.5, 0, -33.2), (1.0, 0.7, 1.4), 5, (0.32, 0.34, 0.26)),
        table("Workbench", (4.0, 0, -34.0 + 0.05), 1.8, 0.8, 0.9, 0),
        box("Pallet", (1.8, 0.07, -31.8), (1.2, 0.14, 1.0), Mat((0.45, 0.35, 0.22), "noise"), nav=True),
    ]
    s.lights += [lamp("LampNorth", (0, 3.45, -28.5), WARM, 2.4, 7.5), lamp("LampSouth", (0, 3.45, -34.5), WARM, 2.0, 7,
                                                                            flicker=0.2)]
    cb = R["Cupboard"]
    cb.props += [shelf("Shelf", (cb.x1 - 0.3, 0, -31), 3.4, 0.5, 2.2, -90, load=boxes_on_shelf(3.4, 2.2, 4, 9)),
                 box("Mop", (6.6, 0.6, -32.6), (0.05, 1.2, 0.05), Mat((0.5, 0.45, 0.3)), solid=False)]
    cb.lights.append(lamp("Bulb", (7.7, 2.55, -31), (1.0, 0.78, 0.5), 1.2, 4, size=(0.15, 0.1, 0.15), housing=False))

    # --- Lab 1: benches in rows, wall counters, the whiteboard by door 12.
    l1 = R["Lab1"]
    for i, (x, z) in enumerate(((-3.0, -43.2), (3.2, -43.2), (-3.4, -47.2), (3.6, -47.2))):
        l1.props.append(table(f"Bench{i}", (x, 0, z), 3.0, 0.9, 0.9, 0, Mat((0.8, 0.82, 0.84), "noise", 2)))
    l1.props += [
        table("CounterWest", (-8.55, 0, -44.5), 3.0, 0.8, 0.9, 90, Mat((0.75, 0.77, 0.78), "noise", 2)),
        table("CounterEast", (8.55, 0, -44.5), 3.0, 0.8, 0.9, 90, Mat((0.75, 0.77, 0.78), "noise", 2)),
        table("CounterNW", (-6.5, 0, -38.0), 3.0, 0.8, 0.9, 0, Mat((0.75, 0.77, 0.78), "noise", 2)),
        table("CounterNE", (6.5, 0, -38.0), 3.0, 0.8, 0.9, 0, Mat((0.75, 0.77, 0.78), "noise", 2)),
        table("Desk", (0, 0, -44.2), 1.2, 0.7, 0.9, 0, Mat((0.3, 0.32, 0.35), "metal", 2)),
        shelf("Cabinet", (6.8, 0, -53.25), 2.6, 0.5, 2.0, 180, load=boxes_on_shelf(2.6, 2.0, 4, 11, (0.6, 0.7, 0.75), "metal")),
    ]
    for i, (x, z) in enumerate(((-3.0, -43.2), (3.2, -43.2), (-3.4, -47.2), (3.6, -47.2))):
        for j, dx in enumerate((-0.9, -0.3, 0.6)):
            l1.props.append(shape(f"Flask{i}{j}", "Cylinder", (x + dx, 1.0, z + 0.1), (0.1, 0.2, 0.1),
                                  Mat((0.5, 0.8, 0.7, 0.6), "grid", 10, emission=(0.2, 0.6, 0.4), glow=0.4)))
        l1.props.append(box(f"Monitor{i}", (x + 1.1, 1.15, z - 0.2), (0.5, 0.35, 0.05), SCREEN_GREEN, solid=False))
    # The whiteboard on the south wall, left of door 12: the reader looks along -z.
    wb_z = l1.z0 + 0.03
    l1.props += [
        box("Whiteboard", (-4.8, 1.55, wb_z), (2.6, 1.3, 0.04), WHITE_BOARD, solid=False),
        box("WhiteboardFrame", (-4.8, 1.55, wb_z - 0.005), (2.7, 1.4, 0.03), FRAME, solid=False),
        box("WhiteboardTray", (-4.8, 0.88, wb_z + 0.06), (2.2, 0.04, 0.1), FRAME, solid=False),
        text("WhiteboardTitle", (-4.8, 2.0, wb_z + 0.023), 180, "SECURITY PANEL", 0.16, (0.1, 0.15, 0.45)),
        text("WhiteboardCode", (-4.8, 1.55, wb_z + 0.023), 180, "".join(str(d) for d in PANEL_CODE), 0.42,
             (0.6, 0.06, 0.05), bold=True),
        text("WhiteboardNote", (-4.8, 1.12, wb_z + 0.023), 180, "do not forget it again - M.", 0.09, (0.1, 0.1, 0.12)),
    ]
    l1.lights += [lamp(f"Lamp{i}", (x, 3.45, z), (0.95, 0.95, 1.0), 2.4, 7.5, flicker=0.3 if i == 3 else 0)
                  for i, (x, z) in enumerate(((-4, -41), (4, -41), (-4, -49), (4, -49.5)))]

    cr = R["ColdRoom"]
    cr.props += [
        shelf("RackWest", (cr.x0 + 0.35, 0, -47.0), 2.4, 0.6, 2.2, 90, Mat((0.6, 0.68, 0.72), "metal"),
              boxes_on_shelf(2.4, 2.2, 4, 13, (0.7, 0.75, 0.8), "metal")),
        shelf("RackWest2", (cr.x0 + 0.35, 0, -50.5), 2.4, 0.6, 2.2, 90, Mat((0.6, 0.68, 0.72), "metal"),
              boxes_on_shelf(2.4, 2.2, 4, 15, (0.7, 0.75, 0.8), "metal")),
        table("SampleTable", (-12.5, 0, -52.2 + 0.05), 2.0, 0.7, 0.9, 0, Mat((0.7, 0.78, 0.82), "metal", 2)),
        table("C4Table", (-12.5, 0, -47.7), 1.4, 0.7, 0.9, 0, Mat((0.5, 0.55, 0.6), "metal", 2)),
        table("Tray", (-10.5, 0, -45.8 + 0.05), 1.6, 0.6, 0.9, 0, Mat((0.7, 0.78, 0.82), "metal", 2)),
        box("Frost", (-12.7, 2.98, -49), (7.0, 0.02, 7.2), Mat((0.8, 0.9, 1.0, 0.35)), solid=False),
    ]
    cr.lights += [lamp("Lamp", (-12.7, 2.95, -49), COLD, 2.6, 7)]

    o = R["Office"]
    o.props += [
        table("Desk", (12.2, 0, -51.2), 2.0, 0.9, 0.8, 0, Mat((0.35, 0.24, 0.16), "noise", 2)),
        box("Chair", (12.2, 0.25, -50.2), (0.5, 0.5, 0.5), DARK_METAL),
        box("Screen", (12.6, 1.05, -51.45), (0.6, 0.4, 0.05), Mat((0.05, 0.06, 0.08), "screen", 2.5,
                                                                    emission=(0.3, 0.6, 0.9), glow=0.9), solid=False),
        shelf("Bookcase", (o.x1 - 0.3, 0, -46.5), 2.0, 0.5, 2.2, -90,
              Mat((0.35, 0.25, 0.17), "noise"), boxes_on_shelf(2.0, 2.2, 5, 17, (0.5, 0.2, 0.15), "noise"), levels=5),
        crate("FileBox", (10.0, 0, -52.0), (0.6, 0.4, 0.4), 8, (0.6, 0.55, 0.42)),
        box("Rug", (12.0, 0.005, -49.0), (3.0, 0.01, 2.0), Mat((0.35, 0.12, 0.1), "noise", 2), solid=False),
    ]
    o.lights += [lamp("DeskLamp", (11.5, 1.4, -51.3), (1.0, 0.7, 0.4), 2.0, 5, size=(0.2, 0.05, 0.2), housing=False),
                 lamp("Lamp", (12.2, 2.95, -47.5), WARM, 1.2, 5, flicker=0.35)]

    # --- Maintenance: pipes along both walls, the painted map on the end wall.
    m = R["Maintenance"]
    for i, (x, y, d) in enumerate(((m.x0 + 0.15, 0.5, 0.2), (m.x0 + 0.12, 2.3, 0.14), (m.x1 - 0.12, 2.6, 0.16),
                                   (m.x1 - 0.2, 0.35, 0.1))):
        m.props.append(pipe(f"Pipe{i}", (x, y, m.z1), (x, y, m.z0 + 0.1), d))
    m.props += [pipe("Valve", (m.x1 - 0.12, 1.2, -58), (m.x1 - 0.12, 2.6, -58), 0.1),
                box("Panel", (m.x1 - 0.06, 1.4, -61), (0.08, 0.7, 0.5), DARK_METAL),
                crate("Toolbox", (-1.0, 0, -62.5), (0.5, 0.3, 0.3), 30, (0.6, 0.12, 0.08))]
    # Paint on the wall round the hole: the level's plan in faded colours.
    face = m.z0 + 0.003
    paint = [((-1.3, 1.4), (0.3, 2.2), (0.6, 0.5, 0.2)), ((1.3, 1.4), (0.3, 2.2), (0.6, 0.5, 0.2)),
             ((0, 2.65), (2.8, 0.4), (0.2, 0.4, 0.55)), ((-1.25, 2.75), (0.4, 0.25), (0.6, 0.2, 0.15)),
             ((1.2, 2.6), (0.35, 0.3), (0.2, 0.5, 0.25))]
    for i, ((x, y), (w, h), col) in enumerate(paint):
        m.props.append(box(f"Paint{i}", (x, y, face), (w, h, 0.004), Mat(col, "grime", 1.0), solid=False))
    m.props.append(text("MapLabel", (0, 2.65, face + 0.004), 180, "B-2  LAYOUT", 0.14, (0.85, 0.85, 0.8)))
    m.lights += [lamp("Lamp0", (0, 2.95, -57), (0.9, 0.95, 0.8), 1.6, 6, flicker=0.4),
                 lamp("Lamp1", (0, 2.95, -64.5), (0.9, 0.95, 0.8), 1.8, 6)]

    # --- Lever room: the lever, the barrier and laser grid before door 5.
    lr = R["LeverRoom"]
    lr.props += [
        box("LeverPlate", (lr.x0 + 0.03, 1.2, -74.0), (0.04, 1.0, 0.7), STRIPES, solid=False),
        crate("Crate0", (3.8, 0, -69.5), (1.0, 1.0, 1.0), 15),
        crate("Crate1", (-4.0, 0, -77.0), (0.9, 0.9, 0.9), -20, (0.3, 0.32, 0.25)),
        box("LaserPostW", (0.9, 1.1, LASER_Z), (0.12, 2.2, 0.12), DARK_METAL),
        box("LaserPostE", (3.1, 1.1, LASER_Z), (0.12, 2.2, 0.12), DARK_METAL),
        pipe("PipeHigh", (lr.x0, 3.1, -70), (lr.x1, 3.1, -70), 0.2),
    ]
    lr.lights += [lamp("Lamp0", (-2, 3.45, -72), WARM, 2.0, 7), lamp("Lamp1", (2, 3.45, -76), (1.0, 0.6, 0.4), 1.6,
                                                                      6, flicker=0.3)]

    # --- Generator room: two generator blocks, cable trays, the second lever on the east wall.
    g = R["Generator"]
    g.props += [
        box("GeneratorA", (-3.2, 1.1, -83.5), (2.4, 2.2, 3.6), Mat((0.3, 0.4, 0.3), "metal")),
        box("GeneratorB", (-3.2, 1.1, -88.0), (2.4, 2.2, 3.0), Mat((0.3, 0.4, 0.3), "metal")),
        box("GenStripeA", (-3.2, 2.25, -83.5), (2.45, 0.1, 3.65), STRIPES, solid=False),
        box("GenStripeB", (-3.2, 2.25, -88.0), (2.45, 0.1, 3.05), STRIPES, solid=False),
        box("Switchboard", (g.x1 - 0.25, 1.2, -81.5), (0.4, 2.4, 2.0), DARK_METAL),
        box("LeverPlate", (g.x1 - 0.03, 1.2, -85.0), (0.04, 1.0, 0.7), STRIPES, solid=False),
        pipe("Exhaust", (-3.2, 2.2, -83.5), (-3.2, 4.5, -83.5), 0.4),
        pipe("CableTray", (g.x0 + 0.2, 3.6, g.z1), (g.x0 + 0.2, 3.6, g.z0), 0.25),
        pipe("CableTray2", (g.x1 - 0.2, 3.9, g.z1), (g.x1 - 0.2, 3.9, g.z0), 0.2),
        crate("Drum", (5.5, 0, -90.6), (0.8, 1.0, 0.8), 0, (0.2, 0.3, 0.45)),
        text("Danger", (-3.2, 1.5, -81.68), 180, "DANGER\nHIGH VOLTAGE", 0.14, (0.9, 0.75, 0.1), (0.5, 0.4, 0.05), 0.3,
             bold=True),
    ]
    # Cooling ribs along the generators' sides and a cable from each to the switchboard.
    for name, z0, z1 in (("A", -85.3, -81.7), ("B", -89.5, -86.5)):
        n = int((z1 - z0) / 0.3)
        for i in range(n):
            z = z0 + 0.15 + i * 0.3
            g.props.append(box(f"Rib{name}{i}", (-1.97, 1.1, z), (0.06, 1.6, 0.08), DARK_METAL, solid=False))
        g.props.append(pipe(f"Cable{name}", (-2.0, 0.15, (z0 + z1) / 2), (g.x1 - 0.5, 0.15, (z0 + z1) / 2), 0.1,
                            Mat((0.1, 0.1, 0.1))))
    for i, z in enumerate((-81.0, -81.5, -82.0)):
        g.props.append(shape(f"Gauge{i}", "Cylinder", (g.x1 - 0.46, 1.7, z), (0.16, 0.02, 0.16),
                             Mat((0.8, 0.8, 0.7), emission=(0.9, 0.8, 0.3), glow=0.6), rotation=(0, 0, 90)))
    g.lights += [lamp("Lamp0", (2, 4.45, -81.5), (0.9, 0.9, 0.75), 2.6, 8),
                 lamp("Lamp1", (2, 4.45, -88.5), (0.9, 0.9, 0.75), 2.2, 8, flicker=0.2),
                 light("GenGlow", (-1.7, 1.0, -85.5), (0.4, 1.0, 0.5), 0.8, 3.5, flicker=0.2)]

    # --- Security: desks with monitors, lockers, the code panel beside door 7.
    sc = R["Security"]
    sc.props += [
        table("Console", (-3.0, 0, -93.2), 3.0, 0.8, 0.9, 0, Mat((0.25, 0.27, 0.3), "metal", 2)),
        shelf("Lockers", (sc.x0 + 0.3, 0, -100.0), 2.4, 0.5, 2.0, 90, Mat((0.35, 0.4, 0.45), "metal"), []),
        box("PanelFrame", (1.35, 1.3, sc.z0 + 0.01), (0.7, 0.8, 0.02), STRIPES, solid=False),
    ]
    for i in range(3):
        sc.props.append(box(f"Monitor{i}", (-4.0 + i * 1.0, 1.2, -93.45), (0.8, 0.5, 0.05),
                            Mat((0.05, 0.06, 0.08), "screen", 1.6, emission=(0.3, 0.7, 0.5), glow=0.9), solid=False))
    sc.lights += [lamp("Lamp0", (-2, 2.95, -95), (0.85, 0.9, 1.0), 2.0, 7),
                  lamp("Lamp1", (2, 2.95, -100), (0.85, 0.9, 1.0), 1.8, 6, flicker=0.25),
                  light("ScreenGlow", (-3, 1.3, -93.9), (0.3, 0.8, 0.6), 0.8, 3)]
    w = R["Washroom"]
    w.props += [
        box("Sink", (10.5, 0.85, -94.6), (0.9, 0.15, 0.5), Mat((0.8, 0.82, 0.8), "noise")),
        box("Mirror", (10.5, 1.6, -94.03), (0.8, 0.6, 0.02), Mat((0.6, 0.65, 0.7), "metal"), solid=False),
        box("Stall0", (8.6, 1.0, -98.6), (0.06, 2.0, 2.6), DARK_TRIM),
        box("Stall1", (10.0, 1.0, -98.6), (0.06, 2.0, 2.6), DARK_TRIM),
        box("Toilet", (10.6, 0.25, -99.5), (0.45, 0.5, 0.6), Mat((0.85, 0.86, 0.84))),
    ]
    w.lights.append(lamp("Lamp", (8.7, 2.75, -96), (0.9, 1.0, 0.85), 1.4, 5, flicker=0.5))

    # --- Archive: rows of shelves, samples on the boards facing the aisles.
    ar = R["Archive"]
    for i, z in enumerate((-104.8, -108.8, -112.8)):
        for j, x in enumerate((-4.9, 1.7)):
            ar.props.append(shelf(f"Shelf{i}{j}", (x, 0, z - 0.25), 4.0, 0.5, 2.2, 0, Mat((0.35, 0.26, 0.18), "noise"),
                                  boxes_on_shelf(4.0, 2.2, 4, 20 + i * 2 + j, (0.55, 0.5, 0.4), "noise")))
    ar.props += [table("ReadingDesk", (-4.0, 0, -115.6 + 0.05), 1.6, 0.6, 0.9, 0, Mat((0.35, 0.24, 0.16), "noise"))]
    ar.lights += [lamp(f"Lamp{i}", (x, 3.45, z), WARM, 1.8, 6.5, flicker=0.3 if i == 2 else 0)
                  for i, (x, z) in enumerate(((-2, -106.5), (3, -110.5), (-2, -114.0)))]

    # --- Lab 2: wrecked benches, a specimen tank, the demon's corner, the way to the arena.
    l2 = R["Lab2"]
    l2.props += [
        table("Bench0", (-4.5, 0, -127.5), 3.0, 0.9, 0.9, 10, Mat((0.7, 0.72, 0.7), "grime", 2)),
        table("Bench1", (4.0, 0, -121.5), 3.0, 0.9, 0.9, -8, Mat((0.7, 0.72, 0.7), "grime", 2)),
        crate("Overturned", (-6.5, 0, -118.0), (1.0, 0.9, 1.4), 35, (0.5, 0.52, 0.5)),
        shape("Tank", "Cylinder", (6.6, 1.3, -118.0), (1.2, 2.6, 1.2), Mat((0.3, 0.7, 0.5, 0.45),
                                                                           emission=(0.2, 0.8, 0.4), glow=0.5)),
        box("TankBase", (6.6, 0.1, -118.0), (1.4, 0.2, 1.4), DARK_METAL),
        {"name": "TankBlocker", "position": [6.6, 1.3, -118.0], "components": [collider((1.2, 2.6, 1.2))]},
        box("Blood", (1.5, 0.004, -126.0), (1.6, 0.008, 1.0), Mat((0.3, 0.02, 0.02), "grime"), solid=False),
        box("Blood2", (-2.5, 0.004, -121.0), (0.8, 0.008, 1.3), Mat((0.28, 0.02, 0.02), "grime"), solid=False),
    ]
    l2.lights += [lamp("Lamp0", (-3, 3.45, -119.5), (0.85, 1.0, 0.8), 1.4, 6.5, flicker=0.6),
                  lamp("Lamp1", (3, 3.45, -127.0), (0.85, 1.0, 0.8), 1.2, 6, flicker=0.45),
                  light("TankGlow", (6.6, 1.5, -119.5), (0.3, 1.0, 0.5), 0.9, 4)]

    p = R["Passage"]
    p.props += [pipe("Pipe0", (p.x0 + 0.12, 2.5, p.z1), (p.x0 + 0.12, 2.5, p.z0), 0.14),
                pipe("Pipe1", (p.x1 - 0.12, 0.4, p.z1), (p.x1 - 0.12, 0.4, p.z0), 0.1),
                box("WarningSign", (p.x0 + 0.015, 1.6, -135.5), (0.02, 0.5, 0.8), STRIPES, solid=False)]
    p.lights += [lamp("Lamp0", (0, 2.95, -135), SICK, 1.2, 5, flicker=0.5)]

    # --- Boss arena: a tall hall with pillars; its own lights wait for trigger 15.
    b = R["BossArena"]
    for i, (x, z) in enumerate(((-6, -152), (6, -152), (-6, -163), (6, -163))):
        b.props.append(box(f"Pillar{i}", (x, 3, z), (1.0, 6, 1.0), CONCRETE_WALL))
        b.props.append(box(f"PillarBand{i}", (x, 0.6, z), (1.04, 1.2, 1.04), STRIPES, solid=False))
    b.props += [crate("Crate0", (-9.0, 0, -168.0), (1.4, 1.4, 1.4), 10),
                crate("Crate1", (9.2, 0, -148.5), (1.2, 1.2, 1.2), -15),
                box("Catwalk", (0, 4.0, -169.2), (10, 0.12, 1.4), Mat((0.35, 0.36, 0.38), "grid", 2), solid=False),
                pipe("PipeHigh0", (b.x0, 5.4, -150), (b.x1, 5.4, -150), 0.3),
                pipe("PipeHigh1", (b.x0, 5.6, -166), (b.x1, 5.6, -166), 0.3)]
    b.lights += [light("Glow", (0, 5.0, -158), (0.5, 0.15, 0.1), 1.0, 9)]

    e = R["Exit"]
    # The way out: a steel door standing open on a grey dawn, its light spilling in over the steps.
    sky = Mat((0.4, 0.45, 0.5), emission=(0.3, 0.36, 0.44), glow=0.8)
    horizon = Mat((0.7, 0.66, 0.6), emission=(0.85, 0.74, 0.6), glow=0.9)
    ground = Mat((0.12, 0.13, 0.12), "concrete", 0.5, emission=(0.1, 0.11, 0.1), glow=0.5)
    treeline = Mat((0.03, 0.035, 0.04))
    frame = Mat((0.2, 0.21, 0.22), "metal", 2)
    e.props += [box("Sky", (0, 1.95, e.z0 + 0.03), (1.6, 1.3, 0.04), sky, solid=False),
                box("Horizon", (0, 1.1, e.z0 + 0.03), (1.6, 0.4, 0.04), horizon, solid=False),
                box("Treeline", (0, 1.0, e.z0 + 0.05), (1.6, 0.22, 0.02), treeline, solid=False),
                box("Outside", (0, 0.6, e.z0 + 0.03), (1.6, 0.4, 0.04), ground, solid=False),
                box("JambW", (-0.9, 1.3, e.z0 + 0.1), (0.2, 2.6, 0.2), frame, solid=False),
                box("JambE", (0.9, 1.3, e.z0 + 0.1), (0.2, 2.6, 0.2), frame, solid=False),
                box("Lintel", (0, 2.7, e.z0 + 0.1), (2.0, 0.2, 0.2), frame, solid=False),
                box("Leaf", (-1.35, 1.35, e.z0 + 0.55), (0.06, 2.4, 1.0), Mat((0.3, 0.32, 0.3), "panels", 1.2),
                    solid=False, rotation=(0, 20, 0)),
                box("Threshold", (0, 0.41, e.z0 + 0.25), (1.6, 0.02, 0.3), Mat((0.5, 0.52, 0.5), "metal", 3),
                    solid=False),
                box("Step0", (0, 0.1, -180.6), (4.0, 0.2, 0.7), CONCRETE_FLOOR),
                box("Step1", (0, 0.3, -181.3), (4.0, 0.2, 0.7), CONCRETE_FLOOR)]
    e.lights += [light("Daylight", (0, 2.2, -181.0), (0.8, 0.86, 0.95), 4.0, 9),
                 lamp("Lamp", (0, 2.95, -173), WARM, 1.6, 5)]


def door_dressing():
    """Frames round every door and a sign over it, on the side the route approaches from."""
    out = []
    for d in DOORS:
        frame = []
        deep = WALL + 0.1
        if d.along == "x":
            for k, dx in enumerate((-DOOR_W / 2 - 0.06, DOOR_W / 2 + 0.06)):
                frame.append(box(f"Jamb{k}", (dx, DOOR_H / 2 + 0.05, 0), (0.12, DOOR_H + 0.1, deep), FRAME, solid=False))
            frame.append(box("Head", (0, DOOR_H + 0.06, 0), (DOOR_W + 0.24, 0.12, deep), FRAME, solid=False))
            pos = (d.at, 0, d.line)
        else:
            for k, dz in enumerate((-DOOR_W / 2 - 0.06, DOOR_W / 2 + 0.06)):
                frame.append(box(f"Jamb{k}", (0, DOOR_H / 2 + 0.05, dz), (deep, DOOR_H + 0.1, 0.12), FRAME, solid=False))
            frame.append(box("Head", (0, DOOR_H + 0.06, 0), (deep, 0.12, DOOR_W + 0.24), FRAME, solid=False))
            pos = (d.line, 0, d.at)
        if d.sign:
            # The reader comes from the room of the pair that is earlier on the route.
            order = [ROUTE.index(n) if n in ROUTE else len(ROUTE) for n in d.rooms if n]
            first = ROOMS[[n for n in d.rooms if n][order.index(min(order))]]
            if d.along == "x":
                side = 1 if first.z0 > d.line - 0.01 else -1
                yaw = 180 if side > 0 else 0
                spot = (0, DOOR_H + 0.35, side * (WALL / 2 + 0.004))
            else:
                side = 1 if first.x0 > d.line - 0.01 else -1
                yaw = -90 if side > 0 else 90
                spot = (side * (WALL / 2 + 0.004), DOOR_H + 0.35, 0)
            frame.append(text("Sign", spot, yaw, d.sign, 0.15, (0.8, 0.8, 0.75), (0.5, 0.5, 0.45), 0.4, bold=True))
        if d.locked_plug:
            # Sealed doors: a slab of wall just behind the panel, so the gap never shows outside.
            if d.along == "z":
                out_side = -1 if d.id == 3 or d.id == 14 else 1
                frame.append(box("Backing", (out_side * (WALL / 2 + 0.05), 1.2, 0), (0.1, 2.4, DOOR_W + 0.4), CONCRETE_WALL))
        out.append(group(f"Frame{d.id:02d}", frame, pos))
    return out


def emergency_lights():
    """The red flickering lamps switched on at the level's start (Events.objects[2])."""
    spots = [  # (position on a wall, yaw: the way the lamp faces)
        ((0, 2.5, ROOMS["Cells"].z1 - 0.05), 180), ((-1.45, 2.4, -11.0), 90), ((1.45, 2.4, -20.0), -90),
        ((-5.95, 2.6, -31.5), 90), ((5.95, 2.6, -36.0), -90), ((-8.95, 2.8, -48.0), 90), ((8.95, 2.8, -41.5), -90),
        ((-1.45, 2.4, -60.0), 90), ((4.95, 2.6, -72.0), -90), ((-5.95, 3.2, -80.5), 90), ((5.95, 2.6, -97.0), -90),
        ((6.95, 2.8, -106.0), -90), ((-7.95, 2.8, -124.0), 90), ((1.45, 2.4, -141.0), -90),
    ]
    return [emergency_lamp(f"Emergency{i:02d}", p, yaw) for i, (p, yaw) in enumerate(spots)]


def arena_lights():
    """The boss arena's floodlights, off until trigger 15 makes them active."""
    b = ROOMS["BossArena"]
    out = []
    for i, (x, z) in enumerate(((-6, -151), (6, -151), (-6, -159), (6, -159), (0, -166))):
        flood = lamp(f"Flood{i}", (x, 4.6, z), (1.0, 0.92, 0.8), 9.0, 12, size=(1.2, 0.08, 0.5))
        # Hung on a rod from the 6 m ceiling, so the floor gets the light.
        flood["children"].append(box("Rod", (0, (b.height - 4.6) / 2, 0), (0.05, b.height - 4.6, 0.05), DARK_METAL,
                                     solid=False))
        out.append(flood)
    out.append(light("RedWash", (0, 2.0, -168.5), (1.0, 0.15, 0.1), 2.5, 9, flicker=0.4, rate=3))
    return out


# ---------------------------------------------------------------------------------------------
# Scripted pieces, from the template libraries.

class Catalogue:
    """What the repository offers right now: template names and component classes."""

    def __init__(self):
        self.templates = {}
        for lib in sorted((ROOT / "content" / "templates").glob("*.templates.json")):
            name = lib.name[: -len(".templates.json")]
            for t in json.loads(lib.read_text()).get("templates", {}):
                self.templates[t] = name
        self.classes = set()
        for src in list((ROOT / "game").rglob("*.cpp")) + list((ROOT / "platform").rglob("*.cpp")):
            self.classes.update(re.findall(r"LAB_COMPONENT\((\w+)\)", src.read_text(errors="replace")))
        self.missing = set()

    def has(self, template):
        if template in self.templates:
            return True
        self.missing.add(f"template {template}")
        return False

    def has_class(self, cls):
        if cls in self.classes:
            return True
        self.missing.add(f"component {cls}")
        return False


def place(cat, template, name, pos, yaw=0, oid=None, sets=None, children=None, active=True):
    if not cat.has(template):
        return None
    o = {"template": template, "id": oid or name, "name": name, "position": r(pos)}
    if not active:
        o["active"] = False
    if yaw:
        o["rotation"] = [0, r(yaw), 0]
    if sets:
        o["set"] = sets
    if children:
        o["children"] = children
    return o


def mark(name, pos, yaw=0, oid=None):
    o = {"id": oid or name, "name": name, "position": r(pos)}
    if yaw:
        o["rotation"] = [0, r(yaw), 0]
    return o


def scripted(cat):
    groups = {}
    doors = []
    for d in DOORS:
        sets = {"Doors": {"id": d.id}}
        if d.id == 0:
            sets["Doors"]["relatedObject"] = "@Trigger00"
        if d.id == 7:
            sets["Doors"]["relatedObject"] = "@CodePanel"
        doors.append(place(cat, "Door", d.name, d.position, d.yaw, sets=sets))
    groups["Doors"] = doors

    pickups = [place(cat, "KeyPickup", f"Key{k}", p) for k, p in KEYS.items()]
    pickups += [place(cat, "SamplePickup", f"Sample{n:02d}", p) for n, p in SAMPLES.items()]
    pickups.append(place(cat, "C4Pickup", "C4Bomb", C4_AT))
    groups["Pickups"] = pickups

    mutant = {"template": "Mutant"} if cat.has("Mutant") else None
    boss = {"template": "Boss"} if cat.has("Boss") else None
    triggers = []
    for tid, (room, centre, size) in sorted(TRIGGERS.items()):
        ev = {"id": tid}
        if tid in SPAWNS:
            prefab = boss if tid == 15 else mutant
            if prefab:
                ev["prefabs"] = [prefab]
                ev["positions"] = [f"@Spawn{tid:02d}"]
        related = {0: "@Trigger01", 12: "@Trigger13", 14: "@Trigger12", 13: "@Door08"}
        if tid in related:
            ev["go_related"] = related[tid]
        events = {0: "@Door00", 13: "@R13", 15: "@ArenaLights"}
        if tid in events:
            ev["objectEvent"] = events[tid]
        triggers.append(place(cat, "TriggerVolume", f"Trigger{tid:02d}", centre,
                              sets={"TriggerEvent": ev, "BoxCollider": {"size": r(size)}}))
    groups["Triggers"] = triggers
    groups["SpawnPoints"] = [mark(f"Spawn{tid:02d}", p) for tid, p in sorted(SPAWNS.items())]
    groups["RespawnPoints"] = [place(cat, "RespawnPoint", name, p, 180) or mark(name, p, 180)
                               for name, (room, p) in RESPAWNS.items()]

    interactive = []
    lr = ROOMS["LeverRoom"]
    barrier = group("Barrier", [
        box("Frame", (0, 0.7, 0), (1.9, 1.4, 0.12), STRIPES, nav=False),
        box("Foot0", (-0.85, 0.05, 0), (0.12, 0.1, 0.6), DARK_METAL, solid=False),
        box("Foot1", (0.85, 0.05, 0), (0.12, 0.1, 0.6), DARK_METAL, solid=False),
    ], BARRIER_AT, oid="Barrier")
    lasers = []
    for i, y in enumerate((0.35, 0.75, 1.15, 1.55, 1.95)):
        beam = box(f"Laser{i}", (2, y, LASER_Z), (2.1, 0.025, 0.025),
                   Mat((1, 0.1, 0.1), emission=(1, 0.05, 0.05), glow=4), nav=False)
        beam["id"] = f"Laser{i}"
        lasers.append(beam)
    laser_glow = light("LaserGlow", (2, 1.1, LASER_Z + 0.3), (1, 0.1, 0.08), 1.2, 3.5, flicker=0.1, rate=14)
    laser_glow["id"] = "LaserGlow"
    lasers.append(laser_glow)
    interactive += [barrier, group("LaserGrid", lasers, oid="LaserGrid")]
    lever1, lever1_yaw = LEVERS[1]
    interactive.append(place(cat, "Lever", "Lever1", lever1, lever1_yaw, sets={"Object_Event": {
        "id": 1, "parentObject": "@Barrier", "lab1Objects": [f"@Laser{i}" for i in range(5)] + ["@LaserGlow"]}}))
    lever2, lever2_yaw = LEVERS[2]
    interactive.append(place(cat, "Lever", "Lever2", lever2, lever2_yaw, sets={"Object_Event": {"id": 2}}))
    panel_at, panel_yaw = PANEL_AT
    interactive.append(place(cat, "CodePanel", "CodePanel", panel_at, panel_yaw,
                             sets={"Panel_Puzzle": {"code_panel": PANEL_CODE}}))
    # The painted wall: the C4 spot on the corridor side, loose pieces filling the hole.
    # The spot goes with the blast: kept out of the navmesh, so the mesh runs through the hole.
    # Its charge is the weapons library's wall charge (with the blast), hung in front of it.
    charge = place(cat, "C4Charge", "WallCharge", (0, 0, 0.1))
    spot_sets = {"BoxCollider": {"navStatic": False}}
    if charge:
        spot_sets["Object_Event"] = {"parentObject": "@WallCharge"}
    interactive.append(place(cat, "C4Spot", "C4Spot", (0, 1.2, ROOMS["Maintenance"].z0 + 0.1), sets=spot_sets,
                             children=[charge] if charge else None))
    pieces = []
    if cat.has("WallPiece"):
        for row, y in enumerate((0.3, 0.9, 1.5, 2.1)):
            for col, x in enumerate((-0.45, 0.45)):
                # Turned round: the blast pushes each piece along its own forward, into the lever room.
                pieces.append(place(cat, "WallPiece", f"WallPiece{row}{col}", (x, y, HOLE_LINE), 180))
    interactive.append(group("PaintedWallPieces", pieces))
    groups["Interactive"] = interactive

    hazards = [place(cat, "ExplosiveBarrel", f"Barrel{i}", p) for i, p in enumerate(BARRELS)]
    hazards.append(place(cat, "GasCanister", "GasCanister", GAS_AT))
    groups["Hazards"] = hazards

    placed = [place(cat, "Mutant", f"PlacedMutant{i}", p, 0) for i, p in enumerate(PLACED_MUTANTS)]
    groups["PlacedMutants"] = placed

    for k in groups:
        groups[k] = [o for o in groups[k] if o]
    return groups


def demon():
    """The figure trigger 11 shows in Lab 2 (standing it where the player looks): tall, dark, red eyes."""
    pos, yaw = DEMON_AT
    skin = Mat((0.06, 0.05, 0.05), "noise")
    eye = Mat((1, 0.1, 0.05), emission=(1, 0.1, 0.05), glow=5)
    parts = [shape("Body", "Capsule", (0, 1.15, 0), (0.6, 2.0, 0.4), skin),
             shape("Head", "Sphere", (0, 2.3, 0.02), (0.34, 0.4, 0.34), skin),
             shape("ArmL", "Capsule", (-0.42, 1.3, 0.05), (0.14, 1.3, 0.14), skin, rotation=(0, 0, 8)),
             shape("ArmR", "Capsule", (0.42, 1.3, 0.05), (0.14, 1.3, 0.14), skin, rotation=(0, 0, -8)),
             shape("EyeL", "Sphere", (-0.07, 2.33, 0.16), (0.05, 0.03, 0.03), eye),
             shape("EyeR", "Sphere", (0.07, 2.33, 0.16), (0.05, 0.03, 0.03), eye),
             light("EyeGlow", (0, 2.3, 0.5), (1, 0.1, 0.05), 0.8, 2.5)]
    return group("Demon", parts, pos, active=False, oid="Demon", rotation=(0, yaw, 0))


# ---------------------------------------------------------------------------------------------

def build():
    furnish()
    cat = Catalogue()
    rooms = [ROOMS[n].build(OPENINGS) for n in ROUTE + [n for n in ROOMS if n not in ROUTE]]
    level = {
        "id": "Level", "name": "Level",
        "components": [
            {"type": "NavMeshSurface", "agentRadius": 0.4, "agentHeight": 1.8, "maxClimb": 0.4, "maxSlope": 45,
             "cellSize": 0.2, "cellHeight": 0.05, "collect": "All"},
            {"type": "RenderSettings", "ambient": [0.1, 0.1, 0.12], "ambientIntensity": 1, "fog": True,
             "fogColor": [0.015, 0.017, 0.025], "fogStart": 3, "fogEnd": 24},
        ],
        "children": [group("Rooms", rooms), group("DoorFrames", door_dressing())],
    }
    objects = [level,
               group("EmergencyLights", emergency_lights(), active=False, oid="EmergencyLights"),
               group("ArenaLights", arena_lights(), active=False, oid="ArenaLights"),
               demon()]
    groups = scripted(cat)
    for name in ["Doors", "Pickups", "Triggers", "SpawnPoints", "RespawnPoints", "Interactive", "Hazards"]:
        objects.append(group(name, groups[name], oid=None))
    objects.append(group("PlacedMutants", groups["PlacedMutants"], active=False, oid="PlacedMutants"))
    if cat.has_class("Ambience") and cat.has_class("AreaTone"):
        objects.append(soundscape())

    if cat.has_class("Load_Scene"):
        objects.append({"id": "LoadScene", "name": "LoadScene", "components": [{
            "type": "Load_Scene", "respawnPos": "@R0", "doorLab2": "@Door08", "triggerLab": "@Trigger15",
            "triggerFade": "@Trigger11", "doorLab_01": "@Door01", "res_01": "@res_01", "res_02": "@res_02",
            # Events.objects by slot: 0 the level (read by nothing), 2 and 3 switched on at the
            # start, 4 the demon the fade trigger shows; 1, 5 and 6 are filled by the hub itself.
            "eventObjects": ["@Level", None, "@EmergencyLights", "@PlacedMutants", "@Demon"]}]})

    libraries = sorted({cat.templates[t] for t in cat.templates if uses_template(objects, t)})
    scene = {"comment": "The laboratory level. Written by tools/level_gen/lab_level.py from its description "
                        "of rooms, doors and props; the rooms, names and coordinates are in docs/lab-level.md."}
    if libraries:
        scene["templateLibraries"] = libraries
    scene["objects"] = objects
    return scene, cat


def uses_template(objects, name):
    found = []
    walk(objects, lambda o, p: found.append(o) if o.get("template") == name else None)
    return bool(found)


DOOR_IDS = range(0, 15)  # the doors table


def library_templates():
    """Every template of the libraries, by name."""
    out = {}
    for lib in sorted((ROOT / "content" / "templates").glob("*.templates.json")):
        out.update(json.loads(lib.read_text()).get("templates", {}))
    return out


def component_values(o, templates, cls, field):
    """The values `field` of the `cls` components of object `o` ends with: its own components,
    or a template copy's, with the copy's `set` over the template's own value."""
    if "template" in o:
        t = templates.get(o["template"], {})
        own = [c.get(field) for c in t.get("components", []) if c.get("type") == cls]
        override = o.get("set", {}).get(cls, {})
        return [override.get(field, v) for v in own]
    return [c.get(field) for c in o.get("components", []) if c.get("type") == cls]


def check_doors_and_player(scene):
    """Door ids within the doors table, each once; no player of the level's own (the boot
    scene's is the one)."""
    problems = []
    templates = library_templates()
    doors, players = [], []

    def visit(o, path):
        doors.extend((path, i) for i in component_values(o, templates, "Doors", "id"))
        players.extend(path for _ in component_values(o, templates, "Player", "type"))
    walk(scene["objects"], visit)
    seen = {}
    for path, door_id in doors:
        if not isinstance(door_id, int) or isinstance(door_id, bool) or door_id not in DOOR_IDS:
            problems.append(f"{path}: door id {door_id!r} is not in the doors table (0 to 14)")
        elif door_id in seen:
            problems.append(f"{path}: door id {door_id} is also {seen[door_id]}'s")
        else:
            seen[door_id] = path
    for path in players:
        problems.append(f"{path}: a player in the level; the boot scene's is the only one")
    return problems


def check(scene):
    """Problems the generator can see on its own output: unknown references, doubled ids,
    door ids outside the table or twice, a player of the level's own, respawn points inside
    trigger volumes, trigger volumes outside their rooms."""
    problems = check_doors_and_player(scene)
    ids = []
    walk(scene["objects"], lambda o, p: ids.append(o["id"]) if "id" in o else None)
    seen = set()
    for i in ids:
        if i in seen:
            problems.append(f"id {i} used twice")
        seen.add(i)
    refs = set()
    walk(scene["objects"], lambda o, p: refs.update(set(references(o.get("components", []))) | set(references(o.get("set", {})))))
    for ref in sorted(refs - seen):
        problems.append(f"reference @{ref} to nothing")
    for name, (room, p) in RESPAWNS.items():
        if not ROOMS[room].contains(p[0], p[2]):
            problems.append(f"{name} is not in {room}")
        for tid, (troom, c, s) in TRIGGERS.items():
            if all(abs(p[i] - c[i]) <= s[i] / 2 + 0.4 for i in (0, 2)):
                problems.append(f"{name} stands in (or within 0.4 m of) trigger {tid}")
    for tid, (room, c, s) in TRIGGERS.items():
        rm = ROOMS[room]
        if not (rm.contains(c[0] - s[0] / 2, c[2] - s[2] / 2, 0.25) and rm.contains(c[0] + s[0] / 2, c[2] + s[2] / 2, 0.25)):
            problems.append(f"trigger {tid} does not fit in {room}")
    # A spawn behind a door the player cannot open yet is a mutant that never comes; only
    # trigger 0 (its door falls as it fires) and trigger 6 (door 12 is free) may spawn beyond one.
    open_ways = {frozenset(("Lab2", "Passage")), frozenset(("Passage", "BossArena")),
                 frozenset(("Maintenance", "LeverRoom"))}
    for tid, p in SPAWNS.items():
        trigger_room, spawn_room = TRIGGERS[tid][0], room_of(p)
        if tid not in (0, 6) and spawn_room != trigger_room and frozenset((trigger_room, spawn_room)) not in open_ways:
            problems.append(f"trigger {tid} spawns in {spawn_room}, behind a door from {trigger_room}")
    for n, p in list(SAMPLES.items()) + [(f"key{k}", p) for k, p in KEYS.items()]:
        if not any(rm.contains(p[0], p[2]) for rm in ROOMS.values()):
            problems.append(f"pickup {n} is in no room")
    return problems


def drop_dangling(scene):
    """Removes references to objects that were left out (their templates are not there yet)."""
    ids = set()
    walk(scene["objects"], lambda o, p: ids.add(o["id"]) if "id" in o else None)

    def clean(value):
        if isinstance(value, dict):
            return {k: clean(v) for k, v in value.items()
                    if not (isinstance(v, str) and v.startswith("@") and v[1:] not in ids)}
        if isinstance(value, list):  # slots keep their places: a missing one becomes null
            return [None if isinstance(v, str) and v.startswith("@") and v[1:] not in ids else clean(v) for v in value]
        return value

    scene["objects"] = clean(scene["objects"])


DOOR_RULES = {0: "falls when trigger 0 fires", 1: "key (first laboratory door)", 2: "sample, two-step (rule B)",
              3: "locked", 4: "sample (rule A)", 5: "key", 6: "free", 7: "code panel solved", 8: "20th sample only",
              9: "exactly two levers; removes every enemy", 10: "free", 11: "boss dead", 12: "free", 13: "free",
              14: "locked"}
TRIGGER_ROWS = {0: "door 0 falls, sounds 6 and 13, a mutant (gate: trigger 1)", 1: "gate for trigger 0",
                2: "top-up (a key, samples not 20)", 3: "top-up", 4: "top-up", 5: "top-up (20 s)", 6: "top-up (20 s)",
                7: "top-up (two levers)", 8: "top-up (a lever)", 9: "top-up (a lever)", 10: "top-up (a lever)",
                11: "demon figure and white flash (fade trigger)", 12: "a mutant, sound 11 (gate: trigger 13)",
                13: "a mutant, shuts door 8, respawn to R13, song 0", 14: "clears Gas(Clone) (gate: trigger 12)",
                15: "arena lights, the boss, song 2 (re-armed at respawn)", 16: "closing speech",
                17: "painted-map remark", 18: "hole remark"}


def fmtv(v):
    return "(" + ", ".join(f"{r(x)}" for x in v) + ")"


def room_of(p):
    for rm in ROOMS.values():
        if rm.contains(p[0], p[2], HALF):
            return rm.name
    return "?"


def doc_tables():
    """The generated part of docs/lab-level.md: every room, door, trigger and named object."""
    out = ["### Rooms", "", "| room | x | z | height |", "|---|---|---|---|"]
    for n in ROUTE + [n for n in ROOMS if n not in ROUTE]:
        rm = ROOMS[n]
        out.append(f"| {n} | {r(rm.x0)} .. {r(rm.x1)} | {r(rm.z0)} .. {r(rm.z1)} | {r(rm.height)} |")
    out += ["", "### Doors (object at the centre of the panel)", "", "| name | id | between | position | yaw | opens |",
            "|---|---|---|---|---|---|"]
    for d in DOORS:
        between = " / ".join(n or "(sealed)" for n in d.rooms)
        out.append(f"| {d.name} | {d.id} | {between} | {fmtv(d.position)} | {d.yaw} | {DOOR_RULES[d.id]} |")
    out += ["", "### Triggers", "", "| name | room | centre | size | does |", "|---|---|---|---|---|"]
    for tid, (room, c, sz) in sorted(TRIGGERS.items()):
        out.append(f"| Trigger{tid:02d} | {room} | {fmtv(c)} | {fmtv(sz)} | {TRIGGER_ROWS[tid]} |")
    out += ["", "### Respawn and spawn points (respawn points face yaw 180)", "", "| name | room | position |",
            "|---|---|---|"]
    for name, (room, p) in RESPAWNS.items():
        out.append(f"| {name} | {room} | {fmtv(p)} |")
    for tid, p in sorted(SPAWNS.items()):
        out.append(f"| Spawn{tid:02d} | {room_of(p)} | {fmtv(p)} |")
    out += ["", "### Pickups (amount 1 each)", "", "| name | room | position |", "|---|---|---|"]
    for k, p in KEYS.items():
        out.append(f"| Key{k} | {room_of(p)} | {fmtv(p)} |")
    out.append(f"| C4Bomb | {room_of(C4_AT)} | {fmtv(C4_AT)} |")
    for n, p in SAMPLES.items():
        out.append(f"| Sample{n:02d} | {room_of(p)} | {fmtv(p)} |")
    out += ["", "### Usable and scripted objects", "", "| name | room | position | what |", "|---|---|---|---|"]
    for k, (p, yaw) in LEVERS.items():
        out.append(f"| Lever{k} | {room_of(p)} | {fmtv(p)} | object id {k}, yaw {yaw} |")
    out.append(f"| CodePanel | Security | {fmtv(PANEL_AT[0])} | code {' '.join(map(str, PANEL_CODE))}, keys on its +z face showing their digits, a screen over them |")
    out.append(f"| C4Spot | Maintenance | {fmtv((0, 1.2, ROOMS['Maintenance'].z0 + 0.1))} | object id 0; its "
               "parentObject is its child WallCharge (the weapons library's C4Charge) |")
    out.append(f"| WallPiece00 .. WallPiece31 | hole | x -0.45 / 0.45, y 0.3 .. 2.1, z {r(HOLE_LINE)} | "
               "rows 0-3, columns 0-1, turned 180 |")
    out.append(f"| Barrier | LeverRoom | {fmtv(BARRIER_AT)} | lever 1's parentObject |")
    out.append(f"| LaserGrid/Laser0 .. Laser4, LaserGlow | LeverRoom | x 2, z {r(LASER_Z)} | lever 1's lab1Objects |")
    out.append(f"| GasCanister | Passage | {fmtv(GAS_AT)} | explosion template Gas |")
    for i, p in enumerate(BARRELS):
        out.append(f"| Barrel{i} | Storage | {fmtv(p)} | explosive barrel |")
    for i, p in enumerate(PLACED_MUTANTS):
        out.append(f"| PlacedMutants/PlacedMutant{i} | Storage | {fmtv(p)} | switched on at the start |")
    out.append(f"| Demon | Lab2 | {fmtv(DEMON_AT[0])} | inactive, shown by trigger 11 |")
    out.append("| WhiteboardCode | Lab1 | (-4.8, 1.55, -53.547) | TextMesh with the panel code |")
    return "\n".join(out) + "\n"


def write_doc():
    path = ROOT / "docs" / "lab-level.md"
    text_ = path.read_text(encoding="utf-8")
    start, end = "<!-- generated by tools/level_gen/lab_level.py -->", "<!-- end of generated part -->"
    a, b = text_.index(start) + len(start), text_.index(end)
    path.write_text(text_[:a] + "\n" + doc_tables() + text_[b:], encoding="utf-8")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="build and report, write nothing")
    ap.add_argument("--out", default=str(ROOT / "content" / "Lab.scene.json"))
    ap.add_argument("--scene", help="with --check: check this scene file instead of a fresh build")
    args = ap.parse_args()
    if args.scene:
        problems = check(json.loads(pathlib.Path(args.scene).read_text(encoding="utf-8")))
        for p in problems:
            print(f"lab_level: {args.scene}: {p}", file=sys.stderr)
        return 1 if problems else 0
    scene, cat = build()
    drop_dangling(scene)
    problems = check(scene)
    for p in problems:
        print(f"lab_level: {p}", file=sys.stderr)
    for m in sorted(cat.missing):
        print(f"lab_level: not in the repository yet, left out: {m}", file=sys.stderr)
    if problems:
        return 1
    count = []
    walk(scene["objects"], lambda o, p: count.append(1))
    if not args.check:
        pathlib.Path(args.out).write_text(fmt(scene) + "\n", encoding="utf-8")
        write_doc()
        print(f"lab_level: wrote {args.out} ({len(count)} objects)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
