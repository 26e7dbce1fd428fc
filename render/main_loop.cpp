/*
 * Shades marked pixels in short slices and keeps the interface alive between them. The bits of
 * view_redo_mask say which pixels wait; work shades them block by block, writes the colours into
 * render_image and copies each finished row to the window. Position and slice clock live in one
 * loop_state that render_main_loop hands to its helpers. When a pass leaves no marks, idle pumps
 * events until view_dirty announces new ones or command files have to be read. No row may stay
 * locked while events are pumped, so each way out of work first releases it.
 */
#include "render/main_loop.h"

#include "app/splash.h"
#include "core/paged_array.h"
#include "materials/selection.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "scene/command_file.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "ui/interface_glue.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/platform.h"
#include "ui/widget_events.h"

int render_suspended = 0;
int commands_pending = 0;

namespace {

// Where the loop stands in the pass. The row being shaded is locked in its page only while a slice works
// on it: between slices the event pumps may run a new visible-surface pass that makes the image anew.
struct loop_state {
    bool pending = true;      // the sets have work
    bool slice_over = false;
    uint32_t slice_start = 0; // tick counter
    int row = 0;              // the row being shaded, from view_last_row down
    int block = 0;            // its next 32-pixel block
    bool fetched = false;     // the row was ticked; it is copied to the window when finished
    uint32_t* pixels = nullptr;
    int32_t page = -1;
};

void new_slice(loop_state& s) {
    s.slice_over = false;
    s.slice_start = plat_ticks_ms();
}

// The comparison is strict: a slice begun at tick 1000 is spent from tick 1021 on.
bool slice_spent(const loop_state& s) { return plat_ticks_ms() - s.slice_start > render_slice_ms; }

void pump() {
    wid_poll_events();
    wid_run_timers();
}

void lock_row(loop_state& s) {
    s.pixels = reinterpret_cast<uint32_t*>(vm_at_locked(render_image, s.row, &s.page));
}

// May be called with no row locked. Clearing the pointer is what tells shade_block and work to
// lock the row again.
void unlock_row(loop_state& s) {
    if (!s.pixels) return;
    vm_unlock(render_image, s.page);
    s.pixels = nullptr;
    s.page = -1;
}

void to_top(loop_state& s) {
    s.row = view_last_row;
    s.block = 0;
    s.fetched = false;
}

// A white tick at the left edge and a black one at the right show the row being shaded until it is copied.
void tick_row(int row) {
    if (!render_window) return;
    win_set_port(render_window);
    // Rows count upward and window lines downward: with view_last_row 99 and zoom 2, row 97 is
    // drawn at y 4.
    const int y = (view_last_row - row) * view_zoom;
    gfx_set_colour(-1);
    gfx_move_to(0, y);
    gfx_line(3, 0);
    gfx_set_colour(0);
    gfx_move_to(view_last_col * view_zoom, y);
    gfx_line(-3, 0);
}

uint32_t shade_pixel(int x, int row, int32_t word, int32_t b) {
    const uint32_t bit = 1u << b;
    ray r{};
    r.px = x;
    r.py = row;
    r.max_dist = 1e30;
    // One record index per pixel, row after row; a negative one means the primary ray hit nothing,
    // so the pixel takes the background.
    const int32_t root = pixel_first_hit ? pixel_first_hit[static_cast<size_t>(row) * (view_last_col + 1) + x] : -1;
    if (root < 0 || !pixel_hits) {
        view_primary_dir(x, row, r.dir);
        r.origin = cam_eye;
        bg_ray_colour(&r);
    } else {
        reshade_state.trans_depth = 0;
        reshade_state.refl_depth = 0;
        int32_t root_page = -1;
        auto* h = reinterpret_cast<hit_record*>(vm_at_locked(pixel_hits, root, &root_page));
        rt_hit_load(h, &r);
        // A new stamp before shading, or the materials of the previous pixel would still count as
        // used by this one.
        ++pixel_stamp;
        if (view_recast_mask && (view_recast_mask[word] & bit)) {
            // The face stays in its page while its hit is computed: the smooth normals fetch others.
            int32_t face_page = -1;
            r.face = reinterpret_cast<scene_face*>(vm_at_locked(scene_face_array, h->face, &face_page));
            rt_hit_on_polygon(&r);
            rt_hit_store(&r, h);
            vm_unlock(scene_face_array, face_page);
            r.face = nullptr;
            // The recast of the primary hit is done once, but its children may not be cast in this
            // shading, so their need is kept as flags in the record itself.
            view_recast_mask[word] &= ~bit;
            h->flags |= HIT_RECAST_REFL | HIT_RECAST_TRANS;
        }
        if (view_remask_mask && (view_remask_mask[word] & bit)) {
            reshade_state.remask = 1;
            view_remask_mask[word] &= ~bit;
        }
        reshade_state.force_refl = (h->flags & HIT_RECAST_REFL) != 0;
        // Reset only when forced. On other pixels a value left from an earlier one does no harm,
        // as it can only clear a flag that is already clear.
        if (reshade_state.force_refl) reshade_state.refl_cast = 0;
        reshade_state.force_trans = (h->flags & HIT_RECAST_TRANS) != 0;
        if (reshade_state.force_trans) reshade_state.trans_cast = 0;
        shade_reshade_hit(&r, h);
        // Without a cast, as when the depth limit stopped it, the flag stays and the ray is forced
        // the next time this pixel is shaded.
        if (reshade_state.refl_cast) h->flags &= static_cast<uint8_t>(~HIT_RECAST_REFL);
        if (reshade_state.trans_cast) h->flags &= static_cast<uint8_t>(~HIT_RECAST_TRANS);
        vm_unlock(pixel_hits, root_page);
        // Tested after shading, because a child ray that finds nothing also asks for new masks.
        if (reshade_state.remask) shade_update_material_masks(word, b);
    }
    return static_cast<uint32_t>(r.colour.red & 0xFF) << 16 | static_cast<uint32_t>(r.colour.green & 0xFF) << 8 |
           static_cast<uint32_t>(r.colour.blue & 0xFF);
}

void shade_block(loop_state& s) {
    // One mask word covers 32 columns: with 20 words to a row, row 2 and block 3 give word 43 and
    // columns 96 to 127.
    const int32_t word = s.row * view_row_words + s.block;
    const uint32_t marked = view_redo_mask[word];
    if (!marked) return;
    if (!s.fetched) {
        s.fetched = true;
        if (!view_paint_blocked) tick_row(s.row);
    }
    if (!s.pixels) lock_row(s);
    for (int b = 0; b < 32; ++b) {
        if (!(marked & (1u << b))) continue;
        const int x = s.block * 32 + b;
        const uint32_t colour = shade_pixel(x, s.row, word, b);
        s.pixels[x] = colour;
    }
    view_redo_mask[word] = 0;
}

bool nothing_marked() {
    for (int i = 0; i < view_dirty_words; ++i)
        if (view_redo_mask[i]) return false;
    return true;
}

// Steps 7 and 8: blocks until the slice is spent or the pass is over.
void work(loop_state& s) {
    if (!view_redo_mask || !render_image) {
        s.pending = false;
        return;
    }
    if (s.row < 0 || s.row > view_last_row) to_top(s);
    if (s.fetched && !s.pixels) lock_row(s);
    for (;;) {
        while (s.block < view_row_words) {
            shade_block(s);
            ++s.block;
            // Tested after every block, marked or not, so a block is never cut in two. If it was
            // the row's last, the next call goes straight to copying the row.
            if (slice_spent(s)) {
                s.slice_over = true;
                unlock_row(s);
                return;
            }
        }
        if (s.fetched) {
            if (!s.pixels) lock_row(s);
            if (!view_paint_blocked) render_win_blit_row(s.row, s.pixels);
            unlock_row(s);
            s.fetched = false;
        }
        --s.row;
        s.block = 0;
        if (s.row < 0) {
            // Events between slices may have marked rows already passed, so the next pass starts
            // at the top; only a mask without any bit ends the work.
            render_restart_pass = 1;
            if (nothing_marked()) {
                s.pending = false;
                view_dirty = 0;
            }
            return;
        }
    }
}

// Step 4: pumps until the sets gain work; false when the loop is to end.
bool idle(loop_state& s) {
    while (!s.pending) {
        cursor_set_busy();
        render_idle = 1;
        pump();
        if (quit_requested) return false;
        if (view_dirty) {
            cursor_set_arrow();
            view_dirty = 0;
            s.pending = true;
            new_slice(s);
        }
        if (commands_pending) {
            // Cleared before the files are read, so that a request raised during the reading is
            // kept for another turn.
            commands_pending = 0;
            opt_read_files(2);
            const int imported = opt_load_queued_scenes();
            opt_reload_background_images();
            if (!imported) {
                rt_redo_visibility(0);
                ui_reset_mode();
            }
        }
    }
    return true;
}

} // namespace

int render_main_loop() {
    app_splash_close();
    cur_panel = 0;
    ui_reset_mode();
    loop_state s;
    new_slice(s);
    to_top(s);
    for (;;) {
        while (render_suspended) {
            pump();
            if (quit_requested) return quit_requested;
        }
        // Waiting commands go before unfinished shading: the loop enters idle, which lets shading
        // go on only once view_dirty is set.
        if (commands_pending) s.pending = false;
        if (!s.pending) {
            if (!idle(s)) return quit_requested;
        } else if (s.slice_over) {
            render_idle = 1;
            pump();
            if (quit_requested) return quit_requested;
            new_slice(s);
        }
        if (render_restart_pass) {
            render_restart_pass = 0;
            to_top(s);
            new_slice(s);
        }
        work(s);
    }
}
