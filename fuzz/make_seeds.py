#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets: our committed fixtures and resources, copied, and small
hand-made files of every kind each reader takes. Run by hand from anywhere; it rewrites fuzz/corpus/.
Reproducers of mended faults are added to a corpus by hand and are not touched here."""

import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CORPUS = os.path.join(HERE, "corpus")


def put(reader, name, data):
    folder = os.path.join(CORPUS, reader)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def copy(reader, source, name=None):
    with open(os.path.join(ROOT, source), "rb") as f:
        put(reader, name or os.path.basename(source), f.read())


# ---- Texture-tree lines and scene databases

LEAF = "e     180  175  165      40  40  40      0  0  0      0  0  0       10.0    1.0  0  0  0        0.0    1.0  0\n"
SPLIT = """c  0 0 0  1 0 0  0 1 0  0 0 1  10 10 10  0.5 0.5 0.5  S y
     e 20 20 25  200 200 200  30 30 30  210 220 220  60  1.5
     m "oak.tga" "/tex" 3   0 0 0  0 1 0  1 0 0  0 0 1  0  100 100  0  0.5 0.5  N  N  C 0 0 0 N 0 0 0 N N  Y  N  P  N  90 90 90  V 0.25   0 0 0  0 0 0  0 0 0  6
          e 1 1 1 0 0 0 0 0 0 0 0 0 6 1
"""
TURBULENT = """t 0 0 0  1 1 1  1 1 1  0.5  3  0.1 0.2 0.3
     e 50 50 50 0 0 0 0 0 0 0 0 0 6 1
"""

SCENE = """#A test scene
# Objects :
3
##-P 384 0.5 2
##-S "marble_1.qsd"
#"Floor"
""" + LEAF + """##-P 64 -1 1
#"Glass"
""" + SPLIT + """##-S "noshad"
""" + TURBULENT + """# Vertices :
12
0 0 0
10 0 0
10 0 10
0 0 10
3 0 3
7 0 3
7 0 7
3 0 7
0 5 0
10 5 0
10 5 10
0 5 10
# Lines :
0
# Faces :
5
h	0	2
		4	 0 1 2 3
		4	 7 6 5 4
