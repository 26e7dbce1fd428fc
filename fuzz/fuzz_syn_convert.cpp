// "syn" point streams through the import driver, as the menu command runs it: converted into the private
// folder and loaded (fuzz_import).
#include "fuzz_support.h"
#include "scene/import.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, fuzz_need_messages | fuzz_need_scene);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_import("input.syn", import_type_syn, data, size);
    return 0;
}
