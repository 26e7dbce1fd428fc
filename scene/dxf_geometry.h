// DXF entity geometry: every entity read turned into planar polygons for the polygon sink.
#pragma once

#include "core/matrix.h"

struct dxf_entity;

// 0 or more when done or when there was nothing to do; negative when the entity was not converted.
int dxf_convert_entity(dxf_entity* e, double elevation, vec3 extrusion);
