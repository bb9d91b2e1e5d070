"""Building blocks for level scene files: rooms with walls cut by openings, boxes, lights, props.

A room is an axis-aligned interior (floor at y = 0). Rooms that meet leave a 0.2 m gap between
their interiors; each room builds its own half of the wall (0.1 m) on its side of that gap, so
every face carries its own room's material and nothing overlaps. An opening (a doorway, a
passage, the hole for the blasted wall) is cut out of every half-wall on its line.
"""
import json
import math

WALL = 0.2          # wall between two interiors, metres
HALF = WALL / 2     # each room's own half of it
SLAB = 0.2          # floor and ceiling thickness


def r(v, digits=3):
    """Rounds a number (or a list of them) for a tidy file."""
    if isinstance(v, (list, tuple)):
        return [r(x, digits) for x in v]
    v = round(float(v), digits)
    return int(v) if v == int(v) else v


class Mat:
    """A surface: colour, generated texture, repeats per metre, optional glow."""

    def __init__(self, color, texture=None, scale=1.0, emission=None, glow=1.0):
        self.color, self.texture, self.scale = color, texture, scale
        self.emission, self.glow = emission, glow

    def renderer(self, size, mesh="Box"):
        c = {"type": "MeshRenderer", "mesh": mesh, "size": r(size), "color": r(self.color)}
        if self.texture:
            c["texture"] = self.texture
            if self.scale != 1:
                c["textureScale"] = r(self.scale)
        if self.emission:
            c["emission"] = r(self.emission)
            if self.glow != 1:
                c["emissionIntensity"] = r(self.glow)
        return c


def collider(size, nav=True, center=None):
    c = {"type": "BoxCollider", "size": r(size)}
    if center:
        c["center"] = r(center)
    if not nav:
        c["navStatic"] = False
    return c


def box(name, center, size, mat, solid=True, nav=True, rotation=None):
    """A visible box; with `solid` it also collides (and with `nav` it shapes the navmesh)."""
    o = {"name": name, "position": r(center)}
    if rotation:
        o["rotation"] = r(rotation)
    comps = [mat.renderer(size)]
    if solid:
        comps.append(collider(size, nav))
    o["components"] = comps
    return o


def shape(name, mesh, center, size, mat, rotation=None):
    o = {"name": name, "position": r(center)}
    if rotation:
        o["rotation"] = r(rotation)
    o["components"] = [mat.renderer(size, mesh)]
    return o


def light(name, pos, color, intensity, rng, flicker=0.0, rate=None, kind="Point", rotation=None, angle=None,
          shadows=False):
    c = {"type": "Light", "kind": kind, "color": r(color), "intensity": r(intensity), "range": r(rng)}
    if shadows:
        c["castShadows"] = True
    if angle:
        c["spotAngle"] = r(angle)
    if flicker:
        c["flicker"] = r(flicker)
    if rate:
        c["flickerRate"] = r(rate)
    o = {"name": name, "position": r(pos), "components": [c]}
    if rotation:
        o["rotation"] = r(rotation)
    return o


def text(name, pos, yaw, value, size, color, emission=None, glow=1.0, anchor=None, bold=False):
    """World-space text, read from in front: yaw is where the reader looks."""
    c = {"type": "TextMesh", "text": value, "fontSize": r(size), "color": r(color)}
    if emission:
        c["emission"] = r(emission)
        c["emissionIntensity"] = r(glow)
    if anchor:
        c["anchor"] = anchor
    if bold:
        c["bold"] = True
    return {"name": name, "position": r(pos), "rotation": [0, r(yaw), 0], "components": [c]}


def group(name, children, position=(0, 0, 0), active=True, oid=None, rotation=None):
    o = {"name": name}
    if oid:
        o["id"] = oid
    if not active:
        o["active"] = False
    if any(position):
        o["position"] = r(position)
    if rotation:
        o["rotation"] = r(rotation)
    o["children"] = children
    return o


class Opening:
    """A gap in the wall line between two rooms.

    `along` is the axis the wall runs along ("x": the wall faces +-z and stands at z = `line`;
    "z": it faces +-x and stands at x = `line`); `at` is the gap's centre along that axis.
    """

    def __init__(self, name, along, line, at, width, height, kind="passage"):
        self.name, self.along, self.line, self.at = name, along, line, at
        self.width, self.height, self.kind = width, height, kind

    @property
    def lo(self):
        return self.at - self.width / 2

    @property
    def hi(self):
        return self.at + self.width / 2


