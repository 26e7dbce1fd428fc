/*
 * Makes a new shader from the current material's one by exchanging the picture of its first image
 * map for a file the user picks. The picked picture is read whole into memory before anything is
 * written. Then a shader name is reserved, the old shader's numbered pictures are copied under the
 * new stem, and the Targa, the shader file and the preview are written in turn. Plain file names
 * depend on the current folder, so the shaders folder is entered again before several of these
 * steps. A list of the files made so far deletes them on scope exit unless the whole import
 * succeeded.
 */
#include "installer/picture_shader.h"

#include <string>
#include <vector>

#include "app/thumb_cache.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/strings.h"
#include "images/catalog.h"
#include "images/image_file.h"
#include "installer/pick_page.h"
#include "materials/capture.h"
#include "materials/property_tree.h"
#include "materials/selection.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "shading/graph.h"
#include "shading/qsd_file.h"
#include "shading/texture.h"
#include "shading/texture_tree.h"

namespace {

constexpr int caption_choose_picture = 217;
constexpr int alert_picture_missing = 14;

struct picture {
    std::vector<pixel32> pixels; // rows from the top
    int width = 0, height = 0;
};

// The chosen picture read whole, rows from the top; false (alert 14 when it cannot be opened) otherwise.
bool read_picture(const std::string& name, picture& out) {
    // The image layer gets this stream by address, so it has to stay alive until img_close below.
    fio_stream in;
    if (!in.open(name.c_str(), fio_read_only)) {
        err_format(alert_picture_missing, name.c_str());
        err_alert(0);
        return false;
    }
    image_file* f = img_open_read(nullptr, name.c_str(), &in, 0, nullptr);
    if (!f) return false;
    out.width = f->width;
    out.height = f->height;
    out.pixels.assign(size_t(out.width) * size_t(out.height), pixel32{});
    bool whole = true;
    for (int row = 0; whole && row < out.height; ++row) {
        // A bottom-up file delivers its last row first: with height 4, rows 0, 1, 2, 3 are stored
        // at 3, 2, 1, 0.
        const int y = f->bottom_up ? out.height - 1 - row : row;
        // A full count is not enough, because the layer pads missing data with zeros and then sets
        // the end bit. Either sign of a cut-off file stops the loop and fails the read.
        whole = img_read_rows(f, out.pixels.data() + int64_t(y) * out.width, out.width) == out.width &&
                !(f->mode & img_mode_end);
    }
    img_close(f);
    return whole;
}

// The first image map of the tree: a split's first side, then its second, through maps and turbulences.
tree_map* first_map(tree_node* n) {
    if (!n) return nullptr;
    switch (n->kind) {
    case 'm': {
        auto* m = static_cast<tree_map*>(n);
        // A map whose texture has no record is passed over, and the search goes on in its child.
        return tex_record(m->texture) ? m : first_map(m->child);
    }
    case 't': return first_map(static_cast<tree_turbulent*>(n)->child);
    case 'c': {
        auto* c = static_cast<tree_checker*>(n);
        tree_map* m = first_map(c->child);
        return m ? m : first_map(c->child2);
    }
    default: return nullptr;
    }
}

std::string numbered(const std::string& stem, int n) { return stem + std::to_string(n) + ".tga"; }

// The files this import created in the shaders folder, removed again when it fails.
struct written_files {
    std::vector<std::string> names;
    bool kept = false;
    // Runs on each return after the declaration. The names are plain, so nothing is removed when
    // the shaders folder cannot be entered.
    ~written_files() {
        if (kept || !folder_enter_shaders()) return;
        for (const std::string& n : names) fio_remove(n.c_str());
    }
};

// The picture fitted into 80 x 80 and centred on black, rows from the top.
std::vector<uint32_t> preview_of(const picture& p) {
    std::vector<uint32_t> canvas(size_t(capture_preview_side) * capture_preview_side, 0);
    const thumb_fit f = app_thumb_fit(p.width, p.height, capture_preview_side, capture_preview_side);
    const uint32_t* scaled =
        app_scale_image(reinterpret_cast<const uint32_t*>(p.pixels.data()), p.width, p.height, f.width, f.height);
    // Without a scaled copy the preview stays black and the import still goes on.
    if (!scaled) return canvas;
    // Shrinking keeps the shape inside the size asked for.
    const thumb_fit g = app_scaled_size(p.width, p.height, f.width, f.height);
    // Equal margins on both sides: a scaled size of 80 x 40 gives x0 = 0 and y0 = 20, filling rows
    // 20 to 59.
    const int x0 = (capture_preview_side - g.width) / 2, y0 = (capture_preview_side - g.height) / 2;
    for (int y = 0; y < g.height && y < capture_preview_side; ++y)
        for (int x = 0; x < g.width && x < capture_preview_side; ++x)
            canvas[size_t(y0 + y) * capture_preview_side + size_t(x0 + x)] = scaled[size_t(y) * g.width + x] & 0xFFFFFF;
    return canvas;
}

} // namespace

int inst_import_picture_shader() {
    material* m = cur_material;
    if (!m || !m->tree) return 0;
    tree_node* selected = ptree_current_node();
    if (!selected) return 0;
    std::string chosen, folder;
    int number = -1;
    if (!folder_dialog_picture(chosen, caption_choose_picture, &number, folder)) return 0;
    if (!folder_enter(number, folder.c_str())) return 0;
    // Read while the picture's own folder is current; the shaders folder replaces it further down.
    picture pic;
    if (!read_picture(chosen, pic)) return 0;

    tree_map* map = first_map(m->tree);
    const texture* t = map ? tex_record(map->texture) : nullptr;
    if (!t || !folder_enter_shaders()) return 0;
    const std::string replaced = t->name;

    const std::string reserved = capture_reserve_name(capture_map_pattern);
    if (reserved.empty()) return 0;
    written_files written;
    // Listed at once, so that a failure in any later step also removes the reserved file.
    written.names.push_back(reserved);
    const std::string new_stem = capture_stem(reserved);

    std::string imported;
    const int next = capture_copy_pictures(m->shader_file, new_stem, written.names, replaced.c_str(), &imported);
    // A map picture that is none of the shader's numbered ones takes the next number.
    if (imported.empty()) imported = numbered(new_stem, next);
    // The tree still holds the old picture name, so the rename stands while the shader file is
    // written. It is cleared after success and failure alike, or it would carry over into later
    // writes.
    db_rename_add(replaced.c_str(), imported.c_str());

    folder_enter_shaders();
    bool made = img_write_targa(imported.c_str(), pic.pixels.data(), pic.width, pic.height) != 0;
    if (made) written.names.push_back(imported);
    made = made && qsd_write_file(m->graph, m->tree, reserved.c_str());
    db_rename_clear();
    const std::string preview_name = new_stem + ".prw";
    if (made) {
        folder_enter_shaders();
        made = capture_write_preview(preview_name, preview_of(pic)) != 0;
        if (made) written.names.push_back(preview_name);
    }
    if (!made) return 0;
    // Set only when shader, picture and preview are all on disk; from here on the destructor
    // leaves them alone.
    written.kept = true;

    folder_enter_shaders();
    tree_map* target = selected->kind == 'm' ? static_cast<tree_map*>(selected) : map;
    inst_map_take_picture(target, imported.c_str());
    capture_list_entry(reserved, m->name);
    // Done last, since copying the numbered pictures above needs the old shader file name.
    text_copy(m->shader_file, reserved.c_str(), material_name_size);
    return 1;
}
