#include "scene/shader_attach.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/folders.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "installer/pick_grid.h"
#include "materials/selection.h"
#include "materials/shader_library.h"
#include "materials/shader_panel.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "shading/graph.h"
#include "shading/qsd_file.h"
#include "shading/texture.h"
#include "shading/texture_tree.h"

shader_map_name_table shader_map_names;

namespace {

// ---- Resolving textures

// The name without a final ".dat" (any case), or "" when it has none.
std::string without_dat(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot || text_compare_nocase(dot + 1, "dat") != 0) return {};
    return std::string(name, static_cast<size_t>(dot - name));
}

// Looks the name up in the current folder, then its stripped form; the name found (in the case the
// folder spells it) replaces the entry's.
bool find_in_current_folder(pending_map& e, const std::string& stripped) {
    for (const std::string& candidate : {std::string(e.name), stripped}) {
        if (candidate.empty()) continue;
        const std::string actual = file_actual_name(candidate.c_str());
        if (actual.empty()) continue;
        text_copy(e.name, actual.c_str(), pending_map_text_size);
        return true;
    }
    return false;
}

void move_entry(pending_map& e, const folder_rec& folder) {
    e.folder_number = folder.number;
    text_copy(e.folder_path, folder.path.c_str(), pending_map_text_size);
}

bool aspect_differs(const tree_map& node, const texture& t) {
    const double image = static_cast<double>(t.width) / t.height;
    if (node.size_v == 0) return node.size_u != 0; // an endless ratio differs from every image's
    return std::fabs(node.size_u / node.size_v - image) > 0.001;
}

// While a shader file is read onto the material just picked, its maps go where the pick hit it.
void place_at_pick(tree_map* node) {
    if (!tree_from_shader_file || !cur_material || !pixel_hits) return;
    const int32_t pick = cur_material->pick_pixel;
    if (pick < 0 || pick > vm_last(pixel_hits)) return;
    const hit_record hit = *vm_elem<hit_record>(pixel_hits, pick);
    if (hit.material != cur_material_index) return;
    cur_map_node = node;
    cur_texture = tex_record(node->texture);
    tex_map_axes_from_face(&hit, node);
    node->origin = {hit.hit[0], hit.hit[1], hit.hit[2]};
}

// The map keeps no texture but keeps the name, to be written back as it was read.
void refuse(pending_map& e) {
    tree_map* node = e.node;
    node->picture_kept = 1;
    text_copy(node->kept_name, e.name, map_picture_text_size);
    text_copy(node->kept_folder_path, e.folder_path, map_picture_text_size);
    node->kept_folder_number = e.folder_number;
    err_format(alert_picture_missing, e.name);
    err_alert(0);
}

void resolve(pending_map& e) {
    tree_map* node = e.node;
    // A name from a file is looked up only as a plain file name.
    if (!file_is_plain_name(e.name)) {
        refuse(e);
        return;
    }
    const std::string stripped = without_dat(e.name);
    bool found = folder_enter(e.folder_number, e.folder_path) && find_in_current_folder(e, stripped);
    if (!found && folder_enter_shaders() && find_in_current_folder(e, stripped)) {
        move_entry(e, folder_shaders);
        found = true;
    }
    if (!found && folder_enter_document() && find_in_current_folder(e, stripped)) move_entry(e, folder_document);
    // The texture record must hold the name whole: a cut name would be another file.
    if (std::strlen(e.name) >= static_cast<size_t>(texture_name_size)) {
        refuse(e);
        return;
    }

    node->map_flags &= ~MAP_NO_TEXREF;
    node->texture = tex_add(e.name, e.folder_number, e.folder_path);
    if (!tex_load(node->texture)) {
        err_format(alert_picture_missing, e.name);
        err_alert(0);
        return;
    }
    if (const texture* t = tex_record(node->texture); t && aspect_differs(*node, *t)) node->map_flags |= MAP_FREE_ASPECT;
    place_at_pick(node);
}