class Room:
    def __init__(self, name, x, z, height, floor, walls, ceiling, trim=None):
        self.name = name
        self.x0, self.x1 = x
        self.z0, self.z1 = z
        self.height = height
        self.floor, self.walls, self.ceiling, self.trim = floor, walls, ceiling, trim
        self.props = []
        self.lights = []
        self.reverb = None  # the ReverbZone preset of its interior

    def contains(self, x, z, margin=0.0):
        return self.x0 - margin <= x <= self.x1 + margin and self.z0 - margin <= z <= self.z1 + margin

    @property
    def centre(self):
        return ((self.x0 + self.x1) / 2, (self.z0 + self.z1) / 2)

    def sides(self):
        """(side name, axis the wall runs along, line of the room's edge, outward sign, lo, hi)."""
        return [
            ("North", "x", self.z1, +1, self.x0 - HALF, self.x1 + HALF),
            ("South", "x", self.z0, -1, self.x0 - HALF, self.x1 + HALF),
            ("East", "z", self.x1, +1, self.z0 - HALF, self.z1 + HALF),
            ("West", "z", self.x0, -1, self.z0 - HALF, self.z1 + HALF),
        ]

    def build(self, openings):
        parts = []
        w, d = self.x1 - self.x0 + WALL, self.z1 - self.z0 + WALL
        cx, cz = self.centre
        parts.append(box("Floor", (cx, -SLAB / 2, cz), (w, SLAB, d), self.floor))
        # Nothing walks on the ceiling: it collides but stays out of the navmesh.
        parts.append(box("Ceiling", (cx, self.height + SLAB / 2, cz), (w, SLAB, d), self.ceiling, nav=False))
        for side, along, edge, out, lo, hi in self.sides():
            line = edge + out * HALF  # the middle of the wall between this room and the next
            cuts = sorted((o for o in openings if o.along == along and abs(o.line - line) < 0.01
                           and o.hi > lo and o.lo < hi), key=lambda o: o.lo)
            centre_line = edge + out * HALF / 2
            pieces, at, n = [], lo, 0

            def slab(a, b, y0, y1, label):
                if b - a < 0.005 or y1 - y0 < 0.005:
                    return
                mid = (a + b) / 2
                size_along = b - a
                if along == "x":
                    c, s = (mid, (y0 + y1) / 2, centre_line), (size_along, y1 - y0, HALF)
                else:
                    c, s = (centre_line, (y0 + y1) / 2, mid), (HALF, y1 - y0, size_along)
                pieces.append(box(label, c, s, self.walls))

            for o in cuts:
                slab(at, o.lo, 0, self.height, f"Wall{side}{n}")
                n += 1
                if o.height < self.height:
                    slab(o.lo, o.hi, o.height, self.height, f"Wall{side}Over{o.name}")
                at = o.hi
            slab(at, hi, 0, self.height, f"Wall{side}{n}")
            if self.trim:
                # A skirting band along the wall, cut at the openings like the wall itself.
                at, k = lo, 0
                for o in cuts + [None]:
                    b = o.lo if o else hi
                    if b - at > 0.05:
                        mid = (at + b) / 2
                        inner = edge - out * 0.01
                        if along == "x":
                            c, s = (mid, 0.12, inner), (b - at, 0.24, 0.02)
                        else:
                            c, s = (inner, 0.12, mid), (0.02, 0.24, b - at)
                        pieces.append(box(f"Skirting{side}{k}", c, s, self.trim, solid=False))
                        k += 1
                    if o:
                        at = o.hi
            parts.extend(pieces)
        structure = group("Structure", parts)
        children = [structure]
        if self.props:
            children.append(group("Props", self.props))
        if self.lights:
            children.append(group("Lights", self.lights))
        if self.reverb:
            # The interior, walls excluded: standing in a doorway hears the room being entered.
            children.append({"name": "Acoustics", "position": r((cx, self.height / 2, cz)),
                             "components": [{"type": "ReverbZone", "preset": self.reverb,
                                             "size": r((self.x1 - self.x0, self.height, self.z1 - self.z0))}]})
        return group(self.name, children)


