// Scene databases: read into an empty scene, which a refused file must leave empty.
#include "core/paged_array.h"
#include "fuzz_support.h"
#include "scene/db_reader.h"
#include "scene/scene_model.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, fuzz_need_messages | fuzz_need_scene);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    fuzz_write_input("input.db", data, size);
    db_read_file("input.db");
    // An empty scene reads 0 in the material and light counts but -1 in scene_face_count and each
    // vm_last.
    const bool untouched = material_count == 0 && light_count == 0 && scene_face_count == -1 &&
                           vm_last(scene_vertex_array) == -1 && vm_last(scene_face_array) == -1 &&
                           vm_last(vertex_block_array) == -1;
    // Records are a finding only when no scene file was counted; after an accepted file they
    // belong there, and the reset below clears them for the next input.
    if (scene_file_count == 0 && !untouched)
        fuzz_finding("a database that was not added left records in the scene");
    fuzz_scene_reset();
    return 0;
}
