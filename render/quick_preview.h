// The quick preview: what the render view shows while the camera moves, drawn in software into a frame of
// the view's size with the camera of the current viewpoint. Mode 0 draws every material's box, mode 1 a
// wireframe of every face, mode 2 flat faces under a depth test, each face in a colour lit once per vertex
// when navigation starts.
//
// Navigation (app/navigation.h) allocates and frees every buffer below, clears the frame and picks the
// mode. Projected points are kept in 32-bit slots saturated from the exact values, and every line, edge
// and span is worked in 64-bit or floating arithmetic and bounded to the frame, so that a vertex just in
// front of the eye, which projects far beyond the view, never writes outside it. Without a current
// viewpoint nothing is drawn.
#pragma once

#include <array>
#include <cstdint>

#include "core/matrix.h"

struct scene_face;

// Per view pixel, rows top-down, 0x00RRGGBB.
extern uint32_t* preview_frame;
// Per view pixel (mode 2): trunc(10000000 / w), larger is nearer, 0 empty; compared unsigned.
extern uint32_t* preview_zbuf;
// Per projected point: column, row and (mode 2) depth value.
extern int32_t* preview_vx;
extern int32_t* preview_vy;
extern int32_t* preview_vz;
// Per projected point: 0 inside the view, 1 outside it (mode 2: also behind the eye), 2 unusable.
extern uint8_t* preview_vclip;
extern int preview_point_count; // slots of the four point arrays
extern int32_t* preview_face_colours;     // per face, 0x00RRGGBB
extern int32_t* preview_material_colours; // per material
extern int preview_face_slots;     // entries of preview_face_colours
extern int preview_material_slots; // entries of preview_material_colours
extern double preview_focal;       // 1 / tan(focal x pi / 360) of the current viewpoint

constexpr uint8_t PREVIEW_INSIDE = 0;
constexpr uint8_t PREVIEW_OUTSIDE = 1;
constexpr uint8_t PREVIEW_UNUSABLE = 2;

// One edge of the triangle being filled, walked from its larger row to its smaller one.
struct preview_edge {
    int32_t x;      // column at first_row
    int32_t z;      // depth value at first_row
    double dx;      // column change per row step down
    double dz;
    int32_t first_row;
    int32_t last_row;
};
extern std::array<preview_edge, 3> preview_edges;
extern int preview_edge_count;

// The matrix of the current viewpoint (eye, target, up, pitch, the view's aspect, preview_focal); false
// without a current viewpoint.
bool preview_view_matrix(mat4& out);

void preview_update_focal();
void preview_draw_boxes();
void preview_draw_wireframe();
// Expects preview_zbuf cleared to 0 and preview_frame holding the background.
void preview_draw_solid();
// A segment whose columns are inside the view already.
void preview_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour);
// Clipped to the view first.
void preview_line_clipped(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour);
void preview_add_edge(int32_t xa, int32_t ya, int32_t za, int32_t xb, int32_t yb, int32_t zb);
// Fills the edge table with clipping and the depth test.
void preview_fill_triangle(uint32_t colour, double dzdx);
// Fills the face and material colours; the faces a cancelled pass did not reach stay black.
void preview_compute_face_colours();
// out[0] blue, out[1] green, out[2] red of vertex 0, 1 or 2 of the face.
void preview_light_vertex(const scene_face& face, uint8_t* out, int vertex);
