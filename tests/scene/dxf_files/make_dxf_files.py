#!/usr/bin/python3
"""Writes the release 12 drawings the DXF tests read, with ezdxf as the independent writer.

Run by hand with the system's python3 (ezdxf 0.18) when a drawing must change, and commit the
result: ezdxf stamps dates and handles, so the files are not made again at test time.

    /usr/bin/python3 tests/scene/dxf_files/make_dxf_files.py tests/scene/dxf_files [DRAWING ...]

Naming drawings writes only those, so that the others stay as committed.
"""
import io
import math
import os
import sys

import ezdxf


def reader_records(path):
    doc = ezdxf.new('R12')
    doc.layers.new('WALLS')
    doc.layers.new('FROZEN', dxfattribs={'flags': 1})
    doc.layers.new('LINE')
    doc.layers.new('AME_FRZ')
    msp = doc.modelspace()
    msp.add_line((0, 0, 0), (1, 0, 0), dxfattribs={'layer': 'WALLS', 'thickness': 2})
    msp.add_point((5, 5))
    msp.add_circle((0, 0, 5), 1.5, dxfattribs={'extrusion': (0, 0, -1), 'layer': 'LINE'})
    msp.add_arc((1, 2, 0), 3, 90, 0)
    msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)], dxfattribs={'thickness': 0.5})
    msp.add_trace([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)])
    msp.add_text('hello', dxfattribs={'layer': 'NEW'})
    msp.add_polyline2d([(0, 0), (2, 0), (2, 2)], format='xy', close=True,
        dxfattribs={'elevation': (0, 0, 3), 'default_start_width': 0.2, 'default_end_width': 0.2})
    msp.add_polyline2d([(0, 0, 0, 0, 1), (2, 0, 0, 0, 0)], format='xyseb')
    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
    mesh = msp.add_polymesh(size=(3, 4))
    for i in range(3):
        for j in range(4):
            mesh.set_mesh_vertex((i, j), (i, j, i * j))
    pf = msp.add_polyface()
    pf.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    pf.append_face([(1, 0, 0), (2, 0, 0), (2, 1, 0)])
    blk = doc.blocks.new('CHAIR', base_point=(1, 0, 0))
    blk.add_line((1, 0, 0), (2, 0, 0))
    blk.add_circle((0, 0), 0.5)
    blk.add_attdef('TAG', (0, 0))
    msp.add_blockref('chair', (10, 0, 0),
        dxfattribs={'rotation': 90, 'xscale': 2, 'yscale': 3, 'zscale': 4, 'layer': 'FROZEN'})
    msp.add_line((0, 0), (1, 1), dxfattribs={'layer': 'AME_FRZ'})
    doc.saveas(path)


def house(path):
    house_doc().saveas(path)


def house_doc():
    doc = ezdxf.new('R12')
    doc.layers.new('FLOOR')
    doc.layers.new('BOX')
    doc.layers.new('HIDDEN', dxfattribs={'flags': 1})
    msp = doc.modelspace()
    msp.add_3dface([(0, 0, 0), (4, 0, 0), (4, 3, 0), (0, 3, 0)], dxfattribs={'layer': 'FLOOR'})
    msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)], dxfattribs={'layer': 'BOX', 'thickness': 2})
    msp.add_circle((0, 0), 1, dxfattribs={'layer': 'HIDDEN'})
    blk = doc.blocks.new('TILE')
    blk.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], dxfattribs={'layer': 'FLOOR'})
    outer = doc.blocks.new('TILES')
    outer.add_blockref('TILE', (0, 0, 0), dxfattribs={'layer': 'FLOOR'})
    outer.add_blockref('TILE', (2, 0, 0), dxfattribs={'layer': 'FLOOR', 'xscale': 2})
    msp.add_blockref('TILES', (10, 0, 1), dxfattribs={'layer': 'FLOOR', 'rotation': 90})
    return doc


