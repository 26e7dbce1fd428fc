// A point shown and typed in a three-line list, the lines in the order x, z, y (the plan's order: the
// ground's two axes first, the height last), as the camera editor and the lights panel show them.
#pragma once

#include "core/matrix.h"

struct wid_ref;

// The coordinate of `p` on line 0, 1 or 2.
double* coord_line_value(vec3& p, int line);
// Writes the three coordinates into the list, in the length unit.
void coord_lines_show(const wid_ref& list, const vec3& p);
// Reads a typed length: 1 with its value, else 0 and the delayed beep.
int coord_lines_parse(const char* text, double* value);
