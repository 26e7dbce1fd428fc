/*
 * Draws pixel rows into the render window between an erase pass and a draw pass over the overlay
 * hooks, and stacks those hooks so that a temporary indicator can replace them. Single rows and
 * the whole image both end in render_win_draw_row, which draws on the current port; its callers
 * here select the port and run the overlay steps. The hooks in force stay in four globals, and
 * push and pop copy a pair between these and a fixed array.
 */
#include "render/render_display.h"

#include <array>

#include "core/messages.h"
#include "core/paged_array.h"
#include "render/render_window.h"
#include "ui/platform/draw_port.h"

paged_array* render_image = nullptr;
uint32_t* render_row = nullptr;

int view_paint_blocked = 0;
int quit_requested = 0;

render_overlay_step indicator_erase = nullptr;
render_overlay_step indicator_draw = nullptr;
render_overlay_step drag_indicator_erase = nullptr;
render_overlay_step drag_indicator_draw = nullptr;

void render_erase_overlays() {
    if (indicator_erase) indicator_erase();
    if (drag_indicator_erase) drag_indicator_erase();
}

void render_draw_overlays() {
    if (indicator_draw) indicator_draw();
    if (drag_indicator_draw) drag_indicator_draw();
}

namespace {

struct overlay_pair {
    render_overlay_step erase = nullptr;
    render_overlay_step draw = nullptr;
};

struct overlay_stack {
    std::array<overlay_pair, render_indiq_depth> saved;
    int count = 0;
};

overlay_stack indiq_stack, drag_stack;

// Copies the pair without clearing the globals, so the old steps stay in force until the caller
// installs its own. The tenth save goes to saved[9]; at count 10 the push is refused.
int push(overlay_stack& stack, render_overlay_step erase, render_overlay_step draw, const char* overflow) {
    if (stack.count >= render_indiq_depth) return err_fatal(overflow);
    stack.saved[static_cast<size_t>(stack.count++)] = {erase, draw};
    return 1;
}

// A refused pop leaves the steps in force as they were. Neither step is called here.
int pop(overlay_stack& stack, render_overlay_step& erase, render_overlay_step& draw, const char* underflow) {
    if (stack.count <= 0) return err_fatal(underflow);
    const overlay_pair& p = stack.saved[static_cast<size_t>(--stack.count)];
    erase = p.erase;
    draw = p.draw;
    return 1;
}

} // namespace

int render_indiq_push() { return push(indiq_stack, indicator_erase, indicator_draw, "indiq push overflow\n"); }
int render_indiq_pop() { return pop(indiq_stack, indicator_erase, indicator_draw, "indiq pop overflow\n"); }

int render_indiq_drag_push() {
    return push(drag_stack, drag_indicator_erase, drag_indicator_draw, "indiq drag push overflow\n");
}

int render_indiq_drag_pop() {
    return pop(drag_stack, drag_indicator_erase, drag_indicator_draw, "indiq pop drag overflow\n");
}

void render_indiq_reset() {
    indiq_stack = {};
    drag_stack = {};
}

void render_win_draw_row(int row, const uint32_t* pixels) {
    if (!pixels) return;
    // With view_last_row 479 and zoom 2, row 479 lands at y 0 and row 0 at y 958.
    gfx_move_to(0, (view_last_row - row) * view_zoom);
    // The figures, not view_width: they change with the buffers, while a settings file may set the size alone.
    gfx_blit_zoomed(view_last_col + 1, 1, pixels, view_zoom);
}

void render_win_blit_row(int row, const uint32_t* pixels) {
    render_erase_overlays();
    if (render_window) {
        win_set_port(render_window);
        render_win_draw_row(row, pixels);
    }
    render_draw_overlays();
}

void render_win_blit_image_row(int row) {
    if (!render_image || row < 0 || row > vm_last(render_image)) return;
    render_win_blit_row(row, reinterpret_cast<const uint32_t*>(vm_at(render_image, row)));
}

void render_win_blit_all() {
    if (!render_image || !render_window) return;
    render_erase_overlays();
    win_set_port(render_window);
    // The view's size and the image can differ, so the loop stops at the smaller of the two.
    for (int row = 0; row <= view_last_row && row <= vm_last(render_image); ++row)
        render_win_draw_row(row, reinterpret_cast<const uint32_t*>(vm_at(render_image, row)));
    render_draw_overlays();
}
