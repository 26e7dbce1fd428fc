/*
 * Runs the final render from start to end: render_run swaps the interactive switches for the
 * render settings, calls render_image for the current view or for each listed viewpoint, and puts
 * the switches and sub-window back. For each image, render_image opens the swap file, makes the
 * names, calls render_final_image and then releases everything in a fixed order.
 * render_final_image checks for a resume, creates the output, files the faces and starts the row
 * loop. Finished rows come back through render_write_row, which feeds the file first and the
 * display second. A failed image sets render_abort, which also ends a series.
 */
#include "render/render_run.h"

#include "core/program.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/viewpoints.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/strings.h"
#include "images/image_file.h"
#include "materials/lib_browser.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/final_render.h"
#include "render/pixel_reshade.h"
#include "render/render_progress.h"
#include "render/render_settings.h"
#include "render/reshade.h"
#include "scene/scene_model.h"
#include "ui/interface_glue.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/progress_window.h"
#include "ui/status_line.h"
#include "ui/widget_events.h"

int final_render_running = 0;
window_rec* final_render_window = nullptr;
int render_abort = 0;
int render_resume = 0;
int render_resume_rows = -1;
render_output_rec render_out;
swap_file* render_swap = nullptr;
int final_pending_raytracing = 0;
int final_pending_transparency = 0;
void (*render_done_callback)() = nullptr;
int render_disk_counter = 0;
std::array<char, 256> render_file_name{};

std::function<void(int frame)> render_image_observer;
std::function<int(const pixel32* row, int count)> render_row_observer;
int64_t (*render_free_space)() = file_free_space;
std::function<int()> render_rows_source;

