// Re-shade requests: what the edits mark for the main loop to shade again. Three pixel sets in the layout
// of the pixel masks (render/visibility.h): the pixels to shade again, those whose secondary rays are cast
// again, and those whose membership of the material masks is recorded again. Until a visible-surface pass
// has made the sets, the requests only raise the flags.
#pragma once

#include <cstdint>

extern int view_dirty;          // the sets gained pixels: the loop has work
extern int render_restart_pass; // the next pass starts at the top row
// The main loop is waiting for input: set whenever it pumps events, cleared by the visible-surface pass
// and by a final render. Dropped files are taken only while it is set.
extern int render_idle;
// view_dirty_words words each; null before the first pass.
extern uint32_t* view_redo_mask;
extern uint32_t* view_recast_mask;
extern uint32_t* view_remask_mask;

void render_redo_all();
// ORs a pixel mask into the redo set; the first word to gain a bit raises view_dirty and the scene's
// modified flag. A null mask does nothing.
void render_redo_mask(const uint32_t* mask);
// The same with the current material's mask; nothing when it has none.
void render_redo_current_material();
// Into the recast set, without a flag: a redo request follows.
void render_recast_current_material();
void render_remask_current_material();
// Into the remask set: those pixels record their masks again at their next shading. A null mask, or no
// set yet, does nothing.
void render_remask_mask(const uint32_t* mask);
// Every pixel's membership of the material masks is recorded again.
void render_remask_all();

// After a visible-surface pass: the sets made anew for the view's size, every pixel to shade and to
// record again, none to recast; the material stamps start again.
void render_alloc_dirty_sets();
void render_free_dirty_sets();
