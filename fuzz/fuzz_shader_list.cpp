// The shader library list, read as the browser and the scene reader read it: at most 99 categories with
// slot 99 empty, 1 to 10 columns, the language among them, and only names that are plain file names.
// Written, it reads back as the same list and writes again byte for byte.
#include <string>

#include "core/folders.h"
#include "fuzz_support.h"
#include "materials/shader_library.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, fuzz_need_messages);
    return 0;
}

namespace {

void read_and_check() {
    lib_free();
    lib_read_list();
    if (lib_category_count < 0 || lib_category_count > lib_categories_kept) fuzz_finding("too many categories");
    if (lib_categories[size_t(lib_categories_kept)].entry_count != 0) fuzz_finding("the spare slot kept entries");
    if (lib_column_count < 1 || lib_column_count > lib_columns_max) fuzz_finding("the columns are out of range");
    if (lib_language < 0 || lib_language >= lib_column_count) fuzz_finding("the language names no column");
    for (int32_t c = 0; c < lib_category_count; ++c) {
        const lib_category& cat = lib_categories[size_t(c)];
        if (cat.entry_count > cat.capacity) fuzz_finding("a category holds more entries than slots");
        for (int32_t i = 0; i < cat.entry_count; ++i)
            if (!lib_entry_name_ok(cat.entries[i].file_name)) fuzz_finding("an unsafe entry name was kept");
    }
}

std::string list_text() {
    std::string s;
    FILE* f = std::fopen((fuzz_folder() + "/" + lib_list_name).c_str(), "rb");
    if (!f) return s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
    std::fclose(f);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    folder_shaders = folder_rec{fuzz_folder(), 0, true};
    fuzz_write_input(lib_list_name, data, size);
    read_and_check();
    if (lib_category_count == 0) {
        lib_free();
        return 0;
    }
    if (!lib_write_list()) fuzz_finding("the list cannot be written");
    const std::string first = list_text();
    read_and_check();
    if (!lib_write_list()) fuzz_finding("the list cannot be written again");
    if (list_text() != first) fuzz_finding("a written list does not settle");
    lib_free();
    return 0;
}