namespace {

constexpr size_t name_size = 256;
constexpr int alert_disk_full = 2;
constexpr int alert_unreadable = 9;
constexpr int alert_cannot_create = 21;
constexpr int alert_no_swap = 32;
constexpr int alert_other_size = 69;
constexpr int alert_complete = 70;
constexpr int msg_bucketing_title = 68;
constexpr int msg_faces = 75;
constexpr int msg_resuming = 184;
constexpr int msg_window_title = 185;
constexpr int64_t disk_space_min = 100000;
// render_write_row tests for more than this many rows, so the space check falls on the 21st row
// after the output is opened, then on the 42nd, and so on.
constexpr int disk_check_rows = 20;

// The interactive sub-window, kept for the whole run: every image of a series sets its own.
struct saved_subwindow {
    view_rect rect;
    int on;
};
// Filled once by render_run before the first image, because render_final_image overwrites
// view_subwindow for each image and a resume shortens it further.
saved_subwindow interactive_subwindow{};

// The file being resumed, once it has been moved out of the output's way.
std::array<char, name_size> resume_old_name{};

// ---- names

void copy_name(char* out, const char* text) { text_copy(out, text, int(name_size)); }

bool text_equal_ci(const char* a, const char* b) { return text_compare_nocase(a, b) == 0; }

// The length test comes first, so s + n - t never points before the start of a string shorter than
// the tail.
bool ends_with_ci(const char* s, const char* tail) {
    const size_t n = std::strlen(s), t = std::strlen(tail);
    return n >= t && text_equal_ci(s + n - t, tail);
}

// The part after the last '.', or null.
const char* extension_of(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot ? dot + 1 : nullptr;
}

bool known_extension(const char* ext) {
    for (const char* k : {"tga", "bmp", "pct", "pict"})
        if (text_equal_ci(ext, k)) return true;
    return false;
}

// Types as they are named: above 3 the BMP, below 0 the Targa row.
int naming_type(int type) { return type < 0 ? render_type_targa : std::min(type, render_type_bmp); }

// Adds to a name held in a 256-character field. A name that already has 255 characters is left as
// it is; otherwise text_copy gets the room that remains as its limit.
void append(char* name, const char* tail) {
    const size_t n = std::strlen(name);
    if (n < name_size - 1) text_copy(name + n, tail, int(name_size - n));
}

// The name made from base, k and extension, cut to the field.
std::string numbered(const std::string& base, int k, const std::string& ext) {
    return base + "#" + std::to_string(k) + ext;
}

// The first "base#k ext" (k from 2) that names no file; the plain name when it is free.
std::string free_name(const std::string& base, const std::string& ext) {
    if (!file_exists((base + ext).c_str())) return base + ext;
    for (int k = 2;; ++k) {
        std::string candidate = numbered(base, k, ext);
        if (!file_exists(candidate.c_str())) return candidate;
    }
}

// ---- materials

// Transmitting materials that are not traced as refracting are drawn through the transparent lists. A
// glass read from a database has no refraction flag, so it is drawn there too.
void mark_transparent_materials() {
    // The flag is cleared on every material before it is decided again, so the loop can be
    // repeated whenever a switch changes. A material both transparent and refractive is listed
    // with ray tracing off and left out with it on; with transparency off, no material is listed.
    for (int32_t i = 0; i < material_count; ++i) {
        material& m = material_table[static_cast<size_t>(i)];
        m.flags &= ~MAT_TRANS_LIST;
        if (view_transparency && (m.flags & MAT_TRANSPARENT) && (!(m.flags & MAT_REFRACTIVE) || !view_raytracing))
            m.flags |= MAT_TRANS_LIST;
    }
}

// vm_last gives the index of the last face, hence the added one; a scene without a face array
// counts as zero faces.
int32_t face_count() { return scene_face_array ? vm_last(scene_face_array) + 1 : 0; }

void alert(int n) {
    err_format(n);
    err_alert(0);
}
void alert_with_name(int n, const char* name) {
    err_format(n, name);
    err_alert(0);
}

// Reads the complete rows of an image file: those read whole before it ended.
int complete_rows(image_file* f) {
    // One row buffer is enough, since the pixels are discarded and only the count matters.
    std::vector<pixel32> row(static_cast<size_t>(f->width));
    int k = 0;
    while (k < f->height) {
        img_read_rows(f, row.data(), f->width);
        if (f->mode & img_mode_end) break;
        ++k;
    }
    // A row during which the end of the file was met is not counted, so a file cut in the middle
    // of its 151st row gives 150. The result never exceeds the height in the header.
    return k;
}

// Keeps the finished picture on screen until the user closes its window or render_abort is set.
// Timers and events must be served inside the loop, as nothing else here could change either
// condition.
void wait_for_the_user() {
    cursor_set_busy();
    while (!render_abort && render_progress_window()) {
        wid_run_timers();
        wid_poll_events();
    }
}

// One image (step 4 of the run), frame -1 for the single view.
void render_image(int frame) {
    render_progress.memory_mb = 0;
    {
        int64_t figure = 0;
        vm_memory_figure(&figure);
        // The shift divides by 1,048,576 and drops the fraction before the conversion to double:
        // 3,500,000 becomes 3.
        render_progress.memory_mb = double(figure >> 20);
    }
    render_progress.run_start_s = render_now_s();
    render_progress.percent = 0;
    render_progress.remaining_s = 0;
    render_swap = vm_swap_open();
    // render_check_resume sets this only when there are rows to keep, so a value left by an
    // earlier image would make render_open_output move a file that is not being resumed.
    render_resume_rows = -1;
    render_abort = 0;
    render_output_name(frame);
    if (render_image_observer)
        render_image_observer(frame);
    else if (!render_final_image())
        render_abort = 1;
    cmd_enable_print(1);
    {
        int64_t figure = 0;
        vm_memory_figure(&figure);
        render_progress.memory_mb = double(figure >> 20);
    }
    if (render_progress.percent != 100) {
        render_progress.percent = 100;
        render_progress.remaining_s = 0;
    }
    if (render_progress_window()) {
        render_progress_text(render_now_s() - render_progress.run_start_s);
        win_pump();
    }
    if (!render_abort) {
        // The settings take over the name actually used, which may carry a frame number or a "#k";
        // an aborted image leaves them unchanged.
        cur_render_settings.name = render_out_name;
        if (render_wait && !render_image_observer) wait_for_the_user();
    }
    // render_final_image has some failure paths that return with the output still open, and this
    // call closes it for them. After a normal finish it does nothing. The display rows and the
    // renderer's memory are released before the swap file, because the row store lies on it.
    render_close_output();
    render_progress_close_window();
    render_display_free();
    final_free();
    if (render_swap) vm_swap_close(render_swap);
    render_swap = nullptr;
    final_output_bottom_up = 0;
}

} // namespace

