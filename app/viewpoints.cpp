/*
 * Keeps the viewpoint table, a fixed array with a count, and the editor's position in it. The
 * vp_define calls fill one record field by field and vp_add stores a whole one, while vp_apply
 * copies a record into the camera. In the editor, adding and deleting change the table and the
 * plan view together and then end in reselect, which refills the list and selects a row. Renaming
 * and flag changes work on the record in place and refill the list.
 */
#include "app/viewpoints.h"

#include <algorithm>
#include <cfloat>

#include "app/camera_editor.h"
#include "app/plan_items.h"
#include "core/math.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/camera.h"
#include "scene/scene_model.h"
#include "ui/coordinate_lines.h"
#include "ui/interface_glue.h"
#include "ui/platform/pump.h"
#include "ui/question_box.h"
#include "ui/status_line.h"

namespace {

constexpr int name_message = 300;     // section 0, with the index
constexpr int rename_question = 112;  // section 0
constexpr int rename_help = 28;       // section 1
constexpr int table_full_alert = 39;  // section 3, on the status line
constexpr int last_one_alert = 40;    // section 3
constexpr int rename_field_chars = 32;
constexpr double default_focal = 50;

viewpoint default_viewpoint() {
    viewpoint v{};
    v.focal = 50;
    v.eye = {0, 0, -200};
    v.up = {0, 1, 0};
    return v;
}

// Every slot holds the default record, in use or not: a viewpoint being defined starts from it.
viewpoint_list empty_table() {
    viewpoint_list t;
    t.slots.fill(default_viewpoint());
    return t;
}

} // namespace

viewpoint_list viewpoint_table = empty_table();
vp_editor_record vp_editor_state;

namespace {

viewpoint* current_viewpoint() {
    const vp_editor_record& ed = vp_editor_state;
    // An index outside the used slots counts as no viewpoint, so callers need only test for null.
    if (ed.current_index < 0 || ed.current_index >= viewpoint_table.count) return nullptr;
    return &viewpoint_table.slots[static_cast<size_t>(ed.current_index)];
}

// The viewpoint being defined, appended when there is none; null when the table is full.
viewpoint* defining() {
    vp_editor_record& ed = vp_editor_state;
    // The first vp_define call claims the slot at the end, slot 3 when the count is 3; the
    // following calls find the index set and fill the same record.
    if (ed.defining_index < 0) {
        if (viewpoint_table.count >= viewpoint_slots) return nullptr;
        ed.defining_index = ed.current_index = viewpoint_table.count++;
    }
    return &viewpoint_table.slots[ed.defining_index];
}

} // namespace

void vp_reset_table() {
    viewpoint_table = empty_table();
    // The indexes fall with the table. A defining_index kept from before would send the next
    // vp_define call to a slot outside the count.
    vp_editor_record& ed = vp_editor_state;
    ed.current_index = -1;
    ed.defining_index = -1;
    ed.current = nullptr;
}

void vp_default_names() {
    // With no message text the names stay empty, so a later call can still fill them.
    if (!*msg_text(name_message)) return;
    // Unused slots are named too; a slot that already has a name keeps it.
    for (int i = 0; i < viewpoint_slots; ++i) {
        viewpoint& v = viewpoint_table.slots[static_cast<size_t>(i)];
        if (v.name[0]) continue;
        text_copy(v.name.data(), msg_format(name_message, i), static_cast<int>(v.name.size()));
    }
}

viewpoint* vp_table(int* count) {
    if (count) *count = viewpoint_table.count;
    return viewpoint_table.slots.data();
}

void vp_direction(viewpoint* vp) {
    if (!vp) return;
    // An eye at (0, 0, -200) looking at the origin gives d = (0, 0, 200) and, scaled by 1 / 200, a
    // direction of (0, 0, 1).
    const vec3 d{vp->target.x - vp->eye.x, vp->target.y - vp->eye.y, vp->target.z - vp->eye.z};
    const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
    // Beyond the float range the length has no float form; such a viewpoint keeps no direction.
    const double s = dd <= FLT_MAX ? math_rsqrt(static_cast<float>(dd)) : 0;
    vp->dir = {d.x * s, d.y * s, d.z * s};
}

void vp_define_eye(const vec3& v) {
    if (viewpoint* vp = defining()) vp->eye = v;
}
void vp_define_target(const vec3& v) {
    if (viewpoint* vp = defining()) vp->target = v;
}
void vp_define_up(const vec3& v) {
    if (viewpoint* vp = defining()) vp->up = v;
}
void vp_define_focal(double angle) {
    if (viewpoint* vp = defining()) vp->focal = angle;
}
void vp_define_angle(double angle) {
    if (viewpoint* vp = defining()) vp->pitch = angle;
}

