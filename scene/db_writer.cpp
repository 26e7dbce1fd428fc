/*
 * Saves the loaded scene as text: a database file with objects, vertices, an empty line section,
 * faces and lights, and beside it an option file with background, atmosphere, render settings and
 * viewpoints. db_save and db_save_as both end in save_scene, which writes the database first and
 * the option file only if that succeeded. Each output goes to a temporary file that replaces its
 * target through fio_save_commit, so a save that fails earlier leaves the old file in place.
 * opt_update_render_settings stands apart: it rewrites an existing option file, changing only its
 * render lines. The functions work on the global scene tables and on scene file record 0, which
 * holds the save folder and name.
 */
#include "scene/db_writer.h"

#include <algorithm>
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
#include "render/render_window.h"
#include "scene/command_file.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "ui/interface_glue.h"
#include "ui/platform/cursor.h"
#include "ui/platform/window.h"
#include "ui/progress_window.h"
#include "ui/status_line.h"

// Nonzero sends db_save through db_save_as; it is cleared there once the chosen names are known to
// fit.
int save_as_needed = 0;
// Written after a '#' as the first line of both files, so it has to stay a single line: text after
// a line break would stand outside the comment.
std::array<char, 256> banner_text{};

namespace {

// The label numbers select message texts, while the alert numbers go to err_format and the warning
// number to msg_format_warning, so one kind cannot be used in place of another.
constexpr int label_objects = 53;
constexpr int label_vertices = 54;
constexpr int label_lines = 55;
constexpr int label_faces = 56;
constexpr int label_lights = 57;
constexpr int label_saving_title = 102;
constexpr int label_saving = 106;
constexpr int label_vertex_bar = 131;
constexpr int label_face_bar = 132;
constexpr int label_save_as = 140;
constexpr int alert_database_not_written = 19;
constexpr int alert_options_not_written = 20;
constexpr int alert_cannot_create = 21;
constexpr int warning_saved = 7;

// Keywords, without their dash, whose lines opt_update_render_settings drops before it appends new
// ones. Each keyword that write_render_settings puts out has to be here, or every update would
// leave the old line and add another. The order does not matter.
constexpr const char* render_keyword_names[] = {"output",         "resolution",          "antialias",
                                                "reflex",         "refrac",              "render_alpha",
                                                "render_shadows", "render_transparency", "render_raytracing"};

// The count stands ahead of the records, so a caller has to work it out from its range before its
// loop and then write exactly that many.
void section(fio_stream& out, int label, int32_t count) {
    out.puts("########################################################\n");
    db_printf(out, "# %s :\n%d\n", msg_text(label), count);
}

// An absolute name, or an empty or null folder, gives the name unchanged. The slash is added only
// where missing: "scenes" and "scenes/" both give "scenes/a.db" for "a.db".
std::string in_folder(const char* folder, const char* name) {
    if (name[0] == '/' || !folder || !folder[0]) return name;
    std::string path = folder;
    if (path.back() != '/') path += '/';
    return path + name;
}

// The bars advance by what the window layer's yields add up: every 128th element adds 127, passed on
// once it reaches a 150th of the total.
struct bar_steps {
    // Must be a number given to progress_add_bar in db_write_file: 0 for vertices, 1 for faces.
    int bar;
    int32_t step;
    int32_t pending = 0;
    // A total below 150 would give a step of 0, so the step is at least 1.
    bar_steps(int b, int32_t total) : bar(b), step(std::max<int32_t>(total / 150, 1)) { progress_set_total(b, total); }
    // With a total of 60000 the step is 400: indices 0, 128, 256 and 384 bring pending to 127,
    // 254, 381 and 508, and only the last one yields and advances the bar, by 508. Pending then
    // starts again from 0.
    void at(int32_t index) {
        if (index % 128 != 0) return;
        pending += 127;
        if (pending < step) return;
        win_yield_stub();
        progress_advance(bar, pending);
        pending = 0;
    }
    // What is still pending at the end of the loop never reached the step, so the bar is completed
    // here.
    ~bar_steps() { progress_complete(bar); }
};

// 0 when an object of another file is met while writing one file.
int write_objects(fio_stream& out, int32_t index, int32_t first, int32_t end) {
    // The end is exclusive for objects, whereas vertices and faces are given by their last index,
    // hence the different count formulas.
    section(out, label_objects, end - first);
    for (int32_t i = first; i < end; ++i) {
        const material& m = material_table[i];
        if (index >= 0 && m.file != index) return 0;
        db_printf(out, "##-P %d %f %f\n", static_cast<int>(m.flags), m.smooth_threshold, m.tex_scale);
        db_printf(out, "##-S \"%s\"\n", m.shader_file);
        db_printf(out, "#\"%s\"\n", m.name);
        // A missing root is written as a leaf of the defaults, so the next object is not read into it.
        db_write_tree(out, 0, m.tree);
    }
    return out.flush() ? 1 : 0;
}

int write_vertices(fio_stream& out, int32_t first, int32_t last) {
    // The last index is inclusive. An empty range has last one below first, which gives a count of
    // 0 and no pass through the loop.
    const int32_t n = last - first + 1;
    bar_steps bar(0, n);
    section(out, label_vertices, n);
    for (int32_t i = first; i <= last; ++i) {
        const scene_vertex& v = *vm_elem<scene_vertex>(scene_vertex_array, i);
        db_printf(out, "%f\t%f\t%f\n", v.pos.x, v.pos.y, v.pos.z);
        bar.at(i);
    }
    return out.flush() ? 1 : 0;
}

// The section the reader skips: no line data.
int write_lines(fio_stream& out) {
    section(out, label_lines, 0);
    return out.flush() ? 1 : 0;
}

// Shared by the full option file and by opt_update_render_settings. The four switches are written
// only when on, so a switch that is off shows only by its missing line; an update must therefore
// drop the old line as well as write the new ones.
void write_render_settings(fio_stream& out) {
    const render_settings& r = cur_render_settings;
    db_printf(out, "-output \"%s\"\n", r.name.data());
    db_printf(out, "-resolution %d %d\n", r.width, r.height);
    db_printf(out, "-antialias %d\n", r.antialias);
    db_printf(out, "-reflex %d\n-refrac %d\n", r.reflection_depth, r.refraction_depth);
    if (r.shadows) out.puts("-render_shadows\n");
    if (r.transparency) out.puts("-render_transparency\n");
    if (r.raytracing) out.puts("-render_raytracing\n");
    if (r.alpha) out.puts("-render_alpha\n");
}

// Nothing is put between keyword and numbers, so the keyword has to bring its own trailing blank,
// as in "-bg ".
void write_colour_line(fio_stream& out, const char* keyword, const rgb_triple& c) {
    out.puts(keyword);
    db_write_int_triple(out, c);
    out.puts("\n");
}

// Reads scene file record 0 without a check; db_save and db_save_as have both refused an empty
// scene file table before this is reached.
void write_option_file(fio_stream& out) {
    db_printf(out, "#%s\n", banner_text.data());
    // Quoted, so that a database name with blanks reads back as one name.
    if (scene_file_table[0].kind & SF_DATABASE) db_printf(out, "-dbfile \"%s\"\n", scene_file_table[0].save_name);
    // A uniform background needs one colour; a gradient takes both colours with its direction,
    // power and level.
    if (bg_uniform) {
        write_colour_line(out, "-bg ", bg_top);
    } else {
        write_colour_line(out, "-bgtop ", bg_top);
        write_colour_line(out, "-bgbot ", bg_bottom);
        db_printf(out, "-bgup %f %f %f\n", bg_up.x, bg_up.y, bg_up.z);
        db_printf(out, "-bgpow %f\n-bglevel %f\n", bg_pow, bg_level);
    }
    // Written, so that a save keeps the scene's pictures.
    if (bgmap_name) db_printf(out, "-bgmap \"%s\"\n", bgmap_name);
    if (refmap_name) db_printf(out, "-refmap \"%s\"\n", refmap_name);
    db_printf(out, "-ambiant %d %d %d\n", ambient.red, ambient.green, ambient.blue);
    db_printf(out, "-atm_on %d\n", atm_enabled);
    write_colour_line(out, "-atm_color ", atm_colour);
    db_printf(out, "-atm_mini %f\n-atm_maxi %f\n", atm_near, atm_far);
    db_printf(out, "-reflex %d\n-refrac %d\n", cur_render_settings.reflection_depth,
              cur_render_settings.refraction_depth);
    write_render_settings(out);
    int count = 0;
    const viewpoint* vp = vp_table(&count);
    for (int i = 0; i < count; ++i) {
        const viewpoint& v = vp[i];
        db_printf(out, "-mpov \"%s\" ", v.name.data());
        // The values after the name carry no keywords and are known only by position, so the
        // reserved ones are written too and the order must not change.
        for (const vec3* p : {&v.eye, &v.target, &v.up, &v.reserved_vec}) db_write_vector(out, *p);
        db_printf(out, "%d %d %d %f %f %f\n", v.flags, v.reserved_int1, v.reserved_int2, v.pitch, v.focal,
                  v.reserved_real);
    }
}

bool save_option_file() {
    fio_stream out;
    std::string tmp;
    // The option name is used as it stands, with no folder put in front as db_write_file does for
    // the database.
    const std::string target = scene_opt_name.data();
    if (!db_create_temp_file(out, target, "qvlopt%d.tmp", tmp)) return false;
    write_option_file(out);
    return fio_save_commit(out, tmp, target);
}

// Steps of Save shared with Save As: the database, then the option file, each through its temporary file.
int save_scene() {
    msg_format(label_saving);
    status_show_text(0, 1, 0);
    cursor_busy(1);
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
    // Reached on success and failure alike, so the cursor and the current folder are restored in
    // both cases.
    cursor_busy(0);
    folder_enter_resource();
    if (result) {
        msg_format_warning(warning_saved);
        status_show_text(0, 0, 1);
        // Cleared only after a full success, so a failed save leaves the scene marked as modified.
        ui_scene_modified = 0;
    }
    return result;
}

bool ends_with_nocase(const std::string& name, const char* ext) {
    const size_t n = std::strlen(ext);
    return name.size() >= n && text_compare_nocase(name.c_str() + name.size() - n, ext) == 0;
}

// The name without a final ".db", ".opt" or ".cad" (any case), with ".opt".
std::string option_name_for(const std::string& name) {
    // "room.DB" gives "room.opt", while "room.v2" has an ending that is not listed and gives
    // "room.v2.opt".
    std::string stem = name;
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos) {
        // A copy, so the comparisons that follow an erase still look at the original ending and
        // cannot strip a second one.
        const std::string ext = stem.substr(dot);
        for (const char* e : {".db", ".opt", ".cad"})
            if (text_compare_nocase(ext.c_str(), e) == 0) stem.erase(dot);
    }
    return stem + ".opt";
}