p	1	4	8 9 10 11
o	2	3	8 10 11
P	1	2	8 9
o	7	3	9 10 11
# Lights :
3
#Lamp
0 10 0 255 255 255 D 50 10 R P 0.6
# Spot light
5 8 5 255 200 100 5 0 5 30 0.25
#Sun
0 100 0 200 200 200 0 0 0 0 0 D 0 0 Z"""

BOX = ("1\n#\"Box\"\ne 100 100 100 0 0 0 0 0 0 0 0 0 6 1\n4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0\n"
       "2\np 0 3 0 1 2\np 0 4 0 1 2 3\n1\n#L\n0 5 0 255 255 255\n")
# An outline whose hole touches it at a corner, and a tiny triangle.
TOUCHING = ("1\n#\"Plate\"\ne 100 100 100 0 0 0 0 0 0 0 0 0 6 1\n10\n0 0 0\n4 0 0\n4 4 0\n0 4 0\n"
            "0 0 0\n1 1 0\n2 1 0\n0.001 0 0\n0 0.001 0\n0.0003 0.0003 0\n0\n"
            "2\nh 0 2\n 4 0 1 2 3\n 3 4 5 6\np 0 3 7 8 9\n0\n")

for name, text in (("leaf", LEAF), ("split", SPLIT), ("turbulent", TURBULENT)):
    put("tree_lines", name + ".tree", text)
put("db_reader", "scene.db", SCENE)
put("db_reader", "box.db", BOX)
put("db_reader", "touching_hole.db", TOUCHING)
put("db_reader", "empty_scene.db", "0\n0\n0\n0\n0\n")

# ---- DXF drawings

for name in ("every_kind.dxf", "extrusions.dxf", "house.dxf", "nested_inserts.dxf", "reader_records.dxf"):
    copy("dxf_convert", "tests/scene/dxf_files/" + name)


def dxf(*groups):
    return "".join("%3d\n%s\n" % (code, value) for code, value in groups)


FACE = [(0, "3DFACE"), (8, "0"), (10, 0), (20, 0), (30, 0), (11, 1), (21, 0), (31, 0), (12, 1), (22, 1), (32, 0),
        (13, 0), (23, 1), (33, 0)]
put("dxf_convert", "one_face.dxf", dxf((0, "SECTION"), (2, "ENTITIES"), *FACE, (0, "ENDSEC"), (0, "EOF")))
# A layer table with a frozen layer, a block inserted as a grid and a bulged closed polyline.
put("dxf_convert", "grid_insert.dxf", dxf(
    (0, "SECTION"), (2, "TABLES"), (0, "TABLE"), (2, "LAYER"), (70, 2),
    (0, "LAYER"), (2, "Wall"), (70, 1), (62, 1), (6, "CONTINUOUS"),
    (0, "LAYER"), (2, "ROOF"), (70, 0), (62, 3), (6, "CONTINUOUS"), (0, "ENDTAB"), (0, "ENDSEC"),
    (0, "SECTION"), (2, "BLOCKS"), (0, "BLOCK"), (8, "0"), (2, "TILE"), (70, 0), (10, 0), (20, 0), (30, 0),
    *FACE, (0, "ENDBLK"), (0, "ENDSEC"),
    (0, "SECTION"), (2, "ENTITIES"),
    (0, "INSERT"), (8, "ROOF"), (2, "TILE"), (10, 5), (20, 0), (30, 0), (41, 1), (42, 1), (43, 1), (50, 30),
    (70, 3), (71, 2), (44, 2), (45, 2),
    (0, "POLYLINE"), (8, "WALL"), (66, 1), (70, 1), (39, 2),
    (0, "VERTEX"), (8, "WALL"), (10, 0), (20, 0), (30, 0), (42, 0.5),
    (0, "VERTEX"), (8, "WALL"), (10, 3), (20, 0), (30, 0),
    (0, "VERTEX"), (8, "WALL"), (10, 3), (20, 3), (30, 0),
    (0, "SEQEND"), (8, "WALL"),
    (0, "CIRCLE"), (8, "ROOF"), (10, 1), (20, 1), (30, 0), (40, 0.05), (39, 1),
    (0, "ENDSEC"), (0, "EOF")))

# ---- Interface files

copy("itf_file", "resources/quilva0.itf")
copy("itf_file", "resources/quilva1.itf")
put("itf_file", "small.itf", """name: small
font: big 0 16
color: face 212 208 200
color: black 0 0 0
color: none -1 -1 -1
style: label big l black face black face black face
cadre: raised face black face black face black face
pict: icon alert.tga none none 1
widget: button icon NULL NULL 0 NULL
begin: panel
window: 30
type: 1
position: -1 -1
size: 200 120
background: face
closeable: 1
resizeable: 1
title: 6
image: icon 4 4
cadre: raised 2 2 -4 -4
message: 8 10 40 180 16 label
item: 1 button 10 80 -1 -1 6 label raised ok
end
""")

# ---- Command, option, render-options and slide files

copy("command_file", "resources/Quilvar.def")
put("command_file", "scene.opt", """-dbfile "box.db" -option-file quilvar.res
quilva0.itf
-eye 10 5 10 -target 0 0 0 -vup 0 1 0 -focal-angle 45 -pitch 10
-bgtop 10 20 30 -bgbot 200 200 200 -bgup 0 1 0 -bgpow 2 -bglevel 0.5 -bgmap sky.tga -refmap env.tga
-ambiant 40 40 40
-atm_on 1 -atm_color 100 110 120 -atm_density 0.5 -atm_mini 1 -atm_maxi 100
-brou_boite 0 0 0 1 1 1 200 200 200 0.3
-mpov "Door" 1 2 3 0 0 0 0 1 0 0 0 0 0 0 0 0 45 0
-itf 8 2000 10 100 100 1
-itf 15 -100 -30000 400 200 0
-output "out.tga" -resolution 640 480 -antialias 2
-raytracing -shadows -transparency -picker_mode 1 -langue English -subwindow 1 2 3 4
""")
put("command_file", "render.opt", "-render_raytracing 1 -render_shadows 1 -render_transparency 0 -render_alpha 1 "
    "-reflex 3 -refrac 2 -output \"final.tga\" -resolution 800 600 -antialias 3\n")
put("command_file", "slides.txt", "-delay 5\n-text 2\n")

# ---- Message files

copy("messages", "resources/quilva0.mes")
copy("messages", "resources/quilva1.mes")
put("messages", "nine_sections.mes", "Testish\n# labels\n0 \"first label\"\n1 \"a # is text  with  blanks\"\n"
    "\"null\"\n\"help\" \"NULL\"\n0 \"warning %d\" \"NULL\"\n\"a0\" \"a1\" \"%-12.3s|%5.2f|%+d|%x|%c|%%\" \"NULL\"\n"
    "\"320 x 240\" \"NULL\" \"None\" \"NULL\" \"BMP\" \"NULL\" \"RGB\" \"NULL\"\n\"p0\" \"p1\"\n")

# ---- Menu files

copy("menus", "resources/quilva0.mnu")
copy("menus", "resources/quilva1.mnu")
put("menus", "sub_menus.mnu", 'menus_type 1\nmenu_pomme "&About..."\n'
    'sub_menu "Recent" { id 300 "one" { function 11 help "The first" } "two" { function 12 stay_open } }\n'
    'menu "&File" { select_key 1 "Open recent" { sub_menu "Recent" function 10 } separating_line\n'
    '  "Quit" { function 999 select_key 1 short_cut_name "Ctrl+Q" short_cut_key "^Q" } }\n'
    'menu "View" { checkable "Lights" { function 32 checkable select_key 2 } }\n')

# ---- Image files: 4 x 3 pictures in every stored form the readers take

W, H = 4, 3
PIXELS = [(x * 60, y * 100, (x + y) * 30) for y in range(H) for x in range(W)]  # top-down (r, g, b)


def rows_bottom_up(pixels):
    return [pixels[y * W:(y + 1) * W] for y in reversed(range(H))]


def tga(image_type, depth, body, descriptor=0, colour_map=b""):
    mapped = 1 if colour_map else 0
    header = struct.pack("<BBBHHBHHHHBB", 0, mapped, image_type, 0, len(colour_map) // 3 if mapped else 0,
                         24 if mapped else 0, 0, 0, W, H, depth, descriptor)
    return header + colour_map + body


def tga_pixel(p, depth):
    r, g, b = p
    if depth == 32:
        return bytes((b, g, r, 255))
    if depth == 24:
        return bytes((b, g, r))
    if depth == 16:
        return struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | b >> 3 | 0x8000)
    return bytes(((r + g + b) // 3,))


def tga_rle(values):
    out = b""
    i = 0
    while i < len(values):
        run = 1
        while i + run < len(values) and run < 128 and values[i + run] == values[i]:
            run += 1
        if run > 1:
            out += bytes((0x80 | (run - 1),)) + values[i]
            i += run
        else:
            out += bytes((0,)) + values[i]
            i += 1
    return out


rows = rows_bottom_up(PIXELS)
for depth in (16, 24, 32):
    plain = b"".join(tga_pixel(p, depth) for row in rows for p in row)
    put("image_file", "true%d.tga" % depth, tga(2, depth, plain))
    put("image_file", "rle%d.tga" % depth, tga(10, depth, tga_rle([tga_pixel(p, depth) for row in rows for p in row])))
grey = [tga_pixel(p, 8) for row in rows for p in row]
put("image_file", "grey.tga", tga(3, 8, b"".join(grey)))
put("image_file", "grey_rle_top_right.tga", tga(11, 8, tga_rle(list(reversed(grey))), descriptor=0x30))
palette = sorted(set(PIXELS))
colour_map = b"".join(bytes((b, g, r)) for (r, g, b) in palette)
indices = [bytes((palette.index(p),)) for row in rows for p in row]
put("image_file", "mapped.tga", tga(1, 8, b"".join(indices), colour_map=colour_map))
put("image_file", "mapped_rle_top.tga", tga(9, 8, tga_rle(indices), descriptor=0x20, colour_map=colour_map))
copy("image_file", "resources/pkthumb.tga")


def bmp(bits, header_size=40):
    if bits == 24:
        table = b""
        row_bytes = [b"".join(bytes((b, g, r)) for (r, g, b) in row) for row in rows]
    else:
        table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette) + b"\0" * 4 * ((1 << bits) - len(palette))
        if bits == 8:
            row_bytes = [bytes(palette.index(p) for p in row) for row in rows]
        else:
            row_bytes = [bytes(palette.index(row[x]) << 4 | palette.index(row[x + 1]) for x in range(0, W, 2))
                         for row in rows]
    body = b"".join(r + b"\0" * (-len(r) % 4) for r in row_bytes)
    offset = 14 + header_size + len(table)
    info = struct.pack("<IiiHHIIiiII", header_size, W, H, 1, bits, 0, len(body), 2835, 2835, 0, 0)
    info += b"\0" * (header_size - len(info))
    return b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + info + table + body


put("image_file", "true.bmp", bmp(24))
put("image_file", "indexed8.bmp", bmp(8))
put("image_file", "indexed4_v5.bmp", bmp(4, 124))


def sgi(channels, bytes_per, rle, maximum, little=False):
    e = "<" if little else ">"
    values = [[p[c] * (257 if bytes_per == 2 else 1) for p in row] for c in range(channels) for row in rows]
    fmt = e + ("H" if bytes_per == 2 else "B")
    header = struct.pack(e + "HBBHHHHII", 474, 1 if rle else 0, bytes_per, 3 if channels > 1 else 2, W, H, channels,
                         0, maximum)
    header += b"\0" * (512 - len(header))
    if not rle:
        return header + b"".join(struct.pack(fmt, v) for row in values for v in row)
    encoded = []
    for row in values:
        packet = struct.pack(fmt, 0x80 | len(row)) + b"".join(struct.pack(fmt, v) for v in row) + struct.pack(fmt, 0)
        encoded.append(packet)
    start = 512 + 8 * len(values)
    starts, lengths = [], []
    for packet in encoded:
        starts.append(start)
        lengths.append(len(packet))
        start += len(packet)
    tables = b"".join(struct.pack(e + "I", v) for v in starts + lengths)
    return header + tables + b"".join(encoded)


put("image_file", "verbatim.rgb", sgi(3, 1, False, 255))
put("image_file", "rle.rgb", sgi(3, 1, True, 255))
put("image_file", "grey16_rle.rgb", sgi(1, 2, True, 65535))
put("image_file", "rgb16_small_max_little.rgb", sgi(3, 2, False, 255, little=True))

put("image_file", "picture.dat", struct.pack(">HH", W, H) + b"".join(bytes(p) for p in PIXELS))

# ---- The picture catalogue's list

put("catalog", "list.txt", 'alert.tga 32 32 128\nbutton.tga 60 20 129\n"with blank.tga" 1 2 130\n"#hash.tga" 4 3 131\n'
    '"" 0 0 132\n')

# ---- Run-length coded previews: the pixel count (two bytes, low first), then packets

def runs(count, packets):
    return struct.pack("<H", count) + b"".join(packets)

RUN = lambda n, rgb: bytes((128 + n,)) + bytes(rgb)
LITERAL = lambda pixels: bytes((len(pixels),)) + b"".join(bytes(p) for p in pixels)
put("run_length", "mixed.rle", runs(12, [RUN(5, (200, 40, 10)), LITERAL(PIXELS[:4]), RUN(3, (0, 0, 0))]))
put("run_length", "short.rle", runs(40, [RUN(127, (1, 2, 3)), LITERAL(PIXELS[:2])[:-2]]))
put("run_length", "preview.rle", runs(64 * 48, [RUN(127, (90, 90, 90))] * 24 + [LITERAL(PIXELS)] * 2))

# ---- The installer's previews and raw pictures: PRW (new layout: DD DD, width and height big-endian; older
# previews: a big-endian byte count, 80 x 80), VXR (width and height big-endian, then B, G, R, A)

def prw(width, height, packets):
    return bytes((0xDD, 0xDD)) + struct.pack(">HH", width, height) + b"".join(packets)


def old_prw(packets, count=None):
    data = b"".join(packets)
    return struct.pack(">H", len(data) if count is None else count) + data


put("prw_vxr", "runs_and_literals.prw", prw(W, H, [RUN(5, (200, 40, 10)), LITERAL(PIXELS[:4]), RUN(3, (0, 0, 0))]))
put("prw_vxr", "run_over_rows.prw", prw(3, 3, [RUN(7, (1, 2, 3)), LITERAL(PIXELS[:2])]))
put("prw_vxr", "older_preview.prw", old_prw([RUN(127, (90, 90, 90))] * 50 + [RUN(50, (90, 90, 90))]))
put("prw_vxr", "older_short_count.prw", old_prw([RUN(127, (90, 90, 90))] * 3 + [LITERAL(PIXELS)], count=9))
put("prw_vxr", "zero_packet.prw", prw(2, 2, [RUN(1, (5, 6, 7)), bytes((0x80, 1, 2, 3)), RUN(3, (5, 6, 7))]))
put("prw_vxr", "cut_literal.prw", prw(2, 2, [LITERAL(PIXELS[:4])[:-2]]))
put("prw_vxr", "picture.vxr", struct.pack(">HH", W, H) + b"".join(bytes((b, g, r, 255)) for (r, g, b) in PIXELS))
put("prw_vxr", "short.vxr", struct.pack(">HH", W, H) + bytes(range(10)))

# ---- Shader files: the older layout (CR line ends, 8-bit names) and the current one

copy("qsd_file", "tests/shading/old_layout/veined_tiles.qsd")


def cr(text):
    return text.replace("\n", "\r")


put("qsd_file", "old_three_blocks.qsd", cr("""Window : 20,40,420,340
PICKER POS: 10,50,110,100
OBJET : controle button
rectangle: 5,136,60,156
identificateur: 1
control name: root
nombre de connexions: 0
liste de connexion:
OBJET : special printer
rectangle: 70,140,120,160
identificateur: 2
valeur: 0.5
nombre de connexions: 0
liste de connexion:
OBJET : special constante
rectangle: 70,100,120,120
identificateur: 3
valeur:
nombre de connexions: 0
liste de connexion:
"""))
# Every kind of block with its properties, and a window picture of the interface's.
put("qsd_file", "old_properties.qsd", cr(
    "Window : 0,0,300,200\nPICKER POS: 400,0,500,100\n"
    "OBJET : controle scrollbar\nrectangle: 10,150,110,166\nidentificateur: 4\n"
    "control min: 1\ncontrol max: 100\ncontrol current: 6\ncontrol step: 1\ncontrol name: d\x8etourage\n"
    "nombre de connexions: 0\nliste de connexion:\n"
    "OBJET : special printer\nidentificateur: 5\nvaleur:\nnombre de connexions: 0\nliste de connexion:\n"
    "OBJET : qm4 checker\nidentificateur: 6\ngeometry: 129\ncontrol name: Rugosit\x8e\n"
    "nombre de connexions: 0\nliste de connexion:\n"
    "OBJET : special picker\nidentificateur: 8\nred: 65535\ngreen: 256\nblue: 255\n"
    "input format: 1\noutput format: 1\nnombre de connexions: 0\nliste de connexion:\n"
    "OBJET : special table\nidentificateur: 10\ncontrol min: -1\ncontrol max: 1\nn_dim: 2\n"
    "spline: 1\ntaille: 3 0.25 -0.5\n1.5\nnombre de connexions: 0\nliste de connexion:\n"
    "OBJET : fonction sin\nidentificateur: 12\ntext: Sine\nnombre de connexions: 1\nliste de connexion: 10\n"
    "OBJET : special picture\nrectangle: 0,0,300,200\nidentificateur: 13\nfilename: palette.tga\nvrefnum: 3\n"
    "nombre de connexions: 0\nliste de connexion:\n"
    "OBJET : special boussole\nidentificateur: 14\nangle: 45.5\norig: 1,2\n"
    "nombre de connexions: 0\nliste de connexion:\n"
    "OBJET : controle radio\nidentificateur: 15\ncontrol name: root\nnombre de connexions: 0\nliste de connexion:\n"))
# A turbulence over a leaf, fed by printers and an argument, and a link cycle beside it.
TEN = " 3" * 10
put("qsd_file", "old_turbulence.qsd", cr(
    "Window : 0,0,300,200\nPICKER POS: 400,0,500,100\n"
    "OBJET : controle button\nidentificateur: 1\ncontrol name: root\nnombre de connexions: 1\nliste de connexion: 4\n"
    "OBJET : special printer\nidentificateur: 3\nvaleur: 0.5\nnombre de connexions: 0\nliste de connexion:\n"
    "OBJET : qm4 leaf\nidentificateur: 2\nnombre de connexions: 19\nliste de connexion:" + " 3" * 19 + "\n"
    "OBJET : qm4 turbulence\nidentificateur: 4\nnombre de connexions: 11\nliste de connexion:" + TEN + " 2\n"
    "OBJET : special argument\nidentificateur: 6\nnombre de connexions: 1\nliste de connexion: 4\n"
    "OBJET : qm4 turbulence\nidentificateur: 7\nnombre de connexions: 11\nliste de connexion:" + TEN + " 8\n"
    "OBJET : qm4 turbulence\nidentificateur: 8\nnombre de connexions: 11\nliste de connexion:" + TEN + " 7\n"))

# A colour, a table and a map over a leaf; a slider on a leaf's exponent; the tree-only form.
put("qsd_file", "tiles.qsd", """!# a test shader
"tiles" "Tiles and joints"
10 20 300 200
22 45 80 80
0.5 1.0 2.0
1
> 3 1 0 1 "joint"
   5 5 40 20
    0
   0 1
   -1 -1
   0.5
   200 180 160
