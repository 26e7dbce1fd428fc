#!/usr/bin/env python3
"""Writes samples/room/room.db and room.opt: a small furnished room in the renderer's own formats.

Run by hand (python3 samples/make_room.py) after changing it; its output is committed. Units are
centimetres, y is up; the room spans x 0..500, y 0..280, z 0..600 and the camera looks along +z.
"""
import math
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "room")

points = []
faces = []  # lines of the faces section


def point(x, y, z):
    points.append((x, y, z))
    return len(points) - 1


def quad(obj, corners, smooth=False):
    ids = [point(*c) for c in corners]
    faces.append("%s\t%d\t4\t%s" % ("o" if smooth else "p", obj, "  ".join(str(i) for i in ids)))


def box(obj, lo, hi):
    x0, y0, z0 = lo
    x1, y1, z1 = hi
    quad(obj, [(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)])  # top
    quad(obj, [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)])  # bottom
    quad(obj, [(x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)])  # front
    quad(obj, [(x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (x0, y0, z1)])  # back
    quad(obj, [(x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0)])  # left
    quad(obj, [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)])  # right


def leaf(diffuse, specular=(0, 0, 0), reflect=(0, 0, 0), transmit=(0, 0, 0), exponent=10.0, index=1.0, depth=0):
    col = lambda c: "%d  %d  %d    " % c
    return "%se     %s  %s  %s  %s  %.1f  %.1f\n" % (
        " " * 5 * depth, col(diffuse), col(specular), col(reflect), col(transmit), exponent, index)


def checker(light, dark):
    # Cells of 60 cm along x and z; the parity of the two half-cell tests picks the child.
    return ("c     0.0  0.0  0.0  1.0  0.0  0.0  0.0  0.0  1.0  0.0  1.0  0.0  "
            "60.0  60.0  0.0  0.5  0.5  0.0\n" + leaf(light, (30, 30, 30), depth=1) + leaf(dark, (30, 30, 30), depth=1))


# Objects: (name, flags, smoothing threshold, tree lines).
objects = [
    ("Floor", 0, -1.0, checker((205, 200, 190), (70, 60, 55))),
    ("Walls", 0, -1.0, leaf((215, 210, 195), exponent=6.0)),
    ("Ceiling", 0, -1.0, leaf((235, 235, 230), exponent=6.0)),
    ("Table", 0, -1.0, leaf((150, 95, 55), (70, 70, 70), exponent=25.0)),
    ("Column", 0, 0.5, leaf((190, 195, 210), (120, 120, 120), exponent=40.0)),
    ("Mirror", 0, -1.0, leaf((20, 20, 20), (200, 200, 200), (230, 230, 230), exponent=80.0)),
    # No shadow (flag 256): the sun comes in through the pane.
    ("Glass", 256, -1.0, leaf((10, 15, 15), (220, 220, 220), (25, 25, 25), (200, 215, 210), 60.0, 1.5)),
]
FLOOR, WALLS, CEILING, TABLE, COLUMN, MIRROR, GLASS = range(len(objects))

W, H, D = 500.0, 280.0, 600.0
quad(FLOOR, [(0, 0, 0), (0, 0, D), (W, 0, D), (W, 0, 0)])
quad(CEILING, [(0, H, 0), (W, H, 0), (W, H, D), (0, H, D)])
quad(WALLS, [(0, 0, D), (0, H, D), (W, H, D), (W, 0, D)])  # back
quad(WALLS, [(W, 0, 0), (W, H, 0), (0, H, 0), (0, 0, 0)])  # front, behind the camera
quad(WALLS, [(W, 0, D), (W, H, D), (W, H, 0), (W, 0, 0)])  # right

# The left wall with a window: the outline and the opening as the hole, wound the other way.
outline = [point(0, 0, 0), point(0, H, 0), point(0, H, D), point(0, 0, D)]
opening = [point(0, 90, 200), point(0, 90, 420), point(0, 220, 420), point(0, 220, 200)]
faces.append("h\t%d\t2\n\t\t4\t %s\n\t\t4\t %s" % (
    WALLS, " ".join(str(i) for i in outline), " ".join(str(i) for i in opening)))
quad(GLASS, [(2, 90, 200), (2, 220, 200), (2, 220, 420), (2, 90, 420)])

# The table: a top on four legs.
box(TABLE, (190, 72, 330), (330, 78, 430))
for x, z in ((195, 335), (319, 335), (195, 419), (319, 419)):
    box(TABLE, (x, 0, z), (x + 6, 72, z + 6))

# The column: 16 sides, smoothed across the edges.
cx, cz, r, sides = 400.0, 470.0, 22.0, 16
for k in range(sides):
    a0, a1 = 2 * math.pi * k / sides, 2 * math.pi * (k + 1) / sides
    p0 = (cx + r * math.cos(a0), cz + r * math.sin(a0))
    p1 = (cx + r * math.cos(a1), cz + r * math.sin(a1))
    quad(COLUMN, [(p0[0], 0, p0[1]), (p1[0], 0, p1[1]), (p1[0], H, p1[1]), (p0[0], H, p0[1])], smooth=True)

# The mirror, just off the back wall.
quad(MIRROR, [(60, 60, D - 1), (60, 230, D - 1), (220, 230, D - 1), (220, 60, D - 1)])

# Lights: a point lamp with a distance window, a spot on the table and the sun, all with shadows.
lights = [
    ("Ceiling lamp", "250.000000  230.000000  330.000000      255  240  220          D 0.0 850.0  R  P 0.700000"),
    ("Table spot", "120.000000  270.000000  250.000000      255  255  245      "
                   "260.000000  78.000000  380.000000      28.0  0.500000      R  P 0.850000"),
    ("Sun", "-900.000000  700.000000  -100.000000      255  245  215      "
            "0.000000  0.000000  400.000000      0.0  0.0      R  P 0.900000"),
]


def fmt(v):
    return "%.6f" % v


sep = "#" * 56 + "\n"
out = ["# Quilvar sample: a room\n", sep, "# Objects :\n", "%d\n" % len(objects)]
for name, flags, threshold, tree in objects:
    out.append("##-P %d %.6f 1.000000\n" % (flags, threshold))
    out.append('##-S ""\n')
    out.append('#"%s"\n' % name)
    out.append(tree)
out += [sep, "# Vertices :\n", "%d\n" % len(points)]
out += ["%s\t%s\t%s\n" % tuple(fmt(c) for c in p) for p in points]
out += [sep, "# Lines :\n", "0\n", sep, "# Faces :\n", "%d\n" % len(faces)]
out += [f + "\n" for f in faces]
out += [sep, "# Lights :\n", "%d\n" % len(lights)]
for name, line in lights:
    out.append("#%s\n%s\n" % (name, line))

opt = """# Quilvar sample: a room, its camera and its final render
-dbfile "room.db"
-bgtop 70  110  190
-bgbot 225  230  240
-bgup 0.0 1.0 0.0
-bgpow 1.0
-ambiant 30 30 30
-eye 440.0 165.0 30.0
-target 170.0 100.0 480.0
-focal-angle 60.0
-raytracing
-shadows
-transparency
-output "room"
-resolution 640 480
-antialias 1
-render_shadows
-render_transparency
-render_raytracing
"""

os.makedirs(HERE, exist_ok=True)
with open(os.path.join(HERE, "room.db"), "w", newline="\n") as f:
    f.write("".join(out))
with open(os.path.join(HERE, "room.opt"), "w", newline="\n") as f:
    f.write(opt)