// ---- Attaching shaders

pending_map* queue_entry_of(const tree_node* node) {
    for (int32_t i = 0; i < pending_maps.count; ++i)
        if (pending_maps.entries[i].node == node) return &pending_maps.entries[i];
    return nullptr;
}

using map_plan = std::vector<std::pair<pending_map*, int32_t>>;

// The walk of the re-pointing, planned before anything changes: a split walks its first subtree with the
// current index (what that counts is not carried back), then goes on with its second child.
bool plan_map_names(tree_node* node, int32_t i, map_plan& plan) {
    while (node) {
        switch (node->kind) {
        case 'c': {
            auto* c = static_cast<tree_checker*>(node);
            if (!plan_map_names(c->child, i, plan)) return false;
            node = c->child2;
            break;
        }
        case 'm': {
            pending_map* e = queue_entry_of(node);
            if (!e || i >= shader_map_names.count) return false;
            plan.emplace_back(e, i++);
            node = static_cast<tree_map*>(node)->child;
            break;
        }
        case 't': node = static_cast<tree_turbulent*>(node)->child; break;
        default: return true;
        }
    }
    return true;
}

// The object's maps along its tree: a split counts its whole first subtree and goes on with its second
// child.
int32_t maps_along(tree_node* node) {
    int32_t count = 0;
    while (node) {
        if (node->kind == 'c') {
            auto* c = static_cast<tree_checker*>(node);
            db_count_maps(c->child, &count);
            node = c->child2;
        } else if (node->kind == 'm') {
            ++count;
            node = tree_first_child(node);
        } else if (node->kind == 't') {
            node = tree_first_child(node);
        } else {
            break;
        }
    }
    return count;
}

// Where the shader's tree begins in the object's tree: below the object's own maps, with the plan of
// re-pointing the shader's maps from there. False when the tree holds fewer maps than the shader names,
// another kind of node stands above them, or the re-pointing does not fit.
bool find_attach_point(material& m, tree_node** attach, map_plan& plan) {
    *attach = m.tree;
    if (shader_map_names.seen >= shader_map_slots) return false; // the table could not keep every name
    if (shader_map_names.count == 0) return true;
    int32_t own = maps_along(m.tree) - shader_map_names.count;
    if (own < 0) return false;
    tree_node* node = m.tree;
    while (own > 0) {
        if (!node || (node->kind != 'c' && node->kind != 't' && node->kind != 'm')) return false;
        if (node->kind == 'm') --own;
        node = tree_first_child(node);
    }
    *attach = node;
    return plan_map_names(node, 0, plan);
}

void apply_map_names(const map_plan& plan) {
    for (const auto& [e, i] : plan) {
        text_copy(e->name, shader_map_names.names[static_cast<size_t>(i)].c_str(), pending_map_text_size);
        move_entry(*e, folder_shaders);
        e->node->map_flags |= MAP_SHADER;
    }
}

void drop_graph(material& m) {
    if (!m.graph) return;
    ctl_panel_close_for(m.graph);
    graph_free(m.graph);
    m.graph = nullptr;
}

bool is_no_shader(const char* name) {
    char head[7];
    text_copy(head, name, sizeof head);
    return text_compare_nocase(head, "noshad") == 0;
}

// The shader file named, or its family's file (the name cut before its first '_', with ".qsd"), in the
// shaders folder; the name found stays in shader_file. False when neither exists.
bool find_shader_file(material& m) {
    if (!file_is_plain_name(m.shader_file) || !folder_enter_shaders()) return false;
    if (file_exists(m.shader_file)) return true;
    const char* underscore = std::strchr(m.shader_file, '_');
    const std::string family =
        std::string(m.shader_file, underscore ? static_cast<size_t>(underscore - m.shader_file) : std::strlen(m.shader_file)) +
        ".qsd";
    if (!file_is_plain_name(family.c_str()) || !file_exists(family.c_str())) return false;
    text_copy(m.shader_file, family.c_str(), material_name_size);
    return true;
}

