#include "app/run.h"

#include "core/messages.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "scene/scene_model.h"
#include "ui/colour_palette.h"

swap_file* main_swap = nullptr;
swap_file* image_swap = nullptr;
swap_file* hit_swap = nullptr;

void app_quit(int code) {
    picker_save_palette();
    vm_shutdown();
    program_end(code);
}

// Disk failures of the paged memory are fatal alerts; the two notices only inform.
void app_vm_error(int code) {
    switch (code) {
    case 1:
    case 4: err_format(32); break;
    case 2: err_format(31); break;
    case 3:
    case 6: err_format(30); break;
    default: return;
    }
    err_alert(1);
}

void app_alloc_scene_arrays() {
    if (!main_swap) main_swap = vm_swap_open();
    if (!image_swap) image_swap = vm_swap_open();
    if (!hit_swap) hit_swap = vm_swap_open();
    if (!scene_vertex_array) scene_vertex_array = vm_create(0, sizeof(scene_vertex), main_swap);
    if (!scene_face_array) scene_face_array = vm_create(0, sizeof(scene_face), main_swap);
    if (!vertex_block_array) vertex_block_array = vm_create(0, sizeof(vertex_facet_block), main_swap);
}