# ---------------------------------------------------------------------------------------------
# Props. Every prop is a small group placed at its foot point; `yaw` turns it.

def crate(name, pos, size=(1, 1, 1), yaw=0, color=(0.42, 0.3, 0.18)):
    s = list(size)
    body = box("Body", (0, s[1] / 2, 0), s, Mat(color, "crate", 1.2))
    band = box("Band", (0, s[1] / 2, 0), (s[0] + 0.02, 0.12, s[2] + 0.02), Mat((0.25, 0.25, 0.27), "metal"),
               solid=False)
    return group(name, [body, band], pos, rotation=(0, yaw, 0) if yaw else None)


def table(name, pos, w=1.6, d=0.8, h=0.9, yaw=0, top=Mat((0.55, 0.57, 0.6), "metal", 2)):
    legs = Mat((0.3, 0.31, 0.33), "metal")
    parts = [box("Top", (0, h - 0.03, 0), (w, 0.06, d), top, solid=False)]
    for i, (sx, sz) in enumerate(((-1, -1), (1, -1), (-1, 1), (1, 1))):
        parts.append(box(f"Leg{i}", (sx * (w / 2 - 0.05), (h - 0.06) / 2, sz * (d / 2 - 0.05)), (0.05, h - 0.06, 0.05),
                         legs, solid=False))
    # One collider for the whole table: agents walk round it, the player cannot stand in it.
    o = group(name, parts, pos, rotation=(0, yaw, 0) if yaw else None)
    o["components"] = [collider((w, h, d), center=(0, h / 2, 0))]
    return o


def shelf(name, pos, w=2.0, d=0.5, h=2.0, yaw=0, mat=Mat((0.38, 0.4, 0.42), "metal", 2), load=None, levels=4):
    parts = []
    for i in range(levels):
        y = 0.1 + i * (h - 0.15) / (levels - 1)
        parts.append(box(f"Board{i}", (0, y, 0), (w, 0.04, d), mat, solid=False))
    for i, sx in enumerate((-1, 1)):
        for j, sz in enumerate((-1, 1)):
            parts.append(box(f"Post{i}{j}", (sx * (w / 2 - 0.02), h / 2, sz * (d / 2 - 0.02)), (0.04, h, 0.04), mat,
                             solid=False))
    if load:
        parts.extend(load)
    o = group(name, parts, pos, rotation=(0, yaw, 0) if yaw else None)
    o["components"] = [collider((w, h, d), center=(0, h / 2, 0))]
    return o


def boxes_on_shelf(w, h, levels, seed, color=(0.55, 0.48, 0.36), texture="crate"):
    """Cardboard boxes and binders on the boards of a shelf, placed by a fixed pattern."""
    out = []
    k = 0
    for i in range(levels - 1):
        y = 0.12 + i * (h - 0.15) / (levels - 1)
        x = -w / 2 + 0.1
        while True:
            bw = 0.25 + ((seed * 7 + k * 13) % 5) * 0.05
            bh = 0.18 + ((seed * 3 + k * 11) % 4) * 0.05
            if x + bw > w / 2 - 0.08:
                break
            if (seed + k) % 4 != 3:
                tint = 0.85 + ((seed + k * 5) % 3) * 0.08
                out.append(box(f"Box{k}", (x + bw / 2, y + 0.02 + bh / 2, 0), (bw, bh, 0.32),
                               Mat([c * tint for c in color], texture), solid=False))
            x += bw + 0.04
            k += 1
    return out


def pipe(name, a, b, diameter=0.12, mat=Mat((0.35, 0.37, 0.36), "metal")):
    """A straight pipe between two points on one axis (no collider: pipes run out of reach)."""
    ax = [abs(b[i] - a[i]) for i in range(3)]
    length = max(ax)
    mid = [(a[i] + b[i]) / 2 for i in range(3)]
    axis = ax.index(length)
    rot = {0: (0, 0, 90), 1: None, 2: (90, 0, 0)}[axis]
    return shape(name, "Cylinder", mid, (diameter, length, diameter), mat, rotation=rot)


