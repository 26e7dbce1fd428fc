// Menu files: each input replaces the loaded menus, as a change of language does: read, built as native
// menus and the bar drawn. The menu files are the program's own resources and every error in one ends the
// program by design, so that end is an outcome here; the real menus are then loaded again, since nothing
// goes on after an end in the program.
#include "fuzz_support.h"
#include "ui/menus.h"

namespace {

void load_real_menus() {
    fuzz_copy_resource("quilva0.mnu");
    menu_load(0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, fuzz_need_screen);
    load_real_menus();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    fuzz_write_input("quilva0.mnu", data, size);
    if (fuzz_run_allowing_end([] { menu_load(0); })) {
        fuzz_enter_folder();
        load_real_menus();
        return 0;
    }
    menu_enable_all(1);
    for (int command = 0; command < menu_command_count; command += 7) menu_check(command, 1);
    return 0;
}
