// Interface files: read as the program's own, then every window they define opened and composed.
#include "fuzz_support.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, fuzz_need_messages | fuzz_need_screen | fuzz_need_pictures);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    fuzz_write_input("quilva0.itf", data, size);
    itf_load(0);
    for (int i = 0; itf_widget_style_at(i); ++i) itf_measure_widget_style(i);
    fuzz_show_interface_windows();
    return 0;
}
