// DXF drawings through the whole import: the reader, the geometry, the database and option file written
// in the private folder and loaded, with the open-polyline and insert-layer options as the input's length
// picks them. A failed import leaves the scene empty, and no import writes beside the drawing or leaves a
// folder behind.
#include <set>
#include <string>

#include "app/dxf_dialog.h"
#include "core/strings.h"
#include "core/units.h"
#include "fuzz_support.h"
#include "scene/dxf_convert.h"
#include "scene/import.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, fuzz_need_messages | fuzz_need_scene);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    fuzz_write_input("input.dxf", data, size);
    units_current = 1;
    dxf_scale = 1;
    // The import options, taken from the input's length so that a file always reads the same way.
    dxf_open_polylines = static_cast<int>(size & 1);
    dxf_insert_layer = static_cast<int>(size >> 1 & 1);
    import_type = import_type_dxf;
    text_copy(import_source_path.data(), "input.dxf", 256);
    import_file_size = static_cast<int64_t>(size);
    const std::set<std::string> before = fuzz_names_in_folder();
    const int loaded = dxf_convert_file();

    if (!loaded && !fuzz_scene_empty()) fuzz_finding("a failed import left records in the scene");
    if (fuzz_names_in_folder() != before) fuzz_finding("the import wrote beside the drawing");
    fuzz_scene_reset();
    return 0;
}