// The installer's final-render functions do nothing; its row writer reports success.
void render_run(void (*done)(), int each_viewpoint) {
    if (g_profile.installer) return;
    if (final_render_running) return;
    // The interactive switches are held in locals for the whole run, since the renderer reads the
    // same view_ globals that the settings are about to replace.
    const int raytracing = view_raytracing, transparency = view_transparency, shadows = view_shadows;
    render_done_callback = done;
    cursor_set_arrow();
    render_idle = 0;
    lib_browser_suspend();
    final_render_running = 1;
    interactive_subwindow = {view_subwindow, view_subwindow_on};
    view_raytracing = cur_render_settings.raytracing;
    view_transparency = cur_render_settings.transparency;
    view_shadows = cur_render_settings.shadows;
    cmd_check_render_toggles();
    cmd_menus_busy();
    cmd_enable_print(0);

    if (!each_viewpoint) {
        render_image(-1);
    } else {
        // render_image writes the used name back into the settings, so each viewpoint must start
        // again from this copy. Without it, "house_000.tga" would be the base of the next name and
        // give "house_000_001.tga".
        const std::array<char, 256> name = cur_render_settings.name;
        const int wait = render_wait;
        int count = 0;
        viewpoint* table = vp_table(&count);
        for (int i = 0; i < count; ++i) {
            if (!(table[i].flags & VP_LISTED)) continue;
            vp_apply(table[i]);
            render_wait = i == count - 1 ? wait : 0;
            cur_render_settings.name = name;
            render_image(i);
            if (render_abort) break;
        }
        render_wait = wait;
    }

    // Switches changed by the user during the render have reached the view_ globals by now, so
    // they are stored in the settings before the interactive values return.
    cur_render_settings.raytracing = view_raytracing;
    cur_render_settings.transparency = view_transparency;
    cur_render_settings.shadows = view_shadows;
    view_raytracing = raytracing;
    view_transparency = transparency;
    view_shadows = shadows;
    cmd_check_render_toggles();
    cmd_menus_update();
    // Cleared before the callback at the end, because render_run refuses to start while it is set.
    final_render_running = 0;
    final_output_bottom_up = 0;
    view_subwindow = interactive_subwindow.rect;
    view_subwindow_on = interactive_subwindow.on;
    // Aspect and matrix were set up for the rendered picture, so both are made again once the
    // interactive sub-window is back.
    view_set_window_aspect();
    view_build_matrix();
    lib_browser_resume();
    // Reset ahead of the callback too, so that a run started from there is not taken for a resume.
    render_resume = 0;
    // The callback may start the next run.
    if (void (*after)() = render_done_callback) after();
}

// A request during a render changes only the pending value, so one row is never drawn with two
// different settings; render_apply_option_changes carries it over between rows.
void render_set_option(int which, int value) {
    if (which == 0) {
        if (!final_render_running) view_raytracing = value;
        final_pending_raytracing = value;
    } else if (which == 1) {
        if (!final_render_running) view_transparency = value;
        final_pending_transparency = value;
    }
    cmd_check_render_toggles();
}

void render_apply_option_changes() {
    if (g_profile.installer) return;
    bool changed = false;
    if (final_pending_raytracing != view_raytracing) {
        view_raytracing = final_pending_raytracing;
        changed = true;
    }
    if (final_pending_transparency != view_transparency) {
        view_transparency = final_pending_transparency;
        changed = true;
    }
    if (!changed) return;
    // The transparent-list flags depend on both switches, so they are decided again before the
    // faces are split, in the same order as in render_final_image. Changing both switches at once
    // costs a single pass.
    mark_transparent_materials();
    final_split_transparency();
}