def bars(name, along, line, lo, hi, height=2.6, spacing=0.16, gap=None, mat=Mat((0.3, 0.3, 0.32), "metal")):
    """A row of vertical cell bars with top and bottom rails; `gap` (lo, hi) is left open.

    The row collides as a few thin boxes rather than bar by bar."""
    parts = []
    spans = [(lo, hi)] if not gap else [(lo, gap[0]), (gap[1], hi)]
    k = 0
    for si, (a, b) in enumerate(spans):
        if b - a < 0.05:
            continue
        n = max(1, int((b - a) / spacing))
        for i in range(n + 1):
            t = a + (b - a) * i / n
            p = (t, height / 2, line) if along == "x" else (line, height / 2, t)
            parts.append(shape(f"Bar{k}", "Cylinder", p, (0.035, height, 0.035), mat))
            k += 1
        for j, y in enumerate((0.08, height - 0.05, 1.1)):
            mid = (a + b) / 2
            if along == "x":
                p, s = (mid, y, line), (b - a, 0.06, 0.06)
            else:
                p, s = (line, y, mid), (0.06, 0.06, b - a)
            parts.append(box(f"Rail{si}{j}", p, s, mat, solid=False))
        mid = (a + b) / 2
        if along == "x":
            c, s = (mid, height / 2, line), (b - a, height, 0.06)
        else:
            c, s = (line, height / 2, mid), (0.06, height, b - a)
        parts.append({"name": f"Blocker{si}", "position": r(c), "components": [collider(s)]})
    return group(name, parts)


def lamp(name, pos, color=(1.0, 0.84, 0.62), intensity=3.0, rng=7.0, flicker=0.0, size=(0.9, 0.06, 0.2),
         housing=True):
    """A ceiling fixture: a glowing strip (and its housing) with its light just below. The
    rooms' ceiling fixtures are their key lights: they cast shadows."""
    x, y, z = pos
    glow = Mat((0.9, 0.9, 0.85), emission=color, glow=1.6)
    parts = [box("Tube", (0, -0.04, 0), size, glow, solid=False)]
    if housing:
        parts.append(box("Housing", (0, 0, 0), (size[0] + 0.08, 0.05, size[2] + 0.08),
                         Mat((0.25, 0.26, 0.27), "metal"), solid=False))
    parts.append(light("Light", (0, -0.25, 0), color, intensity, rng, flicker, shadows=housing))
    return group(name, parts, (x, y, z))


def emergency_lamp(name, pos, yaw=0, intensity=2.2, rng=6.5):
    """A red wall lamp that flickers; its light stands a little out from the wall."""
    glow = Mat((0.6, 0.05, 0.04), emission=(1.0, 0.08, 0.04), glow=2.5)
    parts = [shape("Bulb", "Sphere", (0, 0, 0.06), (0.14, 0.14, 0.1), glow),
             box("Cage", (0, 0, 0.02), (0.2, 0.2, 0.04), Mat((0.15, 0.15, 0.15), "metal"), solid=False),
             light("Light", (0, 0, 0.4), (1.0, 0.1, 0.05), intensity, rng, flicker=0.5, rate=6)]
    return group(name, parts, pos, rotation=(0, yaw, 0))


# ---------------------------------------------------------------------------------------------
# Checks the builder runs on what it made, before writing.

def walk(objects, fn, path=""):
    for o in objects:
        p = f"{path}/{o.get('name', '?')}"
        fn(o, p)
        walk(o.get("children", []), fn, p)


def references(value):
    if isinstance(value, str) and value.startswith("@"):
        yield value[1:]
    elif isinstance(value, list):
        for v in value:
            yield from references(v)
    elif isinstance(value, dict):
        for v in value.values():
            yield from references(v)


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))


def fmt(value, indent=0, width=110):
    """The layout of scripts/format_json.py: what fits on a line stays on one line."""
    flat = compact(value)
    if len(flat) + indent <= width or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = [f"{pad}{json.dumps(k, ensure_ascii=False)}: {fmt(v, indent + 2, width)}" for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + fmt(v, indent + 2, width) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def yaw_forward(yaw):
    a = math.radians(yaw)
    return (math.sin(a), 0.0, math.cos(a))
