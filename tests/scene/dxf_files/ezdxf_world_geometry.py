#!/usr/bin/python3
"""Prints, for each ENTITIES record in file order, the world-coordinate geometry ezdxf gives it, through
ezdxf's own object coordinate systems and block transforms.

    e TYPE LAYER            an entity; LAYER is - when it is skipped
    face x y z ...          a face ezdxf builds, its distinct corners
    seg x y z x y z         a straight piece of the entity's curve or profile
    arc cx cy cz nx ny nz r the circle a curved piece lies on: centre, unit normal, radius
    point x y z             a vertex of the curve that must be kept
    t x y z                 the thickness as a vector: the profile extruded along it
"""
import math
import sys

import ezdxf
from ezdxf.math import OCS, Vec3, bulge_to_arc
from ezdxf.render.trace import TraceBuilder


def fmt(p):
    return '%.17g %.17g %.17g' % (p[0], p[1], p[2])


def skipped(doc, name):
    if name.upper().startswith('AME_'):
        return True
    layer = doc.layers.get(name) if doc.layers.has_entry(name) else None
    return layer is not None and bool(layer.dxf.flags & 1)


def distinct(pts):
    out = []
    for v in pts:
        if not out or (v - out[-1]).magnitude > 1e-12:
            out.append(v)
    if len(out) > 1 and (out[0] - out[-1]).magnitude <= 1e-12:
        out.pop()
    return out


def thickness(e, out):
    t = e.dxf.get('thickness', 0)
    if t:
        out.append('t ' + fmt(Vec3(e.dxf.get('extrusion', (0, 0, 1))).normalize(t)))


def outline(pts, out, closed=True):
    n = len(pts)
    for i in range(n if closed else n - 1):
        out.append('seg %s %s' % (fmt(pts[i]), fmt(pts[(i + 1) % n])))
    out += ['point ' + fmt(p) for p in pts]


def geometry(e, out):
    t = e.dxftype()
    if t == '3DFACE':
        out.append('face ' + ' '.join(fmt(p) for p in distinct(e.wcs_vertices())))
    elif t in ('SOLID', 'TRACE'):
        pts = distinct(e.wcs_vertices())
        if e.dxf.get('thickness', 0):
            outline(pts, out)
            thickness(e, out)
        else:
            out.append('face ' + ' '.join(fmt(p) for p in pts))
    elif t == 'LINE':
        outline([Vec3(e.dxf.start), Vec3(e.dxf.end)], out, closed=False)
        thickness(e, out)
    elif t in ('CIRCLE', 'ARC'):
        ocs = e.ocs()
        c, r = Vec3(e.dxf.center), e.dxf.radius
        out.append('arc %s %s %.17g' % (fmt(ocs.to_wcs(c)), fmt(ocs.uz), r))
        if t == 'ARC':
            for a in (e.dxf.start_angle, e.dxf.end_angle):
                out.append('point ' + fmt(ocs.to_wcs(c + Vec3.from_deg_angle(a, r))))
        thickness(e, out)
    elif t == 'POLYLINE' and e.is_2d_polyline:
        ocs = e.ocs()
        z = e.dxf.elevation[2]
        verts = list(e.vertices)
        if e.has_width:
            # ezdxf's own outline of the wide segments, joints mitred its way.
            for face in TraceBuilder.from_polyline(e).faces():
                outline([ocs.to_wcs(Vec3(p.x, p.y, z)) for p in face], out)
            out[:] = [l for l in out if not l.startswith('point')]
        else:
            n = len(verts)
            for i, v in enumerate(verts):
                a = Vec3(v.dxf.location[0], v.dxf.location[1], z)
                out.append('point ' + fmt(ocs.to_wcs(a)))
                if i + 1 == n and not e.is_closed:
                    break
                w = verts[(i + 1) % n]
                b = Vec3(w.dxf.location[0], w.dxf.location[1], z)
                bulge = v.dxf.get('bulge', 0)
                if bulge:
                    c, _, _, r = bulge_to_arc(a, b, bulge)
                    out.append('arc %s %s %.17g' % (fmt(ocs.to_wcs(Vec3(c.x, c.y, z))), fmt(ocs.uz), r))
                else:
                    out.append('seg %s %s' % (fmt(ocs.to_wcs(a)), fmt(ocs.to_wcs(b))))
        thickness(e, out)
    elif t == 'POLYLINE' and e.is_3d_polyline:
        outline([Vec3(v.dxf.location) for v in e.vertices], out, closed=e.is_closed)
    elif t == 'POLYLINE':
        for f in e.virtual_entities():
            geometry(f, out)
    elif t == 'INSERT':
        for copy in (e.multi_insert() if e.mcount > 1 else [e]):
            for f in copy.virtual_entities():
                geometry(f, out)


def main():
    doc = ezdxf.readfile(sys.argv[1])
    out = []
    for e in doc.modelspace():
        layer = e.dxf.get('layer', '0')
        out.append('e %s %s' % (e.dxftype(), '-' if skipped(doc, layer) else layer))
        geometry(e, out)
    print('\n'.join(out))


if __name__ == '__main__':
    main()