void render_set_extension(char* name, int type) {
    if (g_profile.installer) return;
    // Only a known extension is cut, and ext - 1 is the place of its dot. For a Targa, "plan.BMP"
    // becomes "plan.tga", while "plan.v2" keeps its ending and becomes "plan.v2.tga".
    if (const char* ext = extension_of(name); ext && known_extension(ext)) name[ext - 1 - name] = 0;
    append(name, naming_type(type) == render_type_bmp ? ".bmp" : ".tga");
}

int render_unique_name(char* name, int with_extension) {
    static std::string base, ext;
    if (!file_exists(name)) return 0;
    // Base and extension outlive the call and are kept while the new name still begins with that
    // base. After "image.tga" has led to "image#2.tga", a later call with that second name tries
    // "image#3.tga" instead of "image#2#2.tga".
    if (base.empty() || std::strncmp(name, base.c_str(), base.size()) != 0) {
        const char* dot = std::strrchr(name, '.');
        base.assign(name, dot ? size_t(dot - name) : std::strlen(name));
        ext = dot ? dot : "";
    }
    const std::string tail = with_extension ? ext : std::string();
    for (int k = 2;; ++k) {
        // A long base is cut so that the numbered name fits the field and stays a free one.
        const std::string number = "#" + std::to_string(k);
        // For "#2" and ".tga" the room is 255 - 6 = 249 characters, so the whole name takes at
        // most 255 and leaves one for the terminator.
        const size_t room = name_size - 1 - std::min(name_size - 1, number.size() + tail.size());
        const std::string candidate = base.substr(0, room) + number + tail;
        if (!file_exists(candidate.c_str())) {
            copy_name(name, candidate.c_str());
            return 1;
        }
    }
}

void render_output_name(int frame) {
    // A type beyond the table is written as BMP, and named so.
    if (cur_render_settings.type > render_type_bmp) cur_render_settings.type = render_type_bmp;
    const int type = cur_render_settings.type;
    char* name = render_file_name.data();
    copy_name(name, cur_render_settings.name.data());
    if (!*name) copy_name(name, naming_type(type) == render_type_bmp ? "image.bmp" : "image.tga");
    copy_name(render_out_name.data(), type == render_type_pict ? "Image (PICT)" : name);
    render_set_extension(name, type);
    if (frame >= 0) {
        if (const char* ext = extension_of(name); ext && known_extension(ext)) name[ext - 1 - name] = 0;
        // The copy is needed because snprintf writes into the very buffer the stem comes from.
        // Frame 7 of "house.bmp" becomes "house_007.bmp". Cutting the stem to 240 characters
        // leaves 15 for the underscore, up to ten digits and the extension.
        const std::string stem = name;
        std::snprintf(name, name_size, "%.*s_%.3d", int(name_size - 16), stem.c_str(), frame);
        render_set_extension(name, type);
    }
    // A resume has to find the existing file under its own name, so no free name is looked for.
    if (render_resume) return;
    // Named where the file goes, so that the name proved free is free there.
    folder_enter_document();
    const int changed = render_unique_name(name, 1);
    copy_name(render_out_name.data(), name);
    if (type != render_type_pict) return;
    char* out = render_out_name.data();
    // The kept name of this type has no extension and gets its own search for a free one. If
    // "plan.tga" exists, the file becomes "plan#2.tga", while the kept name is cut back to "plan"
    // and numbered only if a file called "plan" exists.
    if (ends_with_ci(out, ".tga")) out[std::strlen(out) - 4] = 0;
    if (changed)
        if (char* hash = std::strrchr(out, '#')) *hash = 0;
    render_unique_name(out, 0);
}