> 4 10 0 0
   5 30 40 20
    0
   0 0
   -1 -1
   0
   0 1
   1 3
   0.1 0.2 0.3
> 7 53 0 0
   60 5 40 20
    3 3 -1 4
   0 0
   -1 -1
   0
> 8 50 0 0
   60 30 40 20
    2 3 4
   1 0
   2 -1
   1
!#
m "pkthumb.tga"  0 0 0  0 1 0  1 0 0  0 0 1  0  100 100  0  0 0  N  N  C 0 0 0 N 0 0 0 N N  Y  N  P  N  90 90 90  V 0.25   0 0 0  0 0 0  0 0 0  6
     e 100 100 100  0 0 0  0 0 0  0 0 0  6 1
""")
MINIMAL = """!# test shader
"Plastic" "Red plastic"
100 100 400 300
22 45 120 80
0.000000 1.000000 0.000000
9999
> 1 4 0 2
   10 60 120 16
    0
   0 0
   -1 -1
   6
   1 100
> 2 50 0 0
   200 60 80 40
    19 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 1 -1 -1 -1
   0 0
   -1 -1
   0
!#
e     255  0  0      255  255  255      90  90  90      0  0  0        6.0    1.0  0  0  0        0.0    1.0  0
"""
put("qsd_file", "plastic.qsd", MINIMAL)
put("qsd_file", "plastic_cr_lf.qsd", MINIMAL.replace("\n", "\r\n"))
# A split with a turbulence on one side, bound in walk order, and values of every node type.
put("qsd_file", "stone.qsd", """!# Quilvar shader file
"Stone" "Stone and slate"
10 20 300 200
22 45 80 80
0.250000 1.000000 -3.500000
2
> 1 1 0 1 "joint"
   1 2 40 20
    0
   0 3
   -1 -1
   0.5
   200 180 160
