// The picture catalogue's list: read as at start-up, then asked for the size of every name it holds.
#include <string>

#include "fuzz_support.h"
#include "images/catalog.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, fuzz_need_messages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    fuzz_write_input(catalog_file_name, data, size);
    catalog_load();
    for (int i = 0; i < catalog.count; ++i) {
        const std::string name = catalog.entries[static_cast<size_t>(i)].name;
        int width = 0, height = 0;
        catalog_lookup(name.c_str(), &width, &height);
    }
    return 0;
}
