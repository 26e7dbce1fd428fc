#include "installer/picture_shader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/thumb_cache.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/strings.h"
#include "images/catalog.h"
#include "images/image_file.h"
#include "images/run_length.h"
#include "installer/pick_page.h"
#include "materials/lib_browser.h"
#include "materials/property_tree.h"
#include "materials/selection.h"
#include "materials/shader_library.h"
#include "scene/db_writer.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "shading/graph.h"
#include "shading/qsd_file.h"
#include "shading/texture.h"
#include "shading/texture_tree.h"

namespace {

constexpr int caption_choose_picture = 217;
constexpr int alert_picture_missing = 14;
constexpr const char* name_pattern = "ZZ0%dm.qsd";
constexpr int preview_side = 80;
constexpr int preview_tolerance = 8;

struct picture {
    std::vector<pixel32> pixels; // rows from the top
    int width = 0, height = 0;
};

// The chosen picture read whole, rows from the top; false (alert 14 when it cannot be opened) otherwise.
bool read_picture(const std::string& name, picture& out) {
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
        const int y = f->bottom_up ? out.height - 1 - row : row;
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

std::string stem_of(const std::string& file) {
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

std::string numbered(const std::string& stem, int n) { return stem + std::to_string(n) + ".tga"; }

// What this import wrote in the shaders folder, removed again when it fails.
struct written_files {
    std::vector<std::string> names;
    bool kept = false;
    ~written_files() {
        if (kept || !folder_enter_shaders()) return;
        for (const std::string& n : names) fio_remove(n.c_str());
    }
};

bool reserve(std::string& name) {
    fio_stream out;
    std::string path;
    if (!db_create_temp_file(out, name_pattern, name_pattern, path)) return false;
    const bool closed = out.close();
    const size_t slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    return closed;
}

// The picture fitted into 80 x 80 and centred on black, rows from the top.
std::vector<pixel32> preview_of(const picture& p) {
    std::vector<pixel32> canvas(size_t(preview_side) * preview_side, pixel32{});
    const thumb_fit f = app_thumb_fit(p.width, p.height, preview_side, preview_side);
    const uint32_t* scaled =
        app_scale_image(reinterpret_cast<const uint32_t*>(p.pixels.data()), p.width, p.height, f.width, f.height);
    if (!scaled) return canvas;
    // Shrinking keeps the shape inside the size asked for.
    const thumb_fit g = f.width < p.width && f.height < p.height ? app_thumb_fit(p.width, p.height, f.width, f.height) : f;
    const int x0 = (preview_side - g.width) / 2, y0 = (preview_side - g.height) / 2;
    for (int y = 0; y < g.height && y < preview_side; ++y)
        for (int x = 0; x < g.width && x < preview_side; ++x)
            canvas[size_t(y0 + y) * preview_side + size_t(x0 + x)] = pixel_from(scaled[size_t(y) * g.width + x] & 0xFFFFFF);
    return canvas;
}

// The older preview layout: the packed size high byte first, then the packed pixels.
bool write_preview(const std::string& name, const std::vector<pixel32>& pixels) {
    int size = 0;
    const uint8_t* packed = catalog_rle_pack(pixels.data(), int(pixels.size()), &size, preview_tolerance);
    if (!packed || size < 0 || size > 0xFFFF) return false;
    fio_stream out;
    std::string tmp;
    if (!fio_save_begin(out, name, "qvprw%d.tmp", tmp)) return false;
    const uint8_t head[2] = {uint8_t(size >> 8), uint8_t(size & 0xFF)};
    if (!out.write(head, 2) || !out.write(packed, size_t(size))) {
        out.close();
        fio_remove(tmp.c_str());
        return false;
    }
    return fio_save_commit(out, tmp, name);
}

// The new entry at the browser's position in the current category, labelled with the material's name.
void insert_entry(const std::string& file, const char* label) {
    if (!lib_browser_shown() || lib_current_category < 0 || lib_current_category >= lib_category_count) return;
    lib_category& c = lib_categories[size_t(lib_current_category)];
    std::array<const char*, lib_columns_max> labels{};
    const int column = std::clamp(lib_language, 0, lib_columns_max - 1);
    labels[size_t(column)] = label;
    if (!lib_add_entry(&c, file.c_str(), labels.data(), std::max(lib_column_count, column + 1))) return;
    const int at = std::clamp(lib_browser_first_visible(), 0, c.entry_count - 1);
    std::rotate(c.entries + at, c.entries + c.entry_count - 1, c.entries + c.entry_count);
    lib_changed = 1;
    lib_browser_show(c.entry_count, c.entries, lib_browser_first_visible());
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
    picture pic;
    if (!read_picture(chosen, pic)) return 0;

    tree_map* map = first_map(m->tree);
    const texture* t = map ? tex_record(map->texture) : nullptr;
    if (!t || !folder_enter_shaders()) return 0;
    const std::string replaced = t->name;
    // The shader's pictures are named after its file; another name reaches nothing outside the folder.
    const std::string old_stem = file_is_plain_name(m->shader_file) ? stem_of(m->shader_file) : std::string();

    std::string reserved;
    if (!reserve(reserved)) return 0;
    written_files written;
    written.names.push_back(reserved);
    const std::string new_stem = stem_of(reserved);

    db_rename_clear();
    std::string imported;
    int n = 0;
    for (; !old_stem.empty(); ++n) {
        const std::string source = numbered(old_stem, n);
        if (file_actual_name(source.c_str()).empty()) break;
        const std::string copy = numbered(new_stem, n);
        if (text_compare_nocase(source.c_str(), replaced.c_str()) == 0) {
            imported = copy;
            continue;
        }
        if (file_copy(source.c_str(), folder_shaders.number, folder_shaders.path.c_str(), copy.c_str(),
                      folder_shaders.number, folder_shaders.path.c_str())) {
            written.names.push_back(copy);
            db_rename_add(source.c_str(), copy.c_str());
        }
    }
    // A map picture that is none of the shader's numbered ones takes the next number.
    if (imported.empty()) imported = numbered(new_stem, n);
    db_rename_add(replaced.c_str(), imported.c_str());

    folder_enter_shaders();
    bool made = img_write_targa(imported.c_str(), pic.pixels.data(), pic.width, pic.height) != 0;
    if (made) written.names.push_back(imported);
    made = made && qsd_write_file(m->graph, m->tree, reserved.c_str());
    db_rename_clear();
    const std::string preview_name = new_stem + ".prw";
    if (made) {
        folder_enter_shaders();
        made = write_preview(preview_name, preview_of(pic));
        if (made) written.names.push_back(preview_name);
    }
    if (!made) return 0;
    written.kept = true;

    folder_enter_shaders();
    tree_map* target = selected->kind == 'm' ? static_cast<tree_map*>(selected) : map;
    inst_map_take_picture(target, imported.c_str());
    insert_entry(reserved, m->name);
    text_copy(m->shader_file, reserved.c_str(), material_name_size);
    return 1;
}
