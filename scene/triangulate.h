// Cutting planar polygons, given as contours of positions, into triangles: contour 0 is the outline, the
// others are holes. The polygon is projected onto the coordinate plane its outline's normal is closest to;
// touching holes are merged into the outline; then the contour is cut from its vertex with the smallest
// first coordinate: an ear, a diagonal, or a bridge into a hole.
#pragma once

#include <cstdint>
#include <span>

#include "core/matrix.h"
#include "scene/heap_vector.h"

// A contour: indices into the positions.
using tri_list = heap_vector<int32_t>;

// A position projected: a is the coordinate along which the cutting vertex is searched, b the other.
struct tri_point {
    double a, b;
};

// Takes every contour: the table is empty on return. Writes 3 position indices per triangle into out,
// in the contour's direction; gives the number of triangles. A polygon whose indices leave the positions
// or whose positions are not all finite gives none.
int32_t tri_triangulate(heap_vector<tri_list>& contours, std::span<const vec3> positions, std::span<int32_t> out);
// An upper bound of the triangles tri_triangulate makes: the contour counts + 2 x contours - 4.
int64_t tri_triangle_bound(std::span<const tri_list> contours);
// Frees the cutter's work arrays, which are kept from one polygon to the next.
void tri_free_work();
// An outline of three or four corners, given by their positions, cut without the general machinery:
// writes corner numbers (0..3), 3 per triangle, exactly as tri_triangulate would cut that outline, and
// gives the number of triangles; -1 for a quadrilateral it cannot settle so (a corner on the line of its
// neighbours, an edge along a corner's edge), which the general cutter must take.
int32_t tri_cut_small(std::span<const vec3> corners, std::span<int32_t, 6> out);

// The steps of the cutter, over projected positions (indexed by position index).
vec3 tri_newell_normal(const tri_list& contour, std::span<const vec3> positions);
// v lies on the line through p and n: the sine of the angle at v is at most 1e-5. Every straightness test
// of the cutter is this one, relative to the edges' lengths, so that a polygon cuts alike at any scale.
bool tri_collinear(tri_point v, tri_point p, tri_point n);
void tri_drop_collinear(tri_list& contour, const tri_point* proj);
void tri_merge_touching_holes(heap_vector<tri_list>& contours, const tri_point* proj);
bool tri_point_in_corner(tri_point p, tri_point f, tri_point prev, tri_point next);
// 1 when q and its successor q2 both lie on the edge prev-f, else 2 when both lie on next-f, else 0.
int tri_edge_on_corner_edge(tri_point q, tri_point q2, tri_point f, tri_point prev, tri_point next);
// The projection axes of an outline normal: (a, b) as 0 x, 1 y, 2 z.
void tri_axes(const vec3& normal, int* a, int* b);
