#include "scene/db_writer.h"

#include <cstring>
#include <string>

#include "app/atmosphere.h"
#include "app/viewpoints.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "render/background.h"
#include "render/ray_shading.h"
#include "render/render_settings.h"
#include "scene/command_file.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "ui/interface_glue.h"
#include "ui/status_line.h"

int save_as_needed = 0;
std::array<char, 256> banner_text{};

namespace {

constexpr int label_objects = 53;
constexpr int label_vertices = 54;
constexpr int label_lines = 55;
constexpr int label_faces = 56;
constexpr int label_lights = 57;
constexpr int label_saving = 106;
constexpr int alert_database_not_written = 19;
constexpr int alert_options_not_written = 20;
constexpr int warning_saved = 7;

constexpr const char* render_keyword_names[] = {"output",         "resolution",          "antialias",
                                                "reflex",         "refrac",              "render_alpha",
                                                "render_shadows", "render_transparency", "render_raytracing"};

void section(fio_stream& out, int label, int32_t count) {
    out.puts("########################################################\n");
    out.printf("# %s :\n%d\n", msg_text(label), count);
}

std::string in_folder(const char* folder, const char* name) {
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

void write_objects(fio_stream& out, int32_t index, int32_t first, int32_t end, bool* foreign) {
    section(out, label_objects, end - first);
    for (int32_t i = first; i < end; ++i) {
        const material& m = material_table[i];
        if (index >= 0 && m.file != index) *foreign = true;
        out.printf("##-P %u %f %f\n", m.flags, m.smooth_threshold, m.tex_scale);
        out.printf("##-S \"%s\"\n", m.shader_file);
        out.printf("#\"%s\"\n", m.name);
        db_write_tree(out, 0, m.tree);
    }
}

void write_vertices(fio_stream& out, int32_t first, int32_t last) {
    section(out, label_vertices, last - first + 1);
    for (int32_t i = first; i <= last; ++i) {
        const scene_vertex& v = *vm_elem<scene_vertex>(scene_vertex_array, i);
        out.printf("%f\t%f\t%f\n", v.pos.x, v.pos.y, v.pos.z);
    }
}

void write_faces(fio_stream& out, int32_t first, int32_t last, int32_t material_base, int32_t vertex_base) {
    section(out, label_faces, last - first + 1);
    for (int32_t i = first; i <= last; ++i) {
        const scene_face& f = *vm_elem<scene_face>(scene_face_array, i);
        out.printf("%c\t%d\t%d\t%d  %d  %d\n", (f.flags & FACE_SMOOTH) ? 'o' : 'p', f.material - material_base, 3,
                   f.v[0] - vertex_base, f.v[1] - vertex_base, f.v[2] - vertex_base);
    }
}

void write_lights(fio_stream& out) {
    section(out, label_lights, light_count);
    for (int32_t i = 0; i < light_count; ++i) {
        const light& l = light_table[i];
        out.printf("#%s\n", l.name);
        db_write_vector(out, l.pos);
        db_write_int_triple(out, l.colour);
        if (l.kind == LIGHT_SPOT) {
            db_write_vector(out, l.target);
            db_write_number(out, l.cone_deg);
            db_write_number(out, l.cone_soft);
        } else if (l.kind == LIGHT_DIRECTIONAL) {
            db_write_vector(out, l.target);
            db_write_number(out, 0);
            db_write_number(out, 0);
        }
        out.puts("    D ");
        db_write_number(out, l.atten_near);
        db_write_number(out, l.atten_far);
        out.puts(l.shadows ? "R" : "N");
        // Always written: the reader's default is 0.8, so a light with hard shadows would come back soft.
        out.puts("    P ");
        db_write_number(out, l.shadow_density);
        out.puts("\n");
    }
}

void write_render_settings(fio_stream& out) {
    const render_settings& r = cur_render_settings;
    out.printf("-output \"%s\"\n", r.name.data());
    out.printf("-resolution %d %d\n", r.width, r.height);
    out.printf("-antialias %d\n", r.antialias);
    out.printf("-reflex %d\n-refrac %d\n", r.reflection_depth, r.refraction_depth);
    if (r.shadows) out.puts("-render_shadows\n");
    if (r.transparency) out.puts("-render_transparency\n");
    if (r.raytracing) out.puts("-render_raytracing\n");
    if (r.alpha) out.puts("-render_alpha\n");
}

void write_colour_line(fio_stream& out, const char* keyword, const rgb_triple& c) {
    out.puts(keyword);
    db_write_int_triple(out, c);
    out.puts("\n");
}

void write_option_file(fio_stream& out) {
    out.printf("#%s\n", banner_text.data());
    // Quoted, so that a database name with blanks reads back as one name.
    if (scene_file_count > 0 && (scene_file_table[0].kind & SF_DATABASE))
        out.printf("-dbfile \"%s\"\n", scene_file_table[0].save_name);
    if (bg_uniform) {
        write_colour_line(out, "-bg ", bg_top);
    } else {
        write_colour_line(out, "-bgtop ", bg_top);
        write_colour_line(out, "-bgbot ", bg_bottom);
        out.printf("-bgup %f %f %f\n", bg_up.x, bg_up.y, bg_up.z);
        out.printf("-bgpow %f\n-bglevel %f\n", bg_pow, bg_level);
    }
    // Written, so that a save keeps the scene's pictures.
    if (bgmap_name) out.printf("-bgmap \"%s\"\n", bgmap_name);
    if (refmap_name) out.printf("-refmap \"%s\"\n", refmap_name);
    out.printf("-ambiant %d %d %d\n", ambient.red, ambient.green, ambient.blue);
    out.printf("-atm_on %d\n", atm_enabled);
    write_colour_line(out, "-atm_color ", atm_colour);
    out.printf("-atm_mini %f\n-atm_maxi %f\n", atm_near, atm_far);
    out.printf("-reflex %d\n-refrac %d\n", cur_render_settings.reflection_depth, cur_render_settings.refraction_depth);
    write_render_settings(out);
    int count = 0;
    const viewpoint* vp = vp_table(&count);
    for (int i = 0; i < count; ++i) {
        const viewpoint& v = vp[i];
        out.printf("-mpov \"%s\" ", v.name.data());
        for (const vec3* p : {&v.eye, &v.target, &v.up, &v.reserved_vec}) db_write_vector(out, *p);
        out.printf("%d %d %d %f %f %f\n", v.flags, v.reserved_int1, v.reserved_int2, v.pitch, v.focal, v.reserved_real);
    }
}

bool save_option_file() {
    fio_stream out;
    std::string tmp;
    const std::string target = scene_opt_name.data();
    if (!fio_save_begin(out, target, "qvlopt%d.tmp", tmp)) return false;
    write_option_file(out);
    return fio_save_commit(out, tmp, target);
}

bool is_render_line(const std::string& line) {
    const size_t dash = line.find('-');
    if (dash == std::string::npos) return false;
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '#') return false; // a comment names no keyword
    const size_t end = line.find_first_of(" \t", dash);
    const std::string word = line.substr(dash, end == std::string::npos ? std::string::npos : end - dash);
    // The reader's abbreviation rule decides which keyword the word stands for.
    const option_keyword* table = opt_keyword_table();
    const int row = opt_match_keyword(table, word.c_str());
    if (row < 0) return false;
    for (const char* k : render_keyword_names)
        if (std::strcmp(table[row].keyword, k) == 0) return true;
    return false;
}

bool read_whole_line(std::string& line) {
    line.clear();
    for (;;) {
        const int c = scan_getc();
        if (c == -1) return !line.empty();
        if (c == '\r' || c == '\n') {
            scan_eat_line_pair(c);
            return true;
        }
        line += static_cast<char>(c);
    }
}

} // namespace