void clear_map_names() {
    for (std::string& n : shader_map_names.names) n.clear();
    shader_map_names.count = 0;
    shader_map_names.seen = 0;
}

// ---- Collecting map names

void collect_map_line() {
    scan_getc();
    char word[pending_map_text_size];
    word[0] = 0;
    scan_word(word);
    shader_map_name_table& t = shader_map_names;
    t.names[static_cast<size_t>(t.count)] = word;
    if (t.count < shader_map_slots - 1) ++t.count;
    ++t.seen;
    // The word reader takes a line end that ends the word: the next line is then already the next.
    if (scan_last_line_end() == 0) scan_skip_line();
}

} // namespace

void db_load_map_textures() {
    for (int32_t i = 0; i < pending_maps.count; ++i) resolve(pending_maps.entries[i]);
}

int rec_block_map_name(tree_node* node, int32_t start) {
    map_plan plan;
    if (!plan_map_names(node, start, plan)) return 0;
    apply_map_names(plan);
    return 1;
}

void db_count_maps(const tree_node* node, int32_t* counter) {
    if (!node || !counter) return;
    switch (node->kind) {
    case 'c': {
        auto* c = static_cast<const tree_checker*>(node);
        db_count_maps(c->child, counter);
        db_count_maps(c->child2, counter);
        break;
    }
    case 'm':
        ++*counter;
        db_count_maps(static_cast<const tree_map*>(node)->child, counter);
        break;
    case 't': db_count_maps(static_cast<const tree_turbulent*>(node)->child, counter); break;
    default: break;
    }
}

void traite_block_map(material* m, int replace) {
    if (!m) return;
    if (is_no_shader(m->shader_file)) m->shader_file[0] = 0;
    graph* g = nullptr;
    if (m->shader_file[0] && find_shader_file(*m)) {
        if (g_profile.installer) {
            if (m->pick_grid) cpk_free_grid(m->pick_grid);
            m->pick_grid = cpk_read_for_shader(m->shader_file);
        }
        clear_map_names();
        folder_enter_shaders();
        g = qsd_read_file(m->shader_file, nullptr, nullptr);
    }
    if (g) {
        // Nothing of the tree changes before the whole attachment is known to fit.
        tree_node* attach = m->tree;
        map_plan plan;
        bool fits = !replace || find_attach_point(*m, &attach, plan);
        drop_graph(*m);
        if (fits) fits = qsd_associate(g, attach) != 0;
        if (fits) apply_map_names(plan);
        clear_map_names();
        if (!fits) {
            graph_free(g);
            g = nullptr;
            err_format(alert_shader_mismatch, m->shader_file);
            err_alert(0);
        }
    }
    if (!g) drop_graph(*m);
    m->graph = g;
}

void db_skip_tree_collect_maps() {
    clear_map_names();
    db_skip_subtree_collect_maps();
}

// A split's subtree is collected by the same loop: the collection of every level ends at the first leaf
// line, so the nested collections end where the outer one does and one loop reads the same lines.
void db_skip_subtree_collect_maps() {
    for (;;) {
        const int c = scan_peek_nonblank();
        if (c == 'm') {
            collect_map_line();
        } else if (c == 'c' || c == 't') {
            scan_skip_line();
        } else {
            return;
        }
    }
}

void db_translate_shader_names() {
    if (!lib_read_list()) return;
    for (int32_t i = 0; i < material_count; ++i) {
        material& m = material_table[i];
        if (!m.shader_file[0]) continue;
        const lib_entry* e = lib_find_shader(m.shader_file, nullptr);
        if (!e) continue;
        const char* label = lib_language >= 0 && lib_language < lib_columns_max ? e->labels[lib_language] : nullptr;
        text_copy(m.shader_label, label ? label : "", material_name_size);
    }
}
