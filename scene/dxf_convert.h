// The DXF import's conversion: the reader run over the source, then the scene database (layers as
// coloured properties, the merged points, the polygons, one light) and the option file that points the
// camera at the drawing, both in the import's private folder, loaded and removed again.
#pragma once

// 1 when the scene was converted and loaded, else 0.
int dxf_convert_file();

// The colour of layer i (0 to 1 each), also given to the properties of other imports: pure hues for the
// first six layers, light hues for the next six, soft ones for six more, black from layer 18 on.
void layer_colour(int i, double& r, double& g, double& b);

// Shared by the converters. The centre and the size of the import's bounding box on each axis, which place
// the light and the camera of the converted scene.
struct import_box {
    double c[3], d[3];
};
import_box import_bounding_box();
// A write of the conversion failed: alert 2, and the conversion's read is abandoned.
[[noreturn]] void import_write_failed();