def every_kind(path):
    every_kind_doc().saveas(path)


def every_kind_doc():
    doc = ezdxf.new('R12')
    doc.layers.new('WALLS')
    doc.layers.new('FROZEN', dxfattribs={'flags': 1})
    doc.layers.new('LINE')  # named like a keyword
    doc.layers.new('AME_FRZ')
    doc.layers.new('ROOF', dxfattribs={'color': -3})  # off, not frozen
    msp = doc.modelspace()
    msp.add_line((0, 0, 0), (1, 0, 0), dxfattribs={'layer': 'WALLS', 'thickness': 2})
    msp.add_line((-1.5, 2.25, 3), (4, -5, 6.125), dxfattribs={'layer': 'ROOF'})
    msp.add_point((5, 5))
    msp.add_circle((0, 0, 5), 1.5, dxfattribs={'extrusion': (0, 0, -1), 'layer': 'LINE'})
    msp.add_circle((3, 4, 0), 0.25, dxfattribs={'thickness': 1})
    msp.add_arc((1, 2, 0), 3, 90, 0)
    msp.add_arc((0, 0, 1), 2, 30, 200, dxfattribs={'extrusion': (1, 1, 1), 'layer': 'WALLS'})
    msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)], dxfattribs={'thickness': 0.5})
    msp.add_solid([(2, 0), (3, 0), (2.5, 1)], dxfattribs={'layer': 'WALLS'})
    msp.add_trace([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)])
    msp.add_3dface([(5, 5, 0), (6, 5, 0.5), (5.5, 6, 1)], dxfattribs={'layer': 'FROZEN'})
    msp.add_polyline2d([(0, 0), (2, 0), (2, 2)], format='xy', close=True,
                       dxfattribs={'elevation': (0, 0, 3), 'default_start_width': 0.2,
                                   'default_end_width': 0.2})
    msp.add_polyline2d([(0, 0, 0.1, 0.3, 0), (4, 0, 0.3, 0.1, 0), (4, 3, 0, 0, 0)], format='xyseb')
    msp.add_polyline2d([(0, 0, 0, 0, 1), (2, 0, 0, 0, -0.5), (2, 2, 0, 0, 0)], format='xyseb',
                       dxfattribs={'layer': 'WALLS'})
    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
    msp.add_polyline3d([(0, 0, 0), (1, 0, 1), (1, 1, 2), (0, 1, 3)], close=True,
                       dxfattribs={'layer': 'AME_FRZ'})
    mesh = msp.add_polymesh(size=(3, 4))
    for i in range(3):
        for j in range(4):
            mesh.set_mesh_vertex((i, j), (i, j, i * j))
    pf = msp.add_polyface()
    pf.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    pf.append_face([(1, 0, 0), (2, 0, 0), (2, 1, 0)])
    pf.append_face([(2, 0, 0), (2, 1, 0), (2, 1, 1), (2, 0, 1)])
    blk = doc.blocks.new('CHAIR', base_point=(1, 0, 0))
    blk.add_line((1, 0, 0), (2, 0, 0))
    blk.add_circle((0, 0), 0.5)
    blk.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    msp.add_blockref('chair', (10, 0, 0),
                     dxfattribs={'rotation': 90, 'xscale': 2, 'yscale': 3, 'zscale': 4, 'layer': 'FROZEN'})
    msp.add_blockref('CHAIR', (0, 10, 0), dxfattribs={'layer': 'WALLS'})
    msp.add_line((0, 0), (1, 1), dxfattribs={'layer': 'AME_FRZ'})
    return doc


def with_tile():
    """A new drawing with the block TILE: two faces, not symmetric, based off their corner."""
    doc = ezdxf.new('R12')
    tile = doc.blocks.new('TILE', base_point=(0.5, 0, 0))
    tile.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0.25), (0, 1, 0)])
    tile.add_3dface([(0, 0, 0), (0.5, -1, 0), (1, 0, 0)])
    return doc, doc.modelspace()


