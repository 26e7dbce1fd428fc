/*
 * Routes the edit commands either to the focused text field or to the current material, and keeps
 * in mat_clipboard.kind which of the two the next paste serves. Copy and Cut store a duplicate of
 * the current tree with the two shader names; Cut then puts a grey leaf in the tree's place. Both
 * edits take their undo step before replacing the tree, and look the material up again afterwards.
 */
#include "materials/clipboard.h"

#include <cstring>

#include "materials/selection.h"
#include "materials/shader_panel.h"
#include "scene/shader_attach.h"
#include "shading/graph.h"
#include "shading/texture_tree.h"
#include "shading/tree_undo.h"
#include "ui/interface_glue.h"
#include "ui/platform/clipboard.h"
#include "ui/widget_text.h"

mat_clipboard_rec mat_clipboard;

namespace {

// One test for "a material is current", so that a stale index (after a delete) never reaches the table.
material* current_material() {
    if (!cur_tree || !cur_material || cur_material_index < 0 || cur_material_index >= material_count) return nullptr;
    return cur_material;
}

// strncpy leaves a full buffer without a terminator, so the last byte is written by hand: a
// 300-character name in a 256-byte field keeps its first 255 characters.
void copy_name(char* to, size_t size, const char* from) {
    std::strncpy(to, from, size - 1);
    to[size - 1] = 0;
}

// 0 when a text field or the mode took the command. A field that takes the keys takes the command even
// without a selection: a Cut typed in a field must never turn the material grey.
int text_or_mode_first(int (*text_op)()) {
    if (wid_text_takes_keys()) {
        // When the field reports 0 the kind stays as it was, so a material copied earlier can
        // still be pasted.
        if (text_op()) mat_clipboard.kind = mat_clip_text;
        return 0;
    }
    if (ui_current_mode() != 30) {
        mat_clipboard.kind = mat_clip_none;
        return 0;
    }
    mat_clipboard.kind = mat_clip_material;
    return 1;
}

material* take_current() {
    material* m = current_material();
    if (!m) return nullptr;
    Safe_kill_node(mat_clipboard.tree);
    mat_clipboard.tree = tree_copy(cur_tree, 0);
    copy_name(mat_clipboard.first_name, sizeof mat_clipboard.first_name, m->shader_label);
    copy_name(mat_clipboard.second_name, sizeof mat_clipboard.second_name, m->shader_file);
    return m;
}

} // namespace

void mat_edit_copy() {
    if (text_or_mode_first(wid_text_copy)) take_current();
}

void mat_edit_cut() {
    if (!text_or_mode_first(wid_text_cut)) return;
    material* m = take_current();
    if (!m) return;
    tree_undo_take();
    auto* grey = static_cast<tree_leaf*>(tree_new_node('e'));
    grey->shade.diffuse = rgb_triple{127, 127, 127};
    grey->shade.flags |= SHADE_DIFFUSE;
    tree_replace_current(grey, 0);
    m = current_material();
    if (!m) return;
    m->shader_label[0] = 0;
    m->shader_file[0] = 0;
    if (m->graph) {
        // The panel is closed while the graph it belongs to still exists; only then may the graph
        // go.
        ctl_panel_close_for(m->graph);
        graph_free(m->graph);
        m->graph = nullptr;
    }
    ui_enter_material_mode();
}

void mat_edit_paste() {
    if (mat_clipboard.kind == mat_clip_text) {
        wid_text_paste();
        return;
    }
    if (mat_clipboard.kind != mat_clip_material || !mat_clipboard.tree) return;
    material* m = current_material();
    if (!m) return;
    tree_undo_take();
    // Pasting a copy leaves the stored tree with the clipboard, so one Copy serves several pastes.
    tree_replace_current(tree_copy(mat_clipboard.tree, 1), 0);
    m = current_material();
    if (!m) return;
    copy_name(m->shader_label, sizeof m->shader_label, mat_clipboard.first_name);
    copy_name(m->shader_file, sizeof m->shader_file, mat_clipboard.second_name);
    traite_block_map(m, 0);
    ui_enter_material_mode();
}

void mat_edit_copy_image() { win_copy_view_to_clipboard(); }

void mat_clipboard_reset() {
    mat_clipboard.kind = mat_clip_none;
    tree_free(mat_clipboard.tree);
    mat_clipboard.tree = nullptr;
}
