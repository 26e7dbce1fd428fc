/*
 * Collects the pixels that have to be worked on again, as bit sets with one bit per view pixel.
 * Requests only add bits, so several edits add up until the sets are made anew. The redo requests
 * also raise view_dirty and the scene's modified flag, while recast and remask requests change
 * nothing but their own set.
 */
#include "render/reshade.h"

#include <cstring>

#include "core/memory.h"
#include "materials/selection.h"
#include "render/pixel_reshade.h"
#include "render/visibility.h"
#include "ui/interface_glue.h"

int view_dirty = 0;
int render_restart_pass = 0;
int render_idle = 0;
uint32_t* view_redo_mask = nullptr;
uint32_t* view_recast_mask = nullptr;
uint32_t* view_remask_mask = nullptr;

namespace {

size_t set_bytes() { return static_cast<size_t>(view_dirty_words) * sizeof(uint32_t); }

// The current material's mask, null when none is current or it is not seen.
const uint32_t* current_mask() {
    if (cur_material_index < 0 || cur_material_index >= material_count) return nullptr;
    return material_masks[static_cast<size_t>(cur_material_index)];
}

void or_into(uint32_t* set, const uint32_t* mask) {
    if (!set || !mask) return;
    for (int i = 0; i < view_dirty_words; ++i) set[i] |= mask[i];
}

uint32_t* new_set(int fill) {
    auto* set = static_cast<uint32_t*>(mem_alloc(set_bytes()));
    // The fill is a byte value: 0xFF makes each word 0xFFFFFFFF, 0 clears it.
    std::memset(set, fill, set_bytes());
    return set;
}

} // namespace

void render_redo_all() {
    if (view_redo_mask) std::memset(view_redo_mask, 0xFF, set_bytes());
    view_dirty = 1;
    ui_scene_modified = 1;
}

void render_redo_mask(const uint32_t* mask) {
    if (!view_redo_mask || !mask) return;
    for (int i = 0; i < view_dirty_words; ++i) {
        const uint32_t was = view_redo_mask[i];
        view_redo_mask[i] = was | mask[i];
        // Once view_dirty is up the flags are left alone, but the bits are still merged. A mask
        // that adds no new bit raises nothing.
        if (!view_dirty && view_redo_mask[i] != was) {
            view_dirty = 1;
            ui_scene_modified = 1;
        }
    }
}

void render_redo_current_material() { render_redo_mask(current_mask()); }
void render_recast_current_material() { or_into(view_recast_mask, current_mask()); }
void render_remask_current_material() { or_into(view_remask_mask, current_mask()); }
void render_remask_mask(const uint32_t* mask) { or_into(view_remask_mask, mask); }

void render_remask_all() {
    if (view_remask_mask) std::memset(view_remask_mask, 0xFF, set_bytes());
}

void render_alloc_dirty_sets() {
    render_free_dirty_sets();
    view_redo_mask = new_set(0xFF);
    // Starts empty because new root records have no child rays yet, so there is nothing to cast a
    // second time.
    view_recast_mask = new_set(0);
    view_remask_mask = new_set(0xFF);
    render_restart_pass = 1;
    view_dirty = 1;
    shade_reset_material_stamps();
}

void render_free_dirty_sets() {
    mem_free(view_redo_mask);
    mem_free(view_recast_mask);
    mem_free(view_remask_mask);
    // The requests test these pointers, so null turns later ones into flag changes at most.
    view_redo_mask = view_recast_mask = view_remask_mask = nullptr;
}
