// The glue between the toolkit and the editing subsystems: a delayed beep, cursor nesting, the mapping
// between render-view pixels and window points, picking the surface under the pointer, the editing modes
// with their panels and pick hooks, the re-shade requests of the panels' edits, the panels' undo, and the
// quit request. The panels, the materials list, the masks and the undo copies belong to their owners;
// this is the order in which they are called.
//
// The installer's build keeps only the records: its mode switch notes the mode under the same guard, and
// the pick hooks, the highlight and the re-shade requests do nothing there.
#pragma once

#include <array>
#include <cstdint>

struct hit_record;
struct vec3;
struct widget;
struct window_rec;

// ---- State

extern int ui_mode;            // the editing mode: a mode command (30 to 36, 14, 80); 0 at start, -1 suspended
extern int ui_saved_mode;      // remembered by ui_suspend_mode
extern int ui_mode_switching;  // set while a switch runs
extern const std::array<int, 7> ui_mode_commands; // the radio group of mode commands in the menus
extern int ui_refresh_suspended; // while set, nothing is marked (panels filling their controls)
extern int ui_classic_panels;    // a material with a shader graph opens its tree node's panel
extern int ui_scene_modified;    // the scene has unsaved changes
// The material under the pointer during a pick, -1 none; the material count stands for the background.
extern int ui_picked_material;
extern int ui_highlighted;       // the material shown highlighted over the render view, -1 none
extern void (*ui_highlight_end_hook)(); // called whenever a pick highlight ends
extern uint32_t ui_press_time;   // run-time milliseconds of the last press on the render view
extern int ui_press_ctrl;        // Ctrl was held at that press
extern int ui_quit_pending;      // the quit question is open
extern int ui_beep_timer;        // timer slot of the pending delayed beep, -1 none
extern int cursor_depth;         // the cursor nesting level
extern int cursor_saved_shape;   // the shape the outermost level puts back (cursor_busy_shape, 0 the arrow)

constexpr int cursor_busy_shape = 6;
// A smoothing threshold no material holds: "there was no current material".
constexpr double ui_no_threshold = 99.0;

// ---- Beep and cursor

// One beep in two seconds, in place of a pending one; the timer slot.
int ui_beep_later();
void ui_cancel_beep();

// Cursor nesting levels, paired by every caller: the outermost level remembers the shape and puts it back
// when it is left. The new depth.
int cursor_push();
// The same, with the busy shape while nested.
int cursor_push_busy();
void cursor_pop();
// Nested, the shape to put back; not nested, the shape now.
void cursor_set_busy();
void cursor_set_arrow();

// ---- Small helpers

// Each component that is not zero becomes its reciprocal; null is ignored.
void ui_vec3_reciprocal(vec3* v);
// "object:shader" of the current material ("object" without a shader name); nothing without a window or
// a current material.
void ui_set_material_title(window_rec* window);

// ---- Render-view coordinates and picking (row 0 of the view at the bottom)

// A view pixel to its window point.
void ui_image_to_window(int* x, int* y);
// The view pixel a scene point falls on, pulled into the view; 1 when it had to be pulled.
int ui_project_to_image(const vec3& point, int* column, int* row);
// The hit seen at a view pixel, or null; index gets its record's index, -1 outside the view (or a missing
// record), -2 for the background. With Shift held the pick follows transmitted rays, with Alt reflected
// ones, to the first hit of another material.
hit_record* ui_pick_pixel(int column, int row, int* index);
// The same at a window point; with convert the point becomes the pixel. Null pointers give null.
hit_record* ui_pick_window_point(int* x, int* y, int* index, int convert);
// From the surface under a window point to p; -1.0 when there is none.
double ui_pick_distance(int x, int y, const vec3& p);

// ---- Modes, panels and the selection

// 1 when the mode is in force, 0 when a switch is running already.
int ui_set_mode(int mode);
int ui_current_mode();
void ui_suspend_mode();
void ui_resume_mode();
// 0 when the switch was refused.
int ui_enter_material_mode();
void ui_default_mode();
// After a scene load: no current material; with materials mode 30 and the first one current, else mode 31.
void ui_reset_mode();
void ui_enter_pick_mode();
// Makes the material current and opens its panel, with the undo copy when it changed.
void ui_select_material(int index);
void ui_refresh_material(int snapshot);
void ui_toggle_classic_panels();
// The smooth flag of the current material's faces follows its smoothing threshold.
void ui_apply_material_smoothing();

// Marks for re-shading what the open panel edits.
void ui_mark_selection_dirty();
void ui_snapshot_panel();
void ui_undo_panel();

// ---- Pick hooks of the render view

// The render view widget, or null.
widget* ui_install_pick_hooks();
void ui_remove_pick_hooks();
void ui_on_canvas_press(widget* w, int x, int y, int line);
void ui_on_canvas_drag(widget* w, int x, int y, int line);
void ui_on_canvas_release(widget* w, int x, int y, int line);
// Everything but the mask's pixels shown lightened; nothing for a null mask.
void ui_highlight_material(int index, const uint32_t* mask);
void ui_clear_highlight();

// ---- Quit

// Never ends the program itself: stops a final render, asks about unsaved changes, or sets quit_requested.
void ui_request_quit();
void ui_on_quit_answer(int answer, const char* text);