// The save name of a database: without a final ".opt", and ending in ".db".
std::string database_name_for(const std::string& name) {
    // "room.opt" and "room" both give "room.db". A ".cad" ending is kept, so "room.cad" gives
    // "room.cad.db".
    std::string s = name;
    if (ends_with_nocase(s, ".opt")) s.erase(s.size() - 4);
    if (!ends_with_nocase(s, ".db")) s += ".db";
    return s;
}

// The size is taken from the array type, so this works on the fixed fields of a record and not on
// a pointer. The strict comparison leaves room for the terminating zero.
template <size_t N>
bool fits(const char (&)[N], const std::string& text) {
    return text.size() < N;
}

// The first keyword of a line, as the reader would meet it: a word that begins with '-' or '/' before any
// comment; "" when there is none.
std::string first_keyword(const std::string& line) {
    // Words that are not keywords are passed over: "  -res 640 480 # -bg" gives "-res", and a line
    // starting with '#' gives "".
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (start == i) break;
        const std::string word = line.substr(start, i - start);
        if (word[0] == '#') break;
        if (opt_is_keyword(word.c_str())) return word;
    }
    return {};
}

bool is_render_line(const std::string& line) {
    const std::string word = first_keyword(line);
    if (word.empty()) return false;
    // The reader's abbreviation rule decides which keyword the word stands for ("-res" is "-resolution").
    const option_keyword* table = opt_keyword_table();
    // The row is found from the word as typed, and the full keyword in that row is then compared,
    // so an abbreviated render line is recognised too.
    const int row = opt_match_keyword(table, word.c_str());
    if (row < 0) return false;
    for (const char* k : render_keyword_names)
        if (std::strcmp(table[row].keyword, k) == 0) return true;
    return false;
}