int render_check_resume(const char* name) {
    if (!render_resume || !name || !*name) return 1;
    folder_enter_document();
    const std::string actual = file_actual_name(name);
    // With no file of that name there is nothing to continue, and the render goes on as a fresh
    // one.
    if (actual.empty()) return 1;
    image_file* f = img_open_read(nullptr, actual.c_str(), nullptr, -1, nullptr);
    if (!f) {
        alert_with_name(alert_unreadable, name);
        return 0;
    }
    if (f->width != cur_render_settings.width || f->height != cur_render_settings.height) {
        img_close(f);
        alert(alert_other_size);
        return 0;
    }
    const int k = complete_rows(f);
    const int height = f->height;
    img_close(f);
    if (k >= height) {
        alert(alert_complete);
        return 0;
    }
    if (k > 0) {
        msg_format(msg_resuming, name);
        status_show_text(0, 0, 0);
        render_resume_rows = k;
        // The kept rows are taken off the top of the sub-window: with 150 of 600 rows complete,
        // rendering starts at row 150 and covers 450 rows.
        view_subwindow.y += k;
        view_subwindow.height -= k;
        view_subwindow_on = 1;
    }
    return 1;
}

int render_open_output(const char* name) {
    folder_enter_document();
    if (render_resume_rows != -1) {
        // The file being continued goes to a free "old" name: a file already called so may be the user's.
        const char* ext = extension_of(name);
        const std::string old = free_name("old", ext ? std::string(".") + ext : std::string(".tga"));
        const std::string actual = file_actual_name(name);
        // A name too long for resume_old_name is refused before the rename, since a cut copy could
        // not be used to find the moved file again.
        if (old.size() >= name_size || fio_rename(actual.c_str(), old.c_str()) != 0) {
            alert_with_name(alert_cannot_create, name);
            return 0;
        }
        copy_name(resume_old_name.data(), old.c_str());
    }
    const int width = cur_render_settings.width, height = cur_render_settings.height;
    {
        const std::array<msg_arg, 3> args{msg_arg(render_out_name.data()), msg_arg(width), msg_arg(height)};
        msg_format_into(render_display.title.data(), render_display.title.size(), msg_text(msg_window_title), args);
    }
    if (cur_render_settings.type > render_type_bmp) cur_render_settings.type = render_type_bmp;
    const char* format = render_output_format(cur_render_settings.type, cur_render_settings.alpha);
    image_file* f = img_open_write(format, name, nullptr, width, height, -1, nullptr);
    if (!f) {
        alert_with_name(alert_cannot_create, name);
        return 0;
    }
    render_out = {f, 1};
    // Known only once the file has been created, and set here before render_final_image builds the
    // view matrix.
    final_output_bottom_up = f->bottom_up;
    render_disk_counter = 0;
    return 1;
}

int render_copy_resumed_rows() {
    folder_enter_document();
    image_file* old = img_open_read(nullptr, resume_old_name.data(), nullptr, -1, nullptr);
    if (!old) {
        alert_with_name(alert_unreadable, resume_old_name.data());
        return 0;
    }
    std::vector<pixel32> row(static_cast<size_t>(std::max(old->width, 1)));
    int ok = 1;
    for (int k = 0; k < render_resume_rows && ok; ++k) {
        img_read_rows(old, row.data(), old->width);
        // Kept rows go straight to the file and not through render_write_row, so they are neither
        // shown to the row observer nor counted for the disk-space check.
        if (img_write_rows(render_out.file, row.data(), old->width) != old->width) {
            render_out.failed = 1;
            alert(alert_disk_full);
            ok = 0;
            break;
        }
        wid_run_timers();
        wid_poll_events();
        render_display_take_row(row.data(), old->width);
    }
    img_close(old);
    return ok;
}

int render_bucket_all_facets() {
    const int32_t faces = face_count();
    progress_cancel = 0;
    progress_open(msg_bucketing_title, nullptr);
    progress_add_bar(0, faces, msg_faces, 1);
    final_buckets_alloc();
    // The bar moves after at least one percent of the faces, tested at every 128th face. With
    // 50,000 faces the step is 500, so the first advance comes after 512. The lower bound of 1
    // covers scenes with fewer than 100 faces.
    const int32_t step = std::max(faces / 100, 1);
    int32_t pending = 0;
    for (int32_t i = 0; i < faces; ++i) {
        final_bucket_facet(vm_elem<scene_face>(scene_face_array, i), i);
        ++pending;
        if ((i & 127) == 127 && pending >= step) {
            progress_advance(0, pending);
            pending = 0;
        }
        if ((i & 511) == 511) {
            wid_poll_events();
            wid_run_timers();
            if (progress_cancel) {
                // The buckets are flushed on a stop as well, just as after the last face.
                final_buckets_flush();
                progress_close(nullptr);
                return 0;
            }
        }
    }
    final_buckets_flush();
    progress_complete(0);
    progress_close(nullptr);
    return 1;
}

