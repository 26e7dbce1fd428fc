/*
 * Shades the marked pixels one by one and stores each as a packed red, green, blue word in
 * render_image. test_reshade_marked walks the redo mask, and shade_pixel fills a ray from the
 * pixel's hit record, sets reshade_state from the record's flags and the recast and remask masks,
 * and calls the shading. The camera, the masks and the hit records have to be in place first, and
 * mask bits are used up on the way.
 */
#include "test_reshader.h"

#include "core/paged_array.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "render/render_display.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "scene/scene_model.h"

namespace {

void shade_pixel(int32_t x, int32_t y, int32_t word, int32_t bit, ray& r) {
    r.px = x;
    r.py = y;
    const int32_t root = pixel_first_hit ? pixel_first_hit[y * view_width + x] : -1;
    if (root < 0) {
        view_primary_dir(x, y, r.dir);
        r.origin = cam_eye;
        r.max_dist = 1e30;
        r.face_index = -1;
        bg_ray_colour(&r);
        return;
    }
    reshade_state.trans_depth = reshade_state.refl_depth = 0;
    int32_t page;
    // The record is read and written through h, so its page stays locked until the last flag has
    // been changed.
    auto* h = reinterpret_cast<hit_record*>(vm_at_locked(pixel_hits, root, &page));
    rt_hit_load(h, &r);
    r.max_dist = 1e30;
    ++pixel_stamp;
    const uint32_t b = uint32_t{1} << bit;
    if (view_recast_mask && (view_recast_mask[word] & b)) {
        int32_t face_page;
        r.face = reinterpret_cast<scene_face*>(vm_at_locked(scene_face_array, r.face_index, &face_page));
        rt_hit_on_polygon(&r);
        rt_hit_store(&r, h);
        vm_unlock(scene_face_array, face_page);
        // The pointer is dropped because its page has just been unlocked.
        r.face = nullptr;
        view_recast_mask[word] &= ~b;
        // Raising both flags here makes the lines below force both a new reflection and a new
        // transmission.
        h->flags |= HIT_RECAST_REFL | HIT_RECAST_TRANS;
    }
    if (view_remask_mask && (view_remask_mask[word] & b)) {
        reshade_state.remask = 1;
        view_remask_mask[word] &= ~b;
    }
    reshade_state.force_refl = (h->flags & HIT_RECAST_REFL) != 0;
    // Cleared beforehand, so that a set refl_cast after the shading means this pixel cast its
    // reflection. Only then is the record's flag dropped; otherwise it waits for a later pass.
    // Transmission works the same way.
    if (reshade_state.force_refl) reshade_state.refl_cast = 0;
    reshade_state.force_trans = (h->flags & HIT_RECAST_TRANS) != 0;
    if (reshade_state.force_trans) reshade_state.trans_cast = 0;
    shade_reshade_hit(&r, h);
    if (reshade_state.refl_cast) h->flags &= ~HIT_RECAST_REFL;
    if (reshade_state.trans_cast) h->flags &= ~HIT_RECAST_TRANS;
    vm_unlock(pixel_hits, page);
    if (reshade_state.remask) shade_update_material_masks(word, bit);
}

uint32_t packed(const rgb_triple& c) {
    // Without the clamp a channel would spill into its neighbour: a green of 300 would set a bit
    // of red.
    auto byte = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
}

} // namespace

int test_reshade_marked() {
    if (!view_redo_mask || !render_image) return 0;
    int shaded = 0;
    for (int32_t y = view_last_row; y >= 0; --y)
        for (int32_t wx = 0; wx < view_row_words; ++wx) {
            // One word covers 32 pixels of a row, so x = 37 is bit 5 of the row's word 1.
            const int32_t word = mask_word(wx * 32, y);
            if (!view_redo_mask[word]) continue;
            for (int32_t bit = 0; bit < 32; ++bit) {
                if (!(view_redo_mask[word] & (uint32_t{1} << bit))) continue;
                const int32_t x = wx * 32 + bit;
                ray r{};
                shade_pixel(x, y, word, bit, r);
                // The row is looked up for each pixel rather than held across shade_pixel, which
                // goes through paged arrays itself.
                reinterpret_cast<uint32_t*>(vm_at(render_image, y))[x] = packed(r.colour);
                ++shaded;
            }
            view_redo_mask[word] = 0;
        }
    view_dirty = 0;
    return shaded;
}

rgb_triple test_image_colour(int x, int y) {
    // Undoes packed: 0x204060 gives 32, 64, 96.
    const uint32_t p = reinterpret_cast<const uint32_t*>(vm_at(render_image, y))[x];
    return {int32_t(p >> 16 & 0xFF), int32_t(p >> 8 & 0xFF), int32_t(p & 0xFF)};
}
