#include "scene/dxf_geometry.h"

#include "scene/dxf_entities.h"

int dxf_convert_entity(dxf_entity*, double, vec3) { return 0; }