void vp_add(viewpoint* record) {
    if (!record) return;
    // The direction and the focal are set in the caller's own record before it is copied, so the
    // caller sees them even when the table is full.
    vp_direction(record);
    // A focal the camera cannot take (its focal factor would be infinite) is the default one.
    if (!(record->focal >= 1)) record->focal = default_focal;
    vp_editor_record& ed = vp_editor_state;
    int slot;
    // A record flagged current replaces the one being defined, or takes a new slot and becomes it.
    // Others are appended and leave the editor's indexes alone.
    if (record->flags & VP_CURRENT) {
        if (ed.defining_index >= 0 && ed.defining_index < viewpoint_table.count) {
            slot = ed.defining_index;
        } else {
            if (viewpoint_table.count >= viewpoint_slots) return;
            slot = viewpoint_table.count++;
        }
        ed.defining_index = ed.current_index = slot;
    } else {
        if (viewpoint_table.count >= viewpoint_slots) return;
        slot = viewpoint_table.count++;
    }
    viewpoint_table.slots[slot] = *record;
}

void vp_apply(const viewpoint& v) {
    cam_eye = v.eye;
    cam_target = v.target;
    cam_up = v.up;
    cam_pitch = v.pitch;
    cam_focal_angle = v.focal;
    // Comes last, once all the camera values are in place.
    view_update_direction();
}

void vp_apply_defined() {
    vp_editor_record& ed = vp_editor_state;
    if (ed.defining_index >= 0 && ed.defining_index < viewpoint_table.count)
        viewpoint_table.slots[ed.defining_index].flags |= VP_CURRENT | VP_LISTED;
    // The camera follows current_index, not defining_index; without a valid one it keeps its
    // values.
    if (ed.current_index < 0 || ed.current_index >= viewpoint_table.count) return;
    ed.current = &viewpoint_table.slots[ed.current_index];
    vp_apply(*ed.current);
}

void vp_update_direction() {
    viewpoint* v = current_viewpoint();
    if (!v) return;
    vp_direction(v);
    // The numbers and the plan view's item are brought up to date only where they exist; the
    // record itself is updated either way.
    if (vp_editor_ui.built) {
        coord_lines_show(vp_editor_ui.eye, v->eye);
        coord_lines_show(vp_editor_ui.target, v->target);
    }
    if (plan_view* plan = vp_editor_state.camera_plan)
        plan_move_item(plan, viewpoint_table.plan_ids[static_cast<size_t>(vp_editor_state.current_index)], &v->eye,
                       &v->target);
}

void vp_select(int i) {
    viewpoint_list& t = viewpoint_table;
    if (i < 0 || i >= t.count) return;
    // Clearing the flag on the other rows keeps a single viewpoint marked current.
    for (int k = 0; k < t.count; ++k) {
        viewpoint& v = t.slots[static_cast<size_t>(k)];
        v.flags = k == i ? v.flags | VP_CURRENT : v.flags & ~VP_CURRENT;
    }
    vp_editor_state.current_index = i;
    vp_editor_state.current = &t.slots[static_cast<size_t>(i)];
    // Holds the record as it was when selected, before any edit.
    t.undo = t.slots[static_cast<size_t>(i)];
}

namespace {

// The lists show the table again and the row is selected afresh, as the buttons leave the list.
void reselect(int row) {
    vp_list_fill();
    win_clear_button();
    // Cleared so that the row counts as new even when its index has not changed, as after deleting
    // a middle row.
    vp_editor_state.current_index = -1;
    vp_editor_state.current = nullptr;
    vp_list_select(row);
}

} // namespace