def nested_inserts(path):
    doc, msp = with_tile()
    row = doc.blocks.new('ROW', base_point=(0, 0, 0))
    row.add_blockref('TILE', (0, 0, 0), dxfattribs={'rotation': 30, 'xscale': 2})
    row.add_blockref('TILE', (3, 0, 0), dxfattribs={'xscale': -1})  # mirrored
    row.add_blockref('TILE', (0, 3, 1), dxfattribs={'extrusion': (0, 0, -1)})
    row.add_blockref('TILE', (0, 0, 2), dxfattribs={'extrusion': (1, 2, 3), 'rotation': -60,
                                                    'yscale': 0.5, 'zscale': 3})
    row.add_3dface([(0, 0, 0), (2, 0, 0), (2, 0, 2), (0, 0, 2)])
    msp.add_blockref('ROW', (5, 5, 1), dxfattribs={'rotation': 45, 'xscale': 1, 'yscale': 2, 'zscale': 3})
    msp.add_blockref('ROW', (-4, 2, 0), dxfattribs={'extrusion': (0, 0, -1), 'rotation': 10})
    msp.add_blockref('ROW', (0, -6, 3), dxfattribs={'extrusion': (0.2, -0.5, 0.8), 'yscale': -1.5})
    msp.add_3dface([(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 0)])
    doc.saveas(path)


def extrusions(path):
    doc = ezdxf.new('R12')
    msp = doc.modelspace()
    tilted = {'extrusion': (1, -2, 3)}
    msp.add_circle((1, 2, 0.5), 1.25, dxfattribs=tilted)
    msp.add_circle((-2, 1, 1), 0.75, dxfattribs={'extrusion': (0, 1, 0), 'thickness': 1.5})
    msp.add_arc((0.5, -1, 2), 2, 20, 250, dxfattribs={'extrusion': (-0.3, 0.4, -0.5)})
    msp.add_arc((3, 0, -1), 1, 300, 60, dxfattribs={'extrusion': (1, 0, 0), 'thickness': -0.75})
    msp.add_line((1, 2, 3), (4, 2, 3.5), dxfattribs={'extrusion': (0.6, 0, 0.8), 'thickness': 1.5})
    msp.add_solid([(0, 0), (2, 0), (0, 1), (2, 1.5)], dxfattribs=tilted)
    msp.add_solid([(1, 1), (3, 1), (2, 2)], dxfattribs={'extrusion': (-1, -1, 0.5), 'thickness': 0.5})
    msp.add_polyline2d([(0, 0, 0, 0, 0.5), (3, 0, 0, 0, 0), (3, 2, 0, 0, -1), (0, 2, 0, 0, 0)], format='xyseb',
                       close=True, dxfattribs={'extrusion': (2, 1, -1), 'elevation': (0, 0, 1.5),
                                               'thickness': 0.8})
    msp.add_polyline2d([(0, 0), (2, 0), (2, 2), (-1, 3)], format='xy',
                       dxfattribs={'extrusion': (0.5, 0.5, 1), 'elevation': (0, 0, -2),
                                   'default_start_width': 0.4, 'default_end_width': 0.4})
    doc.saveas(path)


def group_pairs(text):
    lines = text.splitlines()
    return [(lines[i].strip(), lines[i + 1]) for i in range(0, len(lines) - 1, 2)]


def written(doc):
    stream = io.StringIO()
    doc.write(stream)
    return stream.getvalue()


# The subclass markers some writers of release 12 files put into entities and table entries.
SUBCLASSES = {
    'LINE': ['AcDbLine'], 'POINT': ['AcDbPoint'], 'CIRCLE': ['AcDbCircle'], 'ARC': ['AcDbCircle', 'AcDbArc'],
    'SOLID': ['AcDbTrace'], 'TRACE': ['AcDbTrace'], '3DFACE': ['AcDbFace'], 'TEXT': ['AcDbText'],
    'POLYLINE': ['AcDbPolyline'], 'VERTEX': ['AcDbVertex'], 'SEQEND': [], 'INSERT': ['AcDbBlockReference'],
    'ATTDEF': ['AcDbText', 'AcDbAttributeDefinition'], 'BLOCK': ['AcDbBlockBegin'], 'ENDBLK': ['AcDbBlockEnd'],
}


