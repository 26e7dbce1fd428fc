/*
 * Brings the program up, hands control to the main loop and takes everything down again. app_run
 * opens the drawing layer, resets the modules, lets the window handle messages for a second,
 * queues a command file and then makes the arrays and buffers that live in paged memory. The
 * queued file travels as state: its name through opt_push_file, its folder in folder_document, and
 * commands_pending raised. app_run and app_quit both end in shut_down, which tells from
 * folder_resource.flag and gui_ready how far the start got.
 */
#include "app/run.h"

#include <cstdio>
#include <string>

#include "app/entry.h"
#include "app/output_panel.h"
#include "app/preferences.h"
#include "app/scene_reset.h"
#include "app/splash.h"
#include "app/thumb_cache.h"
#include "app/viewpoints.h"
#include "app/zoom_tool.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/math.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "images/catalog.h"
#include "images/image_file.h"
#include "materials/clipboard.h"
#include "materials/lib_browser.h"
#include "materials/panels.h"
#include "materials/shader_library.h"
#include "render/camera.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "render/main_loop.h"
#include "render/render_display.h"
#include "render/render_settings.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene/command_file.h"
#include "scene/scene_model.h"
#include "shading/graph.h"
#include "shading/noise.h"
#include "shading/texture.h"
#include "ui/colour_palette.h"
#include "ui/colour_picker.h"
#include "ui/interface_glue.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/cursor.h"
#include "ui/platform/pump.h"
#include "ui/platform/text.h"
#include "ui/platform/platform.h"
#include "ui/platform/window.h"
#include "ui/status_line.h"
#include "ui/toggles.h"
#include "ui/widget.h"
#include "ui/widget_text.h"

int64_t app_start_memory = 0;
swap_file* main_swap = nullptr;
swap_file* image_swap = nullptr;
swap_file* hit_swap = nullptr;

