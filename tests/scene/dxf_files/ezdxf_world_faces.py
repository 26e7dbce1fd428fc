#!/usr/bin/python3
"""Prints the 3-D faces of a drawing in world coordinates as ezdxf computes them, blocks expanded
through the INSERTs' own transforms (ezdxf's matrix44), one face a line: x y z of each distinct corner.

ezdxf's disassemble cannot express a nested INSERT under a turned, unevenly scaled one, so the
transforms are chained here with ezdxf's matrices instead."""
import sys

import ezdxf
from ezdxf.math import Matrix44


def faces(doc, entities, m, out):
    for e in entities:
        t = e.dxftype()
        if t == 'INSERT':
            block = doc.blocks.get(e.dxf.name)
            if block is not None:
                faces(doc, block, e.matrix44() * m, out)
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