void vp_add_current() {
    viewpoint_list& t = viewpoint_table;
    if (t.count >= viewpoint_add_limit) {
        err_format(table_full_alert);
        status_show_text(1, 1, 1);
        return;
    }
    if (material_count <= 0) return;
    const int index = t.count;
    viewpoint& v = t.slots[static_cast<size_t>(index)];
    // The copy brings the current viewpoint's name and flags along; the name is replaced below.
    if (const viewpoint* cur = current_viewpoint()) {
        v = *cur;
    } else {
        v.eye = cam_eye;
        v.target = cam_target;
        v.focal = default_focal;
    }
    ++t.count;
    // Cleared in full so that no tail of a longer copied name remains.
    v.name.fill(0);
    text_copy(v.name.data(), msg_format(name_message, index), static_cast<int>(v.name.size()));
    v.flags |= VP_LISTED;
    vp_direction(&v);
    if (plan_view* plan = vp_editor_state.camera_plan) {
        const int id = plan_add_aimed_item(plan, PLAN_CAMERA, v.eye, v.target, 1, 1, 1);
        // The ids run parallel to the slots: adding, deleting and updating rely on an id sharing
        // its viewpoint's index.
        t.plan_ids[static_cast<size_t>(index)] = id;
        plan_set_item_cone(plan, id, v.focal);
    }
    // Selected before the question, because vp_ask_name and vp_rename_done both work on the
    // current viewpoint.
    reselect(index);
    // The installer names a viewpoint added with Ctrl held later, by a double click.
    if (g_profile.installer && win_ctrl_down()) return;
    vp_ask_name();
}

void vp_ask_name() {
    if (const viewpoint* cur = current_viewpoint()) {
        status_show_message(rename_help);
        // The answer arrives in vp_rename_done, which looks the current viewpoint up again.
        box_ask(cur->name.data(), rename_question, 1, 1, 0, vp_rename_done, rename_field_chars, 0);
    }
}

void vp_add_from_camera() {
    viewpoint_list& t = viewpoint_table;
    // Serves an empty table only; an existing viewpoint is never overwritten.
    if (t.count != 0) return;
    viewpoint& v = t.slots[0];
    v.eye = cam_eye;
    v.target = cam_target;
    v.focal = default_focal;
    v.name.fill(0);
    text_copy(v.name.data(), msg_format(name_message, 0), static_cast<int>(v.name.size()));
    v.flags = VP_CURRENT | VP_LISTED;
    vp_direction(&v);
    // Must precede the selection, since vp_select refuses an index that is not below the count.
    t.count = 1;
    vp_select(0);
}

void vp_delete_current() {
    viewpoint_list& t = viewpoint_table;
    // The table never loses its last viewpoint here.
    if (t.count <= 1) {
        err_format(last_one_alert);
        err_alert(0);
        return;
    }
    const int index = vp_editor_state.current_index;
    if (!current_viewpoint()) return;
    // The plan item goes first, while its id is still at this index; the shift below overwrites
    // it.
    if (plan_view* plan = vp_editor_state.camera_plan) plan_remove_item(plan, t.plan_ids[static_cast<size_t>(index)]);
    // The last slot keeps a stale copy, which the next add overwrites.
    std::copy(t.slots.begin() + index + 1, t.slots.begin() + t.count, t.slots.begin() + index);
    // Shifted exactly like the records: deleting index 1 of 4 moves 2 and 3 down to 1 and 2.
    std::copy(t.plan_ids.begin() + index + 1, t.plan_ids.begin() + t.count, t.plan_ids.begin() + index);
    --t.count;
    // Selects the row that moved into the gap, or the new last one: deleting index 3 of 4 selects
    // 2.
    reselect(std::min(index, t.count - 1));
}

void vp_rename_done(int button, const char* text) {
    viewpoint* v = current_viewpoint();
    if (button == 1 && text && v) {
        // The option file writes the name between quotes and reads it back without escapes.
        decltype(v->name) kept{};
        size_t n = 0;
        // One place stays free for the closing zero. Quotes, control characters and 127 are
        // dropped; the unsigned cast lets bytes from 128 up through where char is signed.
        for (const char* c = text; *c && n + 1 < v->name.size(); ++c)
            if (*c != '"' && static_cast<unsigned char>(*c) >= 32 && *c != 127) kept[n++] = *c;
        // A name with nothing left after filtering keeps the old one.
        if (n > 0) {
            v->name.fill(0);
            std::copy(kept.begin(), kept.begin() + static_cast<long>(n), v->name.begin());
            vp_list_fill();
        }
    }
    // Runs after a cancel too, to take down the help that vp_ask_name put on the status line.
    status_show_default();
}

void vp_mark_toggled(int row) {
    if (row < 0 || row >= viewpoint_table.count) return;
    viewpoint_table.slots[static_cast<size_t>(row)].flags ^= VP_LISTED;
    vp_list_fill();
}


void vp_editor_snapshot() {
    // With no current viewpoint the earlier copy stays.
    if (const viewpoint* v = current_viewpoint()) viewpoint_table.undo = *v;
}


int vp_editor_alt_layout = 0;

void vp_editor_toggle_layout() { vp_editor_alt_layout = !vp_editor_alt_layout; }
