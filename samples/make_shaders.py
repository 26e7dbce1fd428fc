#!/usr/bin/env python3
"""Writes samples/shaders/: a small shader library to install, in the programs' own formats.

Three shaders (stone, wood and marblem, the "m" twin of a marble shader a library may already hold), a
preview of each, the numbered pictures 0 and 1 of wood, a colour-pick grid for stone and the library list
in languages 0 (English) and 1 (French).

Run by hand (python3 samples/make_shaders.py) after changing it; its output is committed. The tests run it
into a folder of their own (python3 samples/make_shaders.py FOLDER) and compare.
"""
import os
import struct
import sys

# name: (label in language 0, label in language 1, surface colour, preview colours top and bottom)
SHADERS = [
    ("stone", "Stone", "Pierre", (150, 150, 140), ((170, 170, 160), (110, 110, 100))),
    ("wood", "Wood", "Bois", (150, 90, 40), ((190, 120, 60), (120, 70, 30))),
    ("marblem", "Marble", "Marbre", (235, 235, 225), ((250, 250, 245), (200, 200, 190))),
]
PREVIEW_SIDE = 80


def shader_text(title, colour):
    r, g, b = colour
    return "".join([
        "!# a sample shader\n",
        '"%s" "%s"\n' % (title, title),
        "100 100 400 300\n",
        "22 45 120 80\n",
        "0.000000 1.000000 0.000000\n",
        "9999\n",
        "> 1 4 0 2\n",
        "   10 60 120 16\n",
        "    0\n",
        "   0 0\n",
        "   -1 -1\n",
        "   6\n",
        "   1 100\n",
        "> 2 50 0 0\n",
        "   200 60 80 40\n",
        "    19 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 1 -1 -1 -1\n",
        "   0 0\n",
        "   -1 -1\n",
        "   0\n",
        "!#\n",
        "e     %d  %d  %d      255  255  255      90  90  90      0  0  0        6.0    1.0  0  0  0"
        "        0.0    1.0  0\n" % (r, g, b),
    ])


def runs(pixels):
    """The run-length packets of the previews: runs of up to 127 equal pixels."""
    out = bytearray()
    i = 0
    while i < len(pixels):
        j = i
        while j < len(pixels) and j - i < 127 and pixels[j] == pixels[i]:
            j += 1
        n = j - i
        if n >= 2:
            out += bytes([128 + n]) + bytes(pixels[i])
        else:
            out += bytes([1]) + bytes(pixels[i])
        i = j
    return bytes(out)


def preview(top, bottom):
    """An 80 x 80 preview, top half one colour and bottom half the other: a byte count, then packets."""
    pixels = [top] * (PREVIEW_SIDE * PREVIEW_SIDE // 2) + [bottom] * (PREVIEW_SIDE * PREVIEW_SIDE // 2)
    coded = runs(pixels)
    return struct.pack(">H", len(coded)) + coded


def targa(width, height, colour_of):
    """An uncompressed 24-bit Targa file, top row first."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0x20)
    body = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b = colour_of(x, y)
            body += bytes([b, g, r])
    return header + bytes(body)


def pick_grid():
    cells = [(150, 150, 140), (120, 120, 110), (170, 160, 150), (100, 100, 95)]
    lines = ["#Width (pixels)", "64", "#Height (pixels)", "64", "#Nb of columns", "2", "#Nb of line", "2",
             "#Background image", '""', "#Frame name", '""', "#Grid color", "Y 255   0   0", "#Picking", "Y",
             "#Style name", '""', ""]
    for k, (r, g, b) in enumerate(cells):
        lines.append('%3d %3d %3d  "c%d" "NIL"' % (r, g, b, k))
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def library_list():
    lines = ["0 1", '> "Samples" "Exemples"']
    for name, en, fr, _, _ in SHADERS:
        lines.append('   "%s.qsd" "%s" "%s"' % (name, en, fr))
    lines.append("#")
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def files():
    out = {}
    for name, en, _, colour, (top, bottom) in SHADERS:
        out[name + ".qsd"] = shader_text(en, colour).encode("latin-1")
        out[name + ".prw"] = preview(top, bottom)
    out["wood0.tga"] = targa(16, 16, lambda x, y: (150 + (y % 4) * 10, 90, 40))
    out["wood1.tga"] = targa(16, 16, lambda x, y: (120, 70 + (x % 4) * 10, 30))
    out["stone.cpk"] = pick_grid()
    out["-shaders.lst"] = library_list()
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "shaders")
    os.makedirs(folder, exist_ok=True)
    for name, data in sorted(files().items()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
