// Command and option files, read as the renderer's preferences are and then by the installer's table, as
// render options and as a slide file; the placements they store are applied to the standard interface
// and its windows composed.
#include "app/preferences.h"
#include "app/viewpoints.h"
#include "core/memory.h"
#include "fuzz_support.h"
#include "render/fog_boxes.h"
#include "render/render_settings.h"
#include "scene/command_file.h"
#include "scene/open_queue.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, fuzz_need_messages | fuzz_need_screen | fuzz_need_interface);
    language_table.entries[0] = {"English", 0};
    language_table.entries[1] = {"Fran\xe7" "ais", 1};
    language_table.count = 2;
    return 0;
}

namespace {

void forget_settings() {
    for (int i = 0; i < scene_queue.count; ++i) {
        mem_free(scene_queue.names[static_cast<size_t>(i)]);
        scene_queue.names[static_cast<size_t>(i)] = nullptr;
    }
    scene_queue.count = 0;
    shade_fog_boxes_free();
    vp_reset_table();
    itf_clear_placements();
    language_table.current = -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    fuzz_write_input("input.opt", data, size);
    opt_push_file("input.opt");
    opt_read_files(1);
    fuzz_use_profile(true);
    fuzz_enter_folder();
    opt_push_file("input.opt");
    opt_read_files(1);
    fuzz_use_profile(false);
    fuzz_enter_folder();
    render_settings settings = cur_render_settings;
    opt_read_render_settings("input.opt", &settings);
    opt_read_slide_file("input.opt");

    fuzz_enter_folder();
    itf_apply_pending = 1;
    itf_load(0);
    fuzz_show_interface_windows();
    forget_settings();
    return 0;
}
