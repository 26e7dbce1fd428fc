// The program started on the generated room for the benchmarks: a scratch working folder, the headless
// screen (or none), the paged memory and scene arrays, the room built, the camera on the room's view and
// the render settings the run asks for. Header-only: each benchmark links only what its options reach.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/run.h"
#include "app/window_procs.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "images/image_file.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/camera.h"
#include "render/render_display.h"
#include "render/render_settings.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "render/pixel_reshade.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"
#include "bench/support/room_scene.h"
#include "ui/itf_file.h"
#include "ui/platform/backend.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/widget.h"

enum class room_tracing {
    off,  // the settings' defaults
    view, // the interactive view traces rays, shadows and transparency
    full, // and so do the final renders, with transmitting materials listed as the run lists them
};

struct room_program_options {
    bool screen = true; // the headless screen with windows and widgets
    int screen_w = 640, screen_h = 480;
    bool real_time = false;          // the system clock in place of the headless one
    const char* resources = nullptr; // copied into the folder: the window classes, interface and messages
    room_tracing tracing = room_tracing::view;
    int view_w = 0, view_h = 0; // 0 keeps the default view size
    bool view_buffers = true;   // the view's buffers sized, as a view size change sizes them
};

struct room_program {
    std::string folder;
    room_view view;
    bool screen;
};

inline std::optional<room_program> room_program_start(const room_program_options& o) {
    profile_fill_renderer();
    char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return std::nullopt;
    room_program p{tmpl, {}, o.screen};
    if (o.resources)
        for (const auto& f : std::filesystem::directory_iterator(o.resources))
            if (f.is_regular_file()) std::filesystem::copy_file(f.path(), p.folder + "/" + f.path().filename().string());
    folder_init();
    // The passes pump events between faces and rows: a headless screen answers them.
    if (o.screen) {
        if (!plat_start({plat_backend_choice::headless, plat_font_choice::builtin, o.screen_w, o.screen_h}))
            return std::nullopt;
        if (o.real_time) plat_headless()->real_time = true;
        win_init();
        wid_init();
        if (o.resources && app_register_window_classes() != 1) return std::nullopt;
    }
    img_init();
    if (o.resources) {
        itf_load(0);
        msg_load(0);
    }
    vm_init(nullptr);
    app_alloc_scene_arrays();
    db_angle_table_init();
    p.view = room_scene_build({});
    view_reset();
    cam_eye = p.view.eye;
    cam_target = p.view.target;
    cam_up = {0, 1, 0};
    cam_focal_angle = p.view.focal_angle;
    render_settings_init(&cur_render_settings);
    if (o.tracing == room_tracing::full)
        cur_render_settings.raytracing = cur_render_settings.shadows = cur_render_settings.transparency = 1;
    if (o.tracing != room_tracing::off) view_raytracing = view_shadows = view_transparency = 1;
    if (o.tracing == room_tracing::full)
        for (int32_t m = 0; m < material_count; ++m) {
            material& mat = material_table[size_t(m)];
            mat.flags &= ~MAT_TRANS_LIST;
            if ((mat.flags & MAT_TRANSPARENT) && !(mat.flags & MAT_REFRACTIVE)) mat.flags |= MAT_TRANS_LIST;
        }
    reshade_state = {};
    if (o.view_w > 0) view_width = o.view_w;
    if (o.view_h > 0) view_height = o.view_h;
    if (o.view_buffers) app_size_preview_buffers();
    return p;
}

// The plain-coloured material (a leaf for its tree) with the most pixels in the last visibility pass, and
// how many; -1 when none shows.
inline int32_t room_busiest_plain_material(size_t& pixels) {
    int32_t busiest = -1;
    pixels = 0;
    for (int32_t m = 0; m < material_count; ++m) {
        const tree_node* t = material_table[size_t(m)].tree;
        if (!material_masks[size_t(m)] || !t || t->kind != 'e') continue;
        size_t n = 0;
        for (int w = 0; w < view_dirty_words; ++w) n += size_t(__builtin_popcount(material_masks[size_t(m)][w]));
        if (n > pixels) {
            pixels = n;
            busiest = m;
        }
    }
    return busiest;
}

// keep leaves the folder with what the run wrote into it.
inline void room_program_stop(const room_program& p, bool keep = false) {
    bsp_free();
    bg_free_maps();
    vm_shutdown();
    if (p.screen) plat_stop();
    if (!keep) std::filesystem::remove_all(p.folder);
}
