#include "app/scene_reset.h"

#include "app/run.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "shading/texture_tree.h"

void app_scene_reset() {
    for (int32_t i = 0; i < material_count; ++i) {
        tree_free(material_table[i].tree);
        material_table[i].tree = nullptr;
    }
    material_count = 0;
    material_face_counts.fill(0);
    scene_file_count = 0;
    scene_face_count = -1;
    light_count = 0;
    db_map_queue_clear();
    for (paged_array** a : {&scene_vertex_array, &scene_face_array, &vertex_block_array}) {
        vm_destroy(*a);
        *a = nullptr;
    }
    app_alloc_scene_arrays();
}
