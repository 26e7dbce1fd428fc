// The saved camera positions: the table the command files fill and the option file gets back as "mpov"
// lines, one of them current (the camera shows it, the camera editor edits it, navigation moves it), and
// the operations of the camera editor on it. A name is written between quotes and read without escapes,
// so a typed name never keeps a double quote or a control character.
#pragma once

#include <array>
#include <cstdint>

#include "core/matrix.h"

struct window_rec;

constexpr int32_t VP_CURRENT = 1; // the viewpoint the camera shows
constexpr int32_t VP_LISTED = 2;  // rendered by a final render of the listed viewpoints

struct viewpoint {
    int32_t flags;
    int32_t reserved_int1; // the reserved fields are only carried from a file to the writer
    int32_t reserved_int2;
    double pitch;          // radians
    double focal;          // degrees
    double reserved_real;
    vec3 eye;
    vec3 dir;              // unit direction eye to target, always derived
    vec3 target;
    vec3 up;
    vec3 reserved_vec;
    std::array<char, 32> name;
};

constexpr int viewpoint_slots = 255;

// The interactive add stops at this many viewpoints.
constexpr int viewpoint_add_limit = 254;

struct viewpoint_list {
    std::array<viewpoint, viewpoint_slots> slots;
    int count = 0;
    viewpoint undo{}; // the current viewpoint as the camera editor's undo puts it back
    std::array<int, viewpoint_slots> plan_ids{}; // each viewpoint's item in the camera plan view while open
};
extern viewpoint_list viewpoint_table;

struct plan_view;

// The camera editor's hold on the table.
struct vp_editor_record {
    int current_index = -1;
    viewpoint* current = nullptr;
    plan_view* camera_plan = nullptr; // window 23 while it is open
    int defining_index = -1; // the viewpoint the keywords of the command file being read define
    int plan_was_open = 0;   // the next opening shows the camera plan view again
    int live_preview = 0;    // slider and compass drags redraw the preview as they go
    int pending_timer = -1;  // the delayed redraw after a typed coordinate
    int window_number = 27;
};
extern vp_editor_record vp_editor_state;

// Every slot the default record, none in use, none current or being defined.
void vp_reset_table();
// Every unnamed slot named from message 300 with its index; nothing without that message.
void vp_default_names();
viewpoint* vp_table(int* count);
// dir from eye and target; a zero vector, or one too long for a float length, gives a zero dir.
void vp_direction(viewpoint* vp);
// After the current viewpoint's eye or target moved: its dir, and its item in the camera plan view.
void vp_update_direction();
// Makes viewpoint i current, the only one with the current bit, and takes the undo copy of it; nothing
// outside the table.
void vp_select(int i);
// Appends a copy of the current viewpoint (else of the camera), named and listed, and selects it; at 254
// viewpoints the status line says so instead. Then the name is asked.
void vp_add_current();
// Deletes the current viewpoint and selects the one at its index (or the last); the last viewpoint is never
// deleted (alert 40).
void vp_delete_current();
// Asks for a new name of the current viewpoint (also a double click on its row).
void vp_ask_name();
// The installer's editor on an empty table: viewpoint 0 from the camera, current and listed.
void vp_add_from_camera();
// The rename box's answer: button 1 with a text names the current viewpoint, cut to its field.
void vp_rename_done(int button, const char* text);
// Flips the listed bit of viewpoint row.
void vp_mark_toggled(int row);

// The viewpoint being defined takes the value; the first of them appends it and makes it current. When
// every slot is in use, nothing is defined.
void vp_define_eye(const vec3& v);
void vp_define_target(const vec3& v);
void vp_define_up(const vec3& v);
void vp_define_focal(double angle);
void vp_define_angle(double angle);

// Stores a copy with its direction derived: a current one replaces the viewpoint being defined, else it
// is appended. A record that would need a slot beyond the table is dropped; a focal below 1 (which the
// camera cannot take) is stored as 50.
void vp_add(viewpoint* record);

// The camera takes the viewpoint: eye, target, up, pitch and focal angle.
void vp_apply(const viewpoint& v);
// After scenes are loaded: the viewpoint the command file defined becomes current and listed, and the
// camera takes the current viewpoint.
void vp_apply_defined();

// After an import: opens the camera editor, or shows the current viewpoint in the open one.
void vp_editor_show_current();
// The camera editor's undo copy of the current viewpoint, and its putting back (which modifies the scene);
// both do nothing without a current viewpoint.
void vp_editor_snapshot();
void vp_editor_revert();

// The camera editor (panel code 35): rendering is suspended and the render view shows the preview while it
// is open; the close gives the camera the current viewpoint and renders again.
void vp_editor_open();
void vp_editor_close(window_rec* window);
void vp_editor_reopen(int);

// The camera plan view (window 23), shown beside the camera editor.
int vp_plan_is_open();
void vp_plan_close();
void vp_plan_open();
// The camera editor shows its alternative layout.
extern int vp_editor_alt_layout;
void vp_editor_toggle_layout();
