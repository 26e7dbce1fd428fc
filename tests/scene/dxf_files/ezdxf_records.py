#!/usr/bin/python3
"""Prints what ezdxf reads from a DXF file, in the terms the reader's records are checked in.

    layer NAME                     a layer the drawing's entities may use, in the reader's order
    e TYPE LAYER N x y z ...       an ENTITIES record in file order; LAYER is - when it is skipped,
                                   = when the file gives none
    arc cx cy cz r                 a bulged segment of the polyline before, as its circle
    face a b c d                   a face record of the polyface before
"""
import math
import sys

import ezdxf
from ezdxf.math import bulge_to_arc


def skipped(doc, name):
    if name.upper().startswith('AME_'):
        return True
    layer = doc.layers.get(name) if doc.layers.has_entry(name) else None
    return layer is not None and bool(layer.dxf.flags & 1)


def fmt(p):
    return '%.17g %.17g %.17g' % (p[0], p[1], p[2])


def main():
    doc = ezdxf.readfile(sys.argv[1])
    layers = [l.dxf.name for l in doc.layers if not skipped(doc, l.dxf.name)]
    users = [e for b in doc.blocks if not b.name.startswith('*') for e in b] + list(doc.modelspace())
    for e in users:
        name = e.dxf.get('layer', '0')
        if not skipped(doc, name) and name not in layers:
            layers.append(name)
    out = ['layer ' + n for n in layers]
    for e in doc.modelspace():
        t = e.dxftype()
        layer = e.dxf.get('layer', '0')
        layer = '-' if skipped(doc, layer) else layer
        if not e.dxf.hasattr('layer'):
            layer = '='  # none in the file: the reader keeps the one before
        arcs, faces = [], []
        if t == 'LINE':
            pts = [e.dxf.start, e.dxf.end]
        elif t in ('POINT',):
            pts = [e.dxf.location]
        elif t in ('CIRCLE', 'ARC'):
            pts = [e.dxf.center]
        elif t in ('SOLID', 'TRACE', '3DFACE'):
            pts = [e.dxf.get('vtx%d' % i) for i in range(4)]
            if pts[3] is None:
                pts[3] = pts[2]
        elif t in ('TEXT', 'INSERT'):
            pts = [e.dxf.insert]
        elif t == 'POLYLINE':
            verts = list(e.vertices)
            if e.is_2d_polyline:
                z = e.dxf.elevation[2]
                pts = [(v.dxf.location[0], v.dxf.location[1], z) for v in verts]
                n = len(verts)
                for i, v in enumerate(verts):
                    b = v.dxf.get('bulge', 0)
                    if b and (i + 1 < n or e.is_closed):
                        w = verts[(i + 1) % n]
                        c, _, _, r = bulge_to_arc(v.dxf.location, w.dxf.location, b)
                        arcs.append((c[0], c[1], z, r))
            else:
                pts = [v.dxf.location for v in verts]
                if e.is_poly_face_mesh:
                    faces = [[v.dxf.get('vtx%d' % k, 0) for k in range(4)] for v in verts if v.is_face_record]
        else:
            pts = []
        out.append('e %s %s %d %s' % (t, layer, len(pts), ' '.join(fmt(p) for p in pts)))
        out += ['arc %.17g %.17g %.17g %.17g' % a for a in arcs]
        out += ['face %d %d %d %d' % tuple(f) for f in faces]
    print('\n'.join(out))


if __name__ == '__main__':
    main()
