#!/usr/bin/python3
"""Prints the 3-D faces of a drawing in world coordinates as ezdxf computes them, blocks expanded
through the INSERTs' own transforms (ezdxf's matrix44; a grid of copies through its multi_insert), one
face a line: x y z of each distinct corner.

ezdxf's disassemble cannot express a nested INSERT under a turned, unevenly scaled one, so the
transforms are chained here with ezdxf's matrices instead."""
import sys

import ezdxf
from ezdxf.math import Matrix44


def grid_copies(insert):
    """One INSERT for each copy of a grid of the block (columns and rows), ezdxf's own expansion."""
    return list(insert.multi_insert()) if insert.mcount > 1 else [insert]


def faces(doc, entities, m, out):
    for e in entities:
        t = e.dxftype()
        if t == 'INSERT':
            block = doc.blocks.get(e.dxf.name)
            if block is not None:
                for copy in grid_copies(e):
                    faces(doc, block, copy.matrix44() * m, out)
        elif t == '3DFACE':
            pts = []
            for v in m.transform_vertices(e.wcs_vertices()):
                if not pts or (v - pts[-1]).magnitude > 1e-12:
                    pts.append(v)
            if len(pts) > 1 and (pts[0] - pts[-1]).magnitude <= 1e-12:
                pts.pop()
            out.append(' '.join('%.17g %.17g %.17g' % (p.x, p.y, p.z) for p in pts))


def main():
    doc = ezdxf.readfile(sys.argv[1])
    out = []
    faces(doc, doc.modelspace(), Matrix44(), out)
    print('\n'.join(out))


if __name__ == '__main__':
    main()
