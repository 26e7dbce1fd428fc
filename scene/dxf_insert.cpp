#include "scene/dxf_insert.h"

#include "core/memory.h"
#include "scene/dxf_entities.h"

int dxf_insert_depth = 0;

int dxf_expand_insert(dxf_entity*, double, vec3) { return 0; }

void dxf_free_blocks(dxf_stored_entity* list) {
    for (dxf_stored_entity* s = list; s; s = s->next) {
        mem_free(s->points);
        mem_free(s->faces);
        s->points = nullptr;
        s->faces = nullptr;
    }
}