namespace {

constexpr const char* start_file_name = "quilvars.cmd";
constexpr uint32_t first_pump_ms = 1000;

bool opens_for_reading(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The file's folder becomes the document folder, as for a dropped file, and the main loop reads it.
void queue_start_file(const std::string& folder, const std::string& name, int number) {
    // Only the bare name is pushed. The folder is set on the next line, so both must come from the
    // same path.
    opt_push_file(name.c_str());
    folder_document = folder_rec{folder, number, true};
    commands_pending = 1;
}

void queue_command_line_file() {
    std::string path = app_command_line.file;
    if (path.empty() || path[0] != '/') path = folder_startup.path + "/" + path;
    if (!opens_for_reading(path)) {
        std::fprintf(stderr, "quilvar: the command file \"%s\" cannot be read; nothing is loaded.\n",
                     app_command_line.file.c_str());
        return;
    }
    // A slash is certain to be found, since the path begins with one or was just joined with one.
    // For /a.cmd the cut is 0 and the folder name would come out empty, so the root is named
    // outright.
    const size_t cut = path.rfind('/');
    queue_start_file(cut == 0 ? "/" : path.substr(0, cut), path.substr(cut + 1), -1);
}

// What a fatal alert can give back before it is shown: caches, the hit table and the scratch row.
void free_for_alert() {
    app_thumb_cache_clear();
    mem_free(pixel_first_hit);
    pixel_first_hit = nullptr;
    mem_free(render_row);
    render_row = nullptr;
    graph_free_id_table();
}

// Preferences and the palette are written first, the textures are freed while the paged memory is
// still up, and the drawing layer goes last.
[[noreturn]] void shut_down(int code) {
    lib_browser_close(0);
    pref_write();
    // A fatal end before the resources were found must not search for them again.
    if (folder_resource.flag && folder_enter_resource()) picker_save_palette();
    tex_free_all();
    vm_shutdown();
    // Only the zoom tool's own snapshot goes, with its private folder; a user's file of that name stays.
    zoom_remove_snapshot();
    if (folder_resource.flag) folder_enter_resource();
    folder_document_init();
    // gui_ready is raised only after win_init succeeded, so an end before that skips this block
    // and does not tear down a layer that never came up.
    if (gui_ready) {
        win_shutdown();
        gui_ready = 0;
        // The system's window and the font engine go with the layer.
        plat_stop();
    }
    program_end(code);
}

void start_drawing_layer() {
    if (win_init()) return;
    text_copy(msg_buffer, win_driver_error(), msg_buffer_size);
    err_alert(1);
}

} // namespace

// A file given on the command line rules out the default one even when it cannot be read, as the
// first branch returns either way.
void app_queue_start_file() {
    if (app_command_line.given) {
        queue_command_line_file();
        return;
    }
    if (folder_enter_startup() && opens_for_reading(folder_startup.path + "/" + start_file_name))
        queue_start_file(folder_startup.path, start_file_name, folder_startup.number);
}

void app_run() {
    start_drawing_layer();
    gui_ready = 1;
    cursor_busy(1);
    app_init_modules();
    pref_startup_read();
    // The main window handles its first messages and paints before the slow stage.
    const uint32_t start = plat_run_ms();
    cursor_set_arrow();
    while (plat_run_ms() - start < first_pump_ms) {
        win_pump();
        win_yield_stub();
    }
    // Only queued here: the main loop reads it after app_init_late has made the scene arrays and
    // the image.
    app_queue_start_file();
    vm_memory_figure(&app_start_memory);
    app_init_late();
    cursor_busy(0);
    rt_visibility_pass();
    render_main_loop();
    cursor_busy(1);
    shut_down(0);
}

void app_quit(int code) { shut_down(code); }

void app_init_modules() {
    itf_clear_placements();
    view_reset();
    img_init();
    folder_init();
    tog_clear_all();
    wid_init();
    math_init_rsqrt();
    math_init_tables();
    render_settings_reset();
    vp_reset_table();
    // The paged memory comes up before app_scene_reset, which may create the scene arrays in it.
    vm_init(app_vm_error);
    render_win_set_title(nullptr);
    view_transparency = view_shadows = view_raytracing = 0;
    view_zoom = 1;
    // The count must be 0 before app_scene_reset, whose loop frees the tree, graph and pick grid
    // of each counted record.
    material_count = 0;
    app_scene_reset();
    scene_opt_name[0] = 0;
    material_masks.fill(nullptr);
}

void app_init_late() {
    vp_default_names();
    noise_init();
    app_alloc_scene_arrays();
    app_size_preview_buffers();
    render_win_place();
    picker_forget_colour();
    mat_clipboard_reset();
    itf_load_configured();
    catalog_load();
    panel_init_screen();
    wid_field_nav_hooks = {wid_focus_next_widget, wid_focus_prev_widget, wid_focus_prev_line,
                           wid_focus_next_line,   wid_focus_next_line,   wid_focus_next_line};
    render_indiq_reset();
    app_splash_open();
    output_count_lists();
    rt_clear_normal_cache();
    lib_free();
}

int app_vm_alert(int code) {
    switch (code) {
    case 1:
    case 4: return 32;
    case 2: return 31;
    case 3:
    case 6: return 30;
    default: return 0;
    }
}

void app_vm_error(int code) {
    if (code == 5 || code == 7) {
        status_set_memory_state(code == 5 ? 1 : 2);
        return;
    }
    const int alert = app_vm_alert(code);
    if (alert == 0) return;
    free_for_alert();
    err_format(alert);
    err_alert(1);
}

// Each pointer is tested by itself, so the call can be repeated: after app_scene_reset has closed
// the main swap file, that file and the three arrays are made again while open image and hit files
// stay. The files come first because vm_create is given one.
void app_alloc_scene_arrays() {
    if (!main_swap) main_swap = vm_swap_open();
    if (!image_swap) image_swap = vm_swap_open();
    if (!hit_swap) hit_swap = vm_swap_open();
    if (!scene_vertex_array) scene_vertex_array = vm_create(0, sizeof(scene_vertex), main_swap);
    if (!scene_face_array) scene_face_array = vm_create(0, sizeof(scene_face), main_swap);
    if (!vertex_block_array) vertex_block_array = vm_create(0, sizeof(vertex_facet_block), main_swap);
}

void app_size_preview_buffers() {
    constexpr uint32_t grey = 0xCCCCCC;
    const int w = view_width, h = view_height;
    // A view of 640 by 480 gives 307200 pixels, 20 words in a row, 9600 words for the view, 38400
    // mask bytes and 2560 bytes in a row.
    view_pixels = w * h;
    view_row_words = w / 32;
    view_dirty_words = w / 32 * h;
    view_mask_bytes = w * h / 8;
    // The installer shows the view pixel for pixel.
    const int zoom = g_profile.installer ? 1 : view_zoom;
    view_shown_width = w * zoom;
    view_shown_height = h * zoom;
    view_last_row = h - 1;
    view_last_col = w - 1;
    view_row_bytes = 4 * w;

    mem_free(render_row);
    render_row = static_cast<uint32_t*>(mem_alloc(static_cast<size_t>(w) * sizeof(uint32_t)));
    // Filled before the image is made, since every row of the image is copied from this one.
    for (int i = 0; i < w; ++i) render_row[i] = grey;
    if (render_image) {
        vm_destroy(render_image);
        render_image = nullptr;
        // A fresh file gives back the old rows' pages; one that still serves other arrays is kept.
        if (vm_swap_close(image_swap)) image_swap = nullptr;
    }
    if (!image_swap) image_swap = vm_swap_open();
    render_image = vm_create(h, view_row_bytes, image_swap);
    if (!render_image) return;
    for (int r = 0; r <= h; ++r) vm_append_copy(render_image, render_row);
}

// The image swap file stays open, and the next app_size_preview_buffers uses it again.
void app_free_preview_buffers() {
    if (render_image) vm_destroy(render_image);
    render_image = nullptr;
    mem_free(render_row);
    render_row = nullptr;
}
