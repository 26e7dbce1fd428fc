/*
 * Takes the installer from its first window to the end of the process. The drawing layer comes up
 * first, then the modules, the preferences and the opening picture; the splash is held for a short
 * time while messages are pumped, and after it closes the install itself runs. The run finishes in
 * inst_exit, which closes the window layer only if it was started. Errors of the paged memory
 * arrive through a handler that releases caches before it shows a fatal alert.
 */
#include "installer/run.h"

#include <cstdio>
#include <string>

#include "app/about.h"
#include "app/splash.h"
#include "app/preferences.h"
#include "app/thumb_cache.h"
#include "app/run.h"
#include "core/folders.h"
#include "core/math.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "core/strings.h"
#include "images/catalog.h"
#include "images/image_file.h"
#include "images/named_images.h"
#include "images/run_length.h"
#include "installer/install.h"
#include "installer/prw_vxr.h"
#include "materials/shader_library.h"
#include "render/render_display.h"
#include "render/visibility.h"
#include "shading/graph.h"
#include "shading/texture.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/cursor.h"
#include "ui/platform/platform.h"
#include "ui/platform/pump.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/toggles.h"
#include "ui/widget.h"

namespace {

constexpr const char* resource_prefix = "quilvar";
constexpr const char* open_picture_file = "open.tga";
constexpr const char* open_picture_name = "-fool";
constexpr int open_picture_tolerance = 5;
constexpr int64_t startup_wait_seconds = 3;

int64_t calendar_now() {
    plat_backend* b = plat_current();
    // The clock works with or without a platform backend, falling back to the utility function
    // when there is none.
    return b ? b->calendar_seconds() : util_calendar_seconds();
}

void start_drawing_layer() {
    if (win_init()) return;
    // The driver's reason has to be in the message buffer before the alert is raised.
    text_copy(msg_buffer, win_driver_error(), msg_buffer_size);
    err_alert(1);
}

void init_modules() {
    itf_clear_placements();
    img_init();
    inst_add_image_formats();
    folder_init();
    tog_clear_all();
    wid_init();
    math_init_rsqrt();
    math_init_tables();
    vm_init(inst_vm_error);
}

// What a fatal alert can give back before it is shown.
void free_for_alert() {
    app_thumb_cache_clear();
    mem_free(render_row);
    // Cleared after freeing, like the masks below, so that no later code uses or frees the old
    // block again.
    render_row = nullptr;
    graph_free_id_table();
    catalog.count = 0;
    imgreg_release_all();
    // The loop variable is a reference to the pointer, so the null lands in the array itself and
    // not in a copy.
    for (uint32_t*& mask : material_masks) {
        mem_free(mask);
        mask = nullptr;
    }
}

} // namespace

const char* inst_resource_name(const char* suffix) {
    // One static buffer serves all calls, so a result lasts only until the next one; copy it to
    // keep it. Names are cut at 63 characters, and a null suffix gives the bare prefix.
    static char name[64];
    std::snprintf(name, sizeof name, "%s%s", resource_prefix, suffix ? suffix : "");
    return name;
}

void inst_preload_open_picture() {
    if (!folder_enter_startup() || !file_exists(open_picture_file)) return;
    // Named images are read by plain names from the current folder first: the start-up folder here.
    simage* image = imgreg_add(open_picture_name, open_picture_file, 0, 0, 1);
    if (!image) return;
    int width = 0, height = 0;
    if (const pixel32* pixels = imgreg_pixels(image, &width, &height); pixels && width > 0 && height > 0)
        catalog_rle_pack(pixels, width * height, nullptr, open_picture_tolerance);
    // Released only after packing, which still reads the pixels obtained from this image.
    imgreg_release(image);
}

void inst_startup_wait() {
    itf_load_configured();
    catalog_load();
    app_splash_open();
    const int64_t start = calendar_now();
    // Ends early once the splash is closed, which the pumping makes possible. The clock counts
    // whole seconds, so the wait can fall short of three: started at 10.9 it reads 10 and ends at
    // 13.0, after 2.1 seconds.
    while (calendar_now() - start < startup_wait_seconds && splash_is_open) {
        win_pump();
        win_pump();
    }
    lib_free();
}

void inst_run() {
    start_drawing_layer();
    // Tells inst_exit that there is a window layer to shut down, so it is set only after that
    // layer has started.
    gui_ready = 1;
    cursor_busy(1);
    init_modules();
    pref_startup_read();
    inst_preload_open_picture();
    inst_startup_wait();
    cursor_busy(0);
    cursor_busy(1);
    app_splash_close();
    inst_install_run();
    inst_exit(0);
}

// The installer always ends with exit code 0, fatal ends included.
void inst_exit(int) {
    folder_enter_resource();
    tex_free_all();
    vm_shutdown();
    folder_enter_document();
    folder_enter_resource();
    folder_document_init();
    if (gui_ready) {
        win_shutdown();
        // Cleared so that a second pass through here would not shut the window layer down again.
        gui_ready = 0;
        plat_stop();
    }
    program_end(0);
}

void inst_vm_error(int code) {
    const int alert = app_vm_alert(code);
    // Alert 0 means the code needs no message: the handler returns without freeing anything.
    if (alert == 0) return;
    // Goes before the alert, so that the released memory is available while it is shown.
    free_for_alert();
    err_format(alert);
    err_alert(1);
}