int db_write_file(int32_t index) {
    if (scene_file_count < 1) return 0;
    const scene_file& f = scene_file_table[static_cast<size_t>(index < 0 ? 0 : index)];
    const bool whole = index < 0;
    const int32_t first_material = whole ? 0 : f.first_material;
    const int32_t end_material = whole ? material_count : f.end_material;
    const int32_t first_vertex = whole ? 0 : f.first_vertex;
    const int32_t last_vertex = whole ? vm_last(scene_vertex_array) : f.last_vertex;
    const int32_t first_face = whole ? 0 : f.first_face;
    const int32_t last_face = whole ? scene_face_count - 1 : f.last_face;

    if (!folder_enter(f.save_folder_no, f.save_folder)) return 0;
    const std::string target = in_folder(f.save_folder, f.save_name);
    fio_stream out;
    std::string tmp;
    if (!fio_save_begin(out, target, "qvldb%d.tmp", tmp)) return 0;
    bool foreign = false;
    out.printf("#%s\n", banner_text.data());
    write_objects(out, index, first_material, end_material, &foreign);
    write_vertices(out, first_vertex, last_vertex);
    section(out, label_lines, 0);
    write_faces(out, first_face, last_face, first_material, first_vertex);
    write_lights(out);
    if (foreign) {
        out.close();
        fio_remove(tmp.c_str());
        return 0;
    }
    return fio_save_commit(out, tmp, target) ? 1 : 0;
}

// Save As comes with the writers; until then a scene that needs it is not saved.
int db_save() {
    if (save_as_needed || scene_file_count < 1) return 0;
    msg_format(label_saving);
    status_show_text(0, 1, 0);
    int result = 1;
    if (!db_write_file(-1)) {
        err_format(alert_database_not_written);
        err_alert(0);
        result = 0;
    }
    status_show_default();
    // An option file that names a database the save did not update would not describe it.
    if (result && scene_opt_name[0] && !save_option_file()) {
        err_format(alert_options_not_written);
        err_alert(0);
        result = 0;
    }
    folder_enter_resource();
    if (result) {
        msg_format_warning(warning_saved);
        status_show_text(0, 0, 1);
        ui_scene_modified = 0;
    }
    return result;
}

void opt_update_render_settings(const char* name) {
    if (!name || !*name) return;
    std::string kept;
    bool read = false;
    scan_guarded([&] {
        if (!scan_open_file(name)) return;
        scan_end_ok = 1;
        std::string line;
        while (read_whole_line(line)) {
            if (line.size() <= 1 || is_render_line(line)) continue;
            kept += line;
            kept += '\n';
        }
        read = true;
    });
    if (!read) return;
    const std::string target = file_actual_name(name).empty() ? std::string(name) : file_actual_name(name);
    fio_stream out;
    std::string tmp;
    if (!fio_save_begin(out, target, "qvlopt%d.tmp", tmp)) {
        err_format(21, tmp);
        err_alert(0);
        return;
    }
    out.puts(kept.c_str());
    write_render_settings(out);
    out.printf("-reflex %d\n-refrac %d\n", cur_render_settings.reflection_depth, cur_render_settings.refraction_depth);
    fio_save_commit(out, tmp, target);
}