> 2 4 0 2
   2 4 40 20
    0
   0 0
   -1 -1
   6
   1 100
> 3 5 0 0
   3 6 40 20
    0
   0 0
   -1 -1
   123.5
   0.125
> 4 7 0 0
   4 8 40 20
    0
   0 0
   3 7
   0
   "wood.tga"
> 5 9 0 0
   5 10 40 20
    0
   0 0
   -1 -1
   0
   45
> 8 3 103 0
   8 16 40 20
    2 1 2
   0 0
   -1 -1
   0
> 10 52 0 0
   10 20 40 20
    22 -1 -1 -1 2 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 3
   0 0
   -1 -1
   0
> 11 51 0 0
   11 22 40 20
    11 2 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1
   1 0
   -1 -1
   0
> 12 50 0 0
   12 24 40 20
    19 1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 2 -1 -1 -1
   2 0
   -1 -1
   0
> 14 50 0 0
   14 28 40 20
    0
   3 0
   -1 -1
   0
!#
c     0 0 0  1 0 0  0 1 0  0 0 1  1 1 1  0 0 0
     e 1 1 1 0 0 0 0 0 0 0 0 0 6 1
     t 0 0 0 1 1 1 1 1 1 0.5
          e 2 2 2 0 0 0 0 0 0 0 0 0 6 1