def with_subclass_markers(text):
    """Every entity gets an owner handle, "AcDbEntity" before its layer and its own markers after it;
    every LAYER entry gets its table record markers before its name."""
    out, section, kind = [], None, None
    pairs = group_pairs(text)
    for i, (code, value) in enumerate(pairs):
        if code == '0':
            kind = value
        elif code == '2' and pairs[i - 1] == ('0', 'SECTION'):
            section = value
        if section in ('BLOCKS', 'ENTITIES') and kind in SUBCLASSES:
            if code == '5':
                out += [(code, value), ('330', '1F')]
                continue
            if code == '8':
                out += [('100', 'AcDbEntity'), (code, value)] + [('100', n) for n in SUBCLASSES[kind]]
                continue
        if section == 'TABLES' and kind == 'LAYER' and code == '2' and pairs[i - 1][0] != '0':
            out += [('100', 'AcDbSymbolTableRecord'), ('100', 'AcDbLayerTableRecord')]
        out.append((code, value))
    return ''.join('%3s\n%s\n' % p for p in out)


def subclass_markers(path):
    with open(path, 'w', newline='') as f:
        f.write(with_subclass_markers(written(every_kind_doc())))


def after_eof(path):
    # A DOS end-of-file byte, the padding of a fixed-size record and a stray line after the EOF group.
    with open(path, 'wb') as f:
        f.write(written(house_doc()).encode('ascii') + b'\x1a\x00\x00\x00junk after the end\r\n')


def grid_inserts(path):
    doc, msp = with_tile()
    row = doc.blocks.new('ROW')
    row.add_blockref('TILE', (0, 0, 0), dxfattribs={'rotation': 15}).grid(size=(1, 3), spacing=(0, 1.25))
    row.add_3dface([(0, 0, 0), (2, 0, 0), (2, 0, 2), (0, 0, 2)])
    msp.add_blockref('TILE', (1, 2, 0), dxfattribs={'rotation': 30, 'xscale': 2, 'yscale': 0.5}).grid(
        size=(3, 4), spacing=(1.5, 2.5))
    msp.add_blockref('TILE', (-3, 0, 1), dxfattribs={'extrusion': (1, 2, 3), 'rotation': -60}).grid(
        size=(2, 2), spacing=(-1, 0.75))
    # Copies that coincide are made once: no row spacing, so one row.
    msp.add_blockref('TILE', (0, -5, 0)).grid(size=(3, 2), spacing=(0, 1))
    msp.add_blockref('ROW', (5, 5, 1), dxfattribs={'rotation': 45, 'zscale': 3}).grid(size=(2, 1), spacing=(3, 0))
    msp.add_blockref('ROW', (-4, 2, 0), dxfattribs={'extrusion': (0, 0, -1), 'xscale': -1}).grid(
        size=(2, 2), spacing=(2, -2))
    doc.saveas(path)


DRAWINGS = {
    'every_kind.dxf': every_kind, 'reader_records.dxf': reader_records, 'house.dxf': house,
    'nested_inserts.dxf': nested_inserts, 'extrusions.dxf': extrusions,
    'subclass_markers.dxf': subclass_markers, 'after_eof.dxf': after_eof, 'grid_inserts.dxf': grid_inserts,
}


def main():
    """make_dxf_files.py [FOLDER [DRAWING ...]]: all drawings, or only those named."""
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name in sys.argv[2:] or DRAWINGS:
        DRAWINGS[name](os.path.join(out, name))


if __name__ == '__main__':
    main()