// A whole line, however long; false at the end of the input.
bool read_whole_line(std::string& line) {
    // A last line without a line end is still returned as a line. An empty line in the middle
    // returns true with empty text, so callers must test the result and not the text to find the
    // end.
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

// The pointer returned belongs to name and holds only while that string is unchanged; the callers
// here use it just as a yes or no. A failure has already shown its alert when null comes back.
const char* db_create_temp_file(fio_stream& out, const std::string& target, const char* pattern, std::string& name) {
    if (fio_save_begin(out, target, pattern, name)) return name.c_str();
    err_format(alert_cannot_create, name);
    err_alert(0);
    return nullptr;
}

// A negative index writes the faces of the whole scene, otherwise those of one scene file. Faces
// hold scene-wide indices, so for one file its first object and first vertex are subtracted: with
// first_vertex 100, corner 105 is written as 5. For the whole scene both bases are 0.
int db_write_facets(int32_t index, fio_stream& out) {
    const bool whole = index < 0;
    const scene_file& f = scene_file_table[static_cast<size_t>(whole ? 0 : index)];
    const int32_t first = whole ? 0 : f.first_face;
    const int32_t last = whole ? scene_face_count - 1 : f.last_face;
    const int32_t material_base = whole ? 0 : f.first_material;
    const int32_t vertex_base = whole ? 0 : f.first_vertex;
    // With no faces the last index is -1 and the count comes to 0; the maximum keeps a range that
    // ends even earlier from giving a negative count.
    const int32_t n = std::max(last - first + 1, 0);
    bar_steps bar(1, n);
    section(out, label_faces, n);
    for (int32_t i = first; i <= last; ++i) {
        const scene_face& t = *vm_elem<scene_face>(scene_face_array, i);
        // The constant 3 is the corner count: every face in the scene is a triangle, whatever
        // polygon it was read from.
        db_printf(out, "%c\t%d\t%d\t%d  %d  %d\n", (t.flags & FACE_SMOOTH) ? 'o' : 'p', t.material - material_base, 3,
                  t.v[0] - vertex_base, t.v[1] - vertex_base, t.v[2] - vertex_base);
        bar.at(i);
    }
    return out.flush() ? 1 : 0;
}

int db_write_lights(fio_stream& out) {
    section(out, label_lights, light_count);
    for (int32_t i = 0; i < light_count; ++i) {
        const light& l = light_table[i];
        db_printf(out, "#%s\n", l.name);
        db_write_vector(out, l.pos);
        db_write_int_triple(out, l.colour);
        // A spot adds its target and two cone values after the colour. A directional light adds
        // its target and two zeros in the cone places, so both have the same number of fields;
        // other kinds add nothing.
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
        // Always written: the reader's default is 0.8, so a light of density 1 would come back at 0.8.
        out.puts("    P ");
        db_write_number(out, l.shadow_density);
        out.puts("\n");
    }
    return out.flush() ? 1 : 0;
}

// A negative index writes the whole scene under the folder and name of record 0, otherwise one
// scene file under its own. Returns 1 only after the temporary file has taken the target's place.
int db_write_file(int32_t index) {
    if (scene_file_count < 1 || index >= scene_file_count) return 0;
    const bool whole = index < 0;
    const scene_file& f = scene_file_table[static_cast<size_t>(whole ? 0 : index)];
    const int32_t first_material = whole ? 0 : f.first_material;
    const int32_t end_material = whole ? material_count : f.end_material;
    const int32_t first_vertex = whole ? 0 : f.first_vertex;
    const int32_t last_vertex = whole ? vm_last(scene_vertex_array) : f.last_vertex;

    if (!folder_enter(f.save_folder_no, f.save_folder)) return 0;
    const std::string target = in_folder(f.save_folder, f.save_name);
    fio_stream out;
    std::string tmp;
    if (!db_create_temp_file(out, target, "qvldb%d.tmp", tmp)) return 0;
    // Closes the progress window on each way out, including a failed write. It is opened only when
    // there are objects to write.
    struct progress {
        bool open;
        explicit progress(bool shown, const char* name) : open(shown) {
            if (!open) return;
            progress_open(label_saving_title, name);
            progress_add_bar(0, 0, label_vertex_bar, 1);
            progress_add_bar(1, 0, label_face_bar, 1);
        }
        ~progress() {
            if (open) progress_close(nullptr);
        }
    } window(end_material > first_material, f.save_name);

    db_printf(out, "#%s\n", banner_text.data());
    // Each section is flushed as it ends, so that a write that fails stops the save there.
    const bool written = write_objects(out, index, first_material, end_material) &&
                         write_vertices(out, first_vertex, last_vertex) && write_lines(out) &&
                         db_write_facets(index, out) && db_write_lights(out);
    if (!written) {
        // The stream is closed before its temporary file is removed; the target has not been
        // touched at this point.
        out.close();
        fio_remove(tmp.c_str());
        return 0;
    }
    return fio_save_commit(out, tmp, target) ? 1 : 0;
}

// The Save As test may come first because db_save_as makes the same check for an empty scene
// itself.
int db_save() {
    if (save_as_needed) return db_save_as();
    if (scene_file_count < 1) return 0;
    return save_scene();
}

int db_save_as() {
    if (scene_file_count < 1) return 0;
    scene_file& r = scene_file_table[0];
    // The current save name is what the dialog starts from. A cancelled dialog or an empty name
    // returns 0 with nothing changed.
    std::string name = r.save_name, folder;
    int number = 0;
    if (!folder_dialog_save(name, label_save_as, &number, folder) || name.empty()) return 0;
    // Names and folders are kept whole: a save never goes under a name or into a folder cut to its field.
    std::string option_name = option_name_for(name);
    std::string database_name = database_name_for(name);
    // All three lengths are tested before the record is touched, so a refusal leaves the old names
    // and folder as they were.
    if (!fits(r.save_name, database_name) || !fits(r.save_folder, folder) || option_name.size() >= scene_opt_name.size()) {
        err_format(alert_database_not_written);
        err_alert(0);
        return 0;
    }
    r.save_folder_no = number;
    text_copy(r.save_folder, folder.c_str(), sizeof r.save_folder);
    text_copy(r.save_name, name.c_str(), sizeof r.save_name);
    save_as_needed = 0;
    if (r.kind & SF_DATABASE) text_copy(scene_opt_name.data(), option_name.c_str(), static_cast<int>(scene_opt_name.size()));
    for (int32_t i = 0; i < scene_file_count; ++i) {
        scene_file& s = scene_file_table[static_cast<size_t>(i)];
        if (!(s.kind & SF_DATABASE)) continue;
        // This includes record 0, whose save name still is the one typed: "room.opt" becomes
        // "room.db" here, before save_scene uses it. In the other records a name that would not
        // fit with its ending stays as it is.
        const std::string db = database_name_for(s.save_name);
        if (fits(s.save_name, db)) text_copy(s.save_name, db.c_str(), sizeof s.save_name);
    }
    const int result = save_scene();
    r.folder_no = number;
    text_copy(r.folder, folder.c_str(), sizeof r.folder);
    text_copy(r.name, name.c_str(), sizeof r.name);
    render_win_set_title(r.name);
    return result;
}

// The lines to keep are all read into memory first, since the result replaces the very file they
// come from. They keep their order, and the current render settings follow them.
void opt_update_render_settings(const char* name) {
    if (!name || !*name) return;
    std::string kept;
    bool read = false;
    scan_guarded([&] {
        if (!scan_open_file(name)) return;
        scan_end_ok = 1;
        std::string line;
        while (read_whole_line(line)) {
            // Empty lines and lines of a single character are dropped along with the render lines.
            if (line.size() <= 1 || is_render_line(line)) continue;
            kept += line;
            kept += '\n';
        }
        // Set only after the loop has reached the end of the file. If the file cannot be opened it
        // stays false, and the function returns before creating any output.
        read = true;
    });
    if (!read) return;
    const std::string actual = file_actual_name(name);
    // When no actual name is found, the name is used as given.
    const std::string target = actual.empty() ? std::string(name) : actual;
    fio_stream out;
    std::string tmp;
    if (!db_create_temp_file(out, target, "qvlopt%d.tmp", tmp)) return;
    out.write(kept.data(), kept.size());
    write_render_settings(out);
    db_printf(out, "-reflex %d\n-refrac %d\n", cur_render_settings.reflection_depth,
              cur_render_settings.refraction_depth);
    if (!fio_save_commit(out, tmp, target)) {
        err_format(alert_options_not_written);
        err_alert(0);
    }
}