""")
put("qsd_file", "tree_only.qsd", "!# the tree only\n!#\nt 0 0 0 1 1 1 1 1 1 0.5\n     e 2 2 2 0 0 0 0 0 0 0 0 0 6 1\n")

# ---- GS1 object files: a title line, then objects of a header (code, count last) and numbered points


def gs1(objects):
    text = "GS1 object file\n"
    for code, points in objects:
        text += "0 %d 0 %d\n  99 9 9 9\n" % (code, len(points) + 1)
        text += "".join("  %d %r %r %r\n" % p for p in points)
    return text


def gs1_plain(material, n, first=0):
    return (1, [(material if k == 0 else 0, first + k, 0, 0.5 * (first + k) ** 2) for k in range(n)])


HOLE = (-555, 5, 5, 5)
put("gs1_convert", "two_materials.gs1", gs1([(1, [(1, 0, 0, 0), (0, 1, 0, 0), (0, 1, 0, 1), (0, 0, 0, 1)]),
                                             (1, [(4, 2, 0, 0), (0, 3, 0, 0), (0, 3, 0, 1)])]))
put("gs1_convert", "holes.gs1", gs1([(1, [(1, 0, 0, 0), (0, 4, 0, 0), (0, 4, 0, 4), (0, 0, 0, 4), HOLE,
                                          (0, 1, 0, 1), (0, 2, 0, 1), HOLE, (0, 1, 0, 2), (0, 2, 0, 2), (0, 2, 0, 3)]),
                                     (-1, [(2, 0, 0, 0), (0, 1, 0, 0), (0, 1, 0, 1)]), gs1_plain(-20, 9, 10)]))
put("gs1_convert", "hostile_counts.gs1", "GS1\n0 1 0 -5\n0 1 0 3\n 9 9 9 9\n -100000 1 1 1\n 0 2 2 2\n"
    "0 1 0 2147483647\n 9 9 9 9\n -2147483648 1 0 0\n 2 0 1 0\n 0 0 0 1\n 0 1 1 2\n")
put("gs1_convert", "cut.gs1", gs1([gs1_plain(1, 4), gs1_plain(2, 5, 4)])[:-40])
put("gs1_convert", "words_after.gs1", gs1([gs1_plain(3, 3)]) + "end of the model\n0 1 0 3\n")

# ---- "syn" point streams: records of x y z e f g; e nonzero a point, else f > 0 opens an object of
# colour g and f <= 0 a hole


def syn(*records):
    return "".join("%r %r %r %d %d %d\n" % r for r in records)


def syn_object(colour):
    return (0, 0, 0, 0, 1, colour)


def syn_points(n, first=0):
    return [(k, 0.5 * k * k, 0, 1, 0, 0) for k in range(first, first + n)]


SYN_HOLE = (0, 0, 0, 0, 0, 0)
put("syn_convert", "two_colours.syn", syn(syn_object(20), *syn_points(3), syn_object(3), *syn_points(3, 3)))
put("syn_convert", "holes.syn", syn(*syn_points(2, 20), syn_object(7), *syn_points(4), SYN_HOLE, *syn_points(2, 4),
                                    SYN_HOLE, *syn_points(3, 6), syn_object(0), *syn_points(3, 9)))
put("syn_convert", "dropped.syn", syn(syn_object(300), *syn_points(3), syn_object(-4), *syn_points(3, 3),
                                      syn_object(256), (1.5, 2, 3, 1, 0, 0), (4, 2, 3, 1, 0, 0), (1.5, 7, 3, 1, 0, 0)))
put("syn_convert", "cut.syn", syn(syn_object(1), *syn_points(3), (9, 9, 9, 1, 0, 0))[:-5])

# ---- The user palette: "red green blue" lines

put("colour_palette", "short.pal", "10 20 30\n40 50\n")
put("colour_palette", "out_of_range.pal", "300 -5 7\n99999999999 0 0\n1 2 3")
put("colour_palette", "cr_lf_word.pal", "1 2 3\r\n4 5 6\r\nred 4 5\n6 7 8\n")
put("colour_palette", "grid.pal", "".join("%d %d %d\n" % (i * 7 % 256, i * 13 % 256, i * 29 % 256) for i in range(96)))

# ---- The installer's colour-pick grids: width, height, columns, lines, background, frame, grid colour,
# picking, text style, then a colour, a name and a picture per cell (wall.tga is the target's own picture)

CPK_HEAD = "#Width (pixels)\n%d\n#Height (pixels)\n%d\n#Nb of columns\n%d\n#Nb of line\n%d\n"


def cpk_cells(n):
    return "".join('%3d %3d %3d  "c%d" "%s"\n' % (i * 40 % 256, i * 90 % 256, i * 7 % 256, i, "wall.tga" if i % 2 else "NIL")
                   for i in range(n))


put("pick_grid", "written.cpk", CPK_HEAD % (99, 99, 3, 3) + '#Background image\n""\n#Frame name\n""\n#Grid color\n'
    'Y 255   0   0\n#Picking\nY\n#Style name\n""\n\n' + cpk_cells(9))
put("pick_grid", "background.cpk", '-1 -1 2 3 wall.tga nil n y "" ' + cpk_cells(6).replace("\n", "\r\n"))
put("pick_grid", "last_word.cpk", '10 10 1 1 "" "" N N "" 1 2 3 name picture.tga')
put("pick_grid", "cut.cpk", CPK_HEAD % (100, 100, 10, 10) + '"" "" N N ""\n' + cpk_cells(57))
put("pick_grid", "no_columns.cpk", '100 100 0 3 "" "" N N ""\n' + cpk_cells(3))
put("pick_grid", "thin_cells.cpk", '2 40000 3 1 "" "" N N ""\n' + cpk_cells(3))
