// DXF entity geometry: every entity read turned into planar polygons for the polygon sink, in the
// drawing's own axes (z up), through the current dxf_block_matrix.
#pragma once

#include "core/matrix.h"

struct dxf_entity;

// 0 or more when done or when there was nothing to do; negative when the entity was not converted.
int dxf_convert_entity(dxf_entity* e, double elevation, vec3 extrusion);
int dxf_emit_polygon(dxf_entity* e, int closed, double elevation);
// Normalises n in place and gives the entity coordinate axes of the arbitrary axis rule.
void dxf_arbitrary_axis(vec3& n, vec3& ax, vec3& ay);
void dxf_circle_points(dxf_entity* e);
void dxf_extrude_line(dxf_entity* e);
// The top and the walls of an outline with a thickness; a closed outline gets its closing wall too.
int dxf_emit_sides(dxf_entity* e, double elevation, int closed);
int dxf_emit_wide_polyline(dxf_entity* e, double elevation);
void dxf_offset_segment(double width, const vec3& a, const vec3& b, vec3* out);
int dxf_intersect_lines(const vec3& p1, const vec3& p2, const vec3& p3, const vec3& p4, vec3& out);
int dxf_emit_mesh(dxf_entity* e, double elevation);
int dxf_emit_polyface(dxf_entity* e, double elevation);