int render_close_output() {
    if (!render_out.open) return 1;
    const int ok = img_close(render_out.file);
    // Read before the record is reset, so that a write failure already reported does not raise a
    // second alert here. The reset makes a repeated close return 1 without touching the file.
    const int reported = render_out.failed;
    render_out = {};
    // The last run-length packet is written at the close: a failure there loses the end of the picture.
    if (!ok && !reported) alert(alert_disk_full);
    return ok;
}

int render_write_row(const pixel32* row, int count) {
    if (g_profile.installer) return 1;
    if (render_row_observer) {
        const int go_on = render_row_observer(row, count);
        if (!go_on || !render_out.open) return go_on;
    }
    // The file comes before the display, so a row that could not be written is not shown as done.
    if (img_write_rows(render_out.file, row, count) != count) {
        render_out.failed = 1;
        alert(alert_disk_full);
        return 0;
    }
    if (++render_disk_counter > disk_check_rows) {
        const int64_t free_bytes = render_free_space();
        // An unknown amount of free space, reported as -1, does not stop the render.
        if (free_bytes >= 0 && free_bytes < disk_space_min) {
            alert(alert_disk_full);
            return 0;
        }
        render_disk_counter = 0;
    }
    render_display_take_row(row, count);
    return 1;
}

int render_final_image() {
    const int width = cur_render_settings.width, height = cur_render_settings.height;
    mark_transparent_materials();
    final_split_transparency();
    // The full picture is set first, because render_check_resume cuts the kept rows out of this
    // rectangle and view_set_render_subwindow is called only after that.
    view_subwindow = {height, width, 0, 0};
    view_subwindow_on = 0;
    bg_prepare_gradient();
    view_set_render_aspect();
    // The resume check must come first: it sets render_resume_rows, by which render_open_output
    // decides whether to move the existing file away. The file is not touched when the check
    // refuses.
    if (!render_check_resume(render_file_name.data()) || !render_open_output(render_file_name.data())) return 0;
    view_set_render_subwindow();
    final_setup_antialias();
    render_display_size(width, height);
    render_display_alloc(width, height);
    view_build_matrix();
    if (!final_alloc()) {
        alert(alert_no_swap);
        render_close_output();
        return 0;
    }
    if (face_count() > 0 && !render_bucket_all_facets()) {
        render_close_output();
        return 0;
    }
    if (!render_progress_open()) return 0;
    // The store has to exist before the first row reaches the display, and the rows copied for a
    // resume are the first to do so.
    render_display_keep_rows(render_swap);
    if (render_resume_rows != -1 && !render_copy_resumed_rows()) return 0;
    // Taken after the kept rows are copied, so the time spent on them does not count towards the
    // row loop.
    render_progress.loop_start_s = render_now_s();
    // Pending requests start out equal to the switches in force, so the first row changes nothing
    // unless the user asks for it.
    final_pending_raytracing = view_raytracing;
    final_pending_transparency = view_transparency;
    render_progress_text(render_now_s() - render_progress.run_start_s);
    win_pump();
    int ok = render_rows_source                     ? render_rows_source()
             : cur_render_settings.antialias == 0 ? final_render_plain()
                                                  : final_render_antialiased();
    // A display row is normally drawn when a row belonging to the next one arrives; the last has
    // no successor, so its sums are drawn here.
    if (ok) render_flush_preview_row(render_display.last_row);
    // Closing can still fail, and the image then counts as not completed: no beep, and
    // render_image sets render_abort.
    if (!render_close_output()) ok = 0;
    if (ok) win_beep();
    return ok;
}
