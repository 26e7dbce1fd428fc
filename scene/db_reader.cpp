#include "scene/db_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "app/light_panel.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "installer/edge_lists.h"
#include "render/camera.h"
#include "render/render_window.h"
#include "scene/db_writer.h"
#include "scene/heap_vector.h"
#include "scene/scene_model.h"
#include "scene/shader_attach.h"
#include "scene/tree_lines.h"
#include "scene/triangulate.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/progress_window.h"
#include "ui/status_line.h"
#include "ui/widget_events.h"

int32_t db_vertex_base = 0;
int32_t db_vertex_end = -1;
int32_t db_first_face = 0;
int32_t db_first_material = 0;
int32_t db_object_count = 0;
int32_t db_file_index = 0;

namespace {

constexpr int alert_input_ended = 5;
constexpr int alert_cannot_find = 10;
constexpr int alert_too_many_objects = 15;
constexpr int alert_no_objects = 22;
constexpr int alert_object_index = 23;
constexpr int alert_vertex_number = 25;
constexpr int alert_face_letter = 26;
constexpr int alert_too_many_lights = 28;

constexpr int label_bad_object_count = 39;
constexpr int label_object = 52;
constexpr int label_reading = 69;
constexpr int label_vertices = 70;
constexpr int label_faces = 71;
constexpr int label_light = 240;

constexpr int32_t header_text_size = 256;

// The polygon work arrays of one read, and what the read has reported once.
struct db_work {
    heap_vector<int32_t> index; // absolute vertex index of each work position
    heap_vector<vec3> pos;
    heap_vector<int32_t> triangles;
    heap_vector<tri_list> contours;
    heap_vector<light> lights; // the file's lights, kept apart until the whole file is read
    int32_t light_count = -1;   // -1: the file brings none
    bool index_alerted = false;
    bool stop_faces = false;
    int64_t file_size = -2; // -2 not asked yet, -1 unknown
};

db_work* g_work = nullptr;

[[noreturn]] void malformed() {
    err_format(alert_file_malformed, g_scanner.source, scan_line);
    read_fail(alert_file_malformed);
}

// A count of records that must follow.
int32_t read_count() {
    int32_t c = scan_int();
    if (c < 0 || c > db_records_max) malformed();
    return c;
}

// The file's size is asked once a read: polygons ask what is left at every count.
int64_t bytes_left() {
    if (g_work->file_size == -2) g_work->file_size = g_scanner.fd >= 0 ? fio_size(g_scanner.fd) : -1;
    const int64_t size = g_work->file_size;
    if (size < 0) return INT64_MAX;
    int64_t left = size - scan_tell();
    return left < 0 ? 0 : left;
}

// Room for the records a count announces, but never more than what is left of the file can hold.
void reserve_for(paged_array* arr, int32_t count, int32_t least_bytes) {
    int64_t fits = bytes_left() / least_bytes;
    int64_t n = count < fits ? count : fits;
    if (n > 0) vm_reserve(arr, static_cast<int32_t>(vm_last(arr) + n));
}

// ---- Header lines

// The text of one header line after its '#' and blanks: up to the closing quote when it begins with one,
// else the rest of the line, of which at most 255 characters are kept.
void read_header_text(char (&text)[header_text_size]) {
    int32_t len = 0;
    auto keep = [&](int c) {
        if (len < header_text_size - 1) text[len++] = static_cast<char>(c);
    };
    const bool quoted = scan_skip_space_in_line() == '"';
    if (quoted) scan_getc();
    for (;;) {
        int c = scan_getc();
        if (c == -1) break;
        if (quoted && c == '"') {
            scan_skip_line();
            break;
        }
        if (c == '\r' || c == '\n') {
            scan_eat_line_pair(c);
            break;
        }
        keep(c);
    }
    text[len] = 0;
}

// Calls on_text with the text of every header line; the header ends at an empty text or at the first line
// whose first non-blank character is not '#'.
template <class F>
void read_header_lines(F&& on_text) {
    char text[header_text_size];
    while (scan_skip_space() == '#') {
        scan_getc();
        read_header_text(text);
        if (!text[0]) return;
        on_text(text);
    }
}

const char* skip_blanks(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    return p;
}

// Numbers as "%d" and "%lf" read them, in the C locale; null when there is none.
const char* parse_int(const char* p, int32_t* v) {
    p = skip_blanks(p);
    if (*p == '+' && p[1] >= '0' && p[1] <= '9') ++p;
    auto [end, ec] = std::from_chars(p, p + std::strlen(p), *v);
    return ec == std::errc() ? end : nullptr;
}

const char* parse_real(const char* p, double* v) {
    p = skip_blanks(p);
    if (*p == '+' && ((p[1] >= '0' && p[1] <= '9') || p[1] == '.')) ++p;
    auto [end, ec] = std::from_chars(p, p + std::strlen(p), *v);
    return ec == std::errc() ? end : nullptr;
}

// "#-P flags smoothing scale": false when fewer than the three values are there.
bool parse_properties(const char* text, material& m) {
    int32_t flags;
    double smooth, scale;
    const char* p = parse_int(text, &flags);
    if (p) p = parse_real(p, &smooth);
    if (p) p = parse_real(p, &scale);
    if (!p) return false;
    m.flags = static_cast<uint32_t>(flags) & (MAT_HIDDEN | MAT_NO_SHADOW);
    m.smooth_threshold = smooth;
    m.tex_scale = scale;
    return true;
}

void parse_shader_name(const char* text, material& m) {
    const char* q = std::strchr(text, '"');
    if (!q) return;
    ++q;
    size_t n = std::strcspn(q, "\"");
    if (n == 0) return;
    std::string name(q, n);
    text_copy(m.shader_file, name.c_str(), material_name_size);
}

// ---- Vertices and faces

void progress_tick(int bar, int32_t i, int32_t step, int32_t& pending) {
    if (i % 128 != 0) return;
    pending += 127;
    if (pending >= step) {
        progress_advance(bar, pending);
        pending = 0;
    }
}

int32_t read_object_index() {
    int32_t k = scan_int();
    if (k < 0 || k >= db_object_count) {
        if (db_object_count == 0) {
            err_format(alert_no_objects);
            read_fail(alert_no_objects);
        }
        // One alert a file: a file of many such faces would otherwise ask for an answer to each.
        if (!g_work->index_alerted) {
            g_work->index_alerted = true;
            err_format(alert_object_index, k);
            err_alert(0);
        }
        k %= db_object_count;
        if (k < 0) k += db_object_count;
    }
    return db_first_material + k;
}

bool is_file_vertex(int64_t v) { return v >= db_vertex_base && v <= db_vertex_end; }

[[noreturn]] void bad_vertex() {
    err_format(alert_vertex_number, scan_line);
    read_fail(alert_vertex_number);
}

// A vertex number as written. A word that is no number would read as 0 without being consumed, so that a
// long count would take vertex 0 over and over: it makes the file malformed.
int64_t read_vertex_word() {
    int c = scan_peek_nonblank();
    if (c >= '0' && c <= '9') return scan_int();
    if (c != '-') malformed();
    scan_getc();
    c = scan_getc();
    scan_ungetc(c);
    if (c < '0' || c > '9') malformed();
    return -int64_t{scan_int()};
}

int32_t read_vertex_number() {
    int64_t v = read_vertex_word() + db_vertex_base;
    if (!is_file_vertex(v)) bad_vertex();
    return static_cast<int32_t>(v);
}

// A count of n vertex numbers, or of n contours each of a count and a vertex number (`numbers_each` 1 or 2),
// that the rest of the file cannot hold is malformed: nothing is read or kept for it.
void check_fits(int64_t n, int64_t numbers_each) {
    if (n > 0 && 2 * numbers_each * n - 1 > bytes_left()) malformed();
}

[[gnu::always_inline]] inline vec3 vertex_pos(int32_t v) { return vm_elem<scene_vertex>(scene_vertex_array, v)->pos; }

// The box takes the corners one by one, each coordinate replaced only by a strictly smaller or greater
// one: their least and their greatest, each the first of its value, leave it the same.
void bbox_add_corners(int32_t object, const std::array<vec3, 4>& p) {
    vec3 lo = p[0], hi = p[0];
    for (int k = 1; k < 4; ++k) {
        if (p[k].x < lo.x) lo.x = p[k].x;
        if (p[k].x > hi.x) hi.x = p[k].x;
        if (p[k].y < lo.y) lo.y = p[k].y;
        if (p[k].y > hi.y) hi.y = p[k].y;
        if (p[k].z < lo.z) lo.z = p[k].z;
        if (p[k].z > hi.z) hi.z = p[k].z;
    }
    db_bbox_add_point(object, lo);
    db_bbox_add_point(object, hi);
}

// Appends a vertex to the work arrays; gives its work position.
int32_t add_work_vertex(int32_t object, int32_t v) {
    db_work& w = *g_work;
    vec3 p = vertex_pos(v);
    db_bbox_add_point(object, p);
    w.index.push_back(v);
    w.pos.push_back(p);
    return static_cast<int32_t>(w.index.size() - 1);
}

// Cuts the work polygon (its contours are in the work arrays) and adds its triangles.
void add_polygon(int32_t object, int smooth) {
    db_work& w = *g_work;
    int64_t bound = tri_triangle_bound(w.contours);
    w.triangles.resize(static_cast<size_t>(bound > 0 ? bound * 3 : 0));
    int32_t t = tri_triangulate(w.contours, w.pos, w.triangles);
    for (int32_t k = 0; k < t; ++k) {
        size_t i = static_cast<size_t>(w.triangles[3 * k]), j = static_cast<size_t>(w.triangles[3 * k + 1]),
               l = static_cast<size_t>(w.triangles[3 * k + 2]);
        db_add_facet(object, w.index[i], w.index[j], w.index[l], w.pos[i], w.pos[j], w.pos[l], smooth);
    }
}

void read_polygon(int smooth) {
    db_work& w = *g_work;
    int32_t object = read_object_index();
    int32_t n = scan_int();
    if (n <= 0) return;
    check_fits(n, 1);
    if (n < 3) {
        for (int32_t k = 0; k < n; ++k) read_vertex_number();
        return;
    }
    if (n == 3) {
        int64_t v[3];
        for (int64_t& x : v) x = read_vertex_word() + db_vertex_base;
        for (int64_t x : v)
            if (!is_file_vertex(x)) bad_vertex();
        const int32_t a = static_cast<int32_t>(v[0]), b = static_cast<int32_t>(v[1]), c = static_cast<int32_t>(v[2]);
        const vec3 P = vertex_pos(a), Q = vertex_pos(b), R = vertex_pos(c);
        db_bbox_add_point(object, P);
        db_bbox_add_point(object, Q);
        db_bbox_add_point(object, R);
        db_add_facet(object, a, b, c, P, Q, R, smooth);
        return;
    }
    auto begin_work = [&w] {
        w.index.clear();
        w.pos.clear();
        w.contours.clear();
        w.contours.emplace_back();
    };
    if (n == 4) {
        // Most faces are quadrilaterals: cut on the spot, unless only the general cutter can tell how.
        std::array<int32_t, 4> v;
        std::array<vec3, 4> p;
        for (int k = 0; k < 4; ++k) {
            v[k] = read_vertex_number();
            p[k] = vertex_pos(v[k]);
        }
        bbox_add_corners(object, p);
        std::array<int32_t, 6> t;
        const int32_t made = tri_cut_small(p, t);
        for (int32_t k = 0; k < made; ++k) {
            const int32_t i = t[3 * k], j = t[3 * k + 1], l = t[3 * k + 2];
            db_add_facet(object, v[i], v[j], v[l], p[i], p[j], p[l], smooth);
        }
        if (made >= 0) return;
        begin_work();
        for (int k = 0; k < 4; ++k) {
            w.index.push_back(v[k]);
            w.pos.push_back(p[k]);
            w.contours[0].push_back(k);
        }
        add_polygon(object, smooth);
        return;
    }
    // The arrays grow as the numbers come, never by what a count claims.
    begin_work();
    for (int32_t k = 0; k < n; ++k) w.contours[0].push_back(add_work_vertex(object, read_vertex_number()));
    add_polygon(object, smooth);
}

void read_holes() {
    db_work& w = *g_work;
    int32_t object = read_object_index();
    int32_t k = scan_int();
    if (k < 1) malformed();
    check_fits(k, 2);
    w.index.clear();
    w.pos.clear();
    w.contours.clear();
    for (int32_t i = 0; i < k; ++i) {
        w.contours.emplace_back();
        // An empty contour cuts nothing; many of them would only fill the memory.
        int32_t m = scan_int();
        if (m < 1) malformed();
        check_fits(m, 1);
        for (int32_t j = 0; j < m; ++j) w.contours.back().push_back(add_work_vertex(object, read_vertex_number()));
    }
    add_polygon(object, 0);
}

// ---- Lights

bool stops_direction(int c) {
    return c == '#' || c == '\r' || c == '\n' || c == -1 || c == 'N' || c == 'Z' || c == 'R' || c == 'D' ||
           c == 'H' || c == 'P';
}

double clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// What the scene keeps before a read, so that a failed read can be undone.
struct scene_mark {
    int32_t materials = material_count;
    int32_t vertex_last = vm_last(scene_vertex_array);
    int32_t face_last = vm_last(scene_face_array);
    int32_t block_last = vm_last(vertex_block_array);
    int32_t face_count = scene_face_count;
    std::array<int32_t, material_table_size> face_counts = material_face_counts;
};

// The file's objects, vertices, faces and links go: they are all after the marks, and nothing before the
// marks refers to them.
void undo_read(const scene_mark& mark) {
    for (int32_t i = mark.materials; i < material_count; ++i) {
        tree_free(material_table[i].tree);
        material_table[i].tree = nullptr;
    }
    material_face_counts = mark.face_counts;
    material_count = mark.materials;
    vm_set_last(scene_vertex_array, mark.vertex_last);
    vm_set_last(scene_face_array, mark.face_last);
    vm_set_last(vertex_block_array, mark.block_last);
    scene_face_count = mark.face_count;
    db_map_queue_clear();
}

void read_lights() {
    db_work& w = *g_work;
    // The count must be there, but a file without lights may end on it.
    scan_peek_nonblank();
    scan_end_ok = 1;
    int32_t m = scan_int();
    if (m > db_lights_max) {
        err_format(alert_too_many_lights);
        read_fail(alert_too_many_lights);
    }
    if (m < 1) {
        if (!scan_at_end) scan_skip_line();
        return;
    }
    if (scan_at_end) {
        err_format(alert_input_ended, g_scanner.source);
        read_fail(alert_input_ended);
    }
    scan_end_ok = 0;
    scan_skip_line();
    w.lights.resize(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) {
        if (i == m - 1) scan_end_ok = 1;
        db_read_light(w.lights[static_cast<size_t>(i)], i);
    }
    w.light_count = m;
}

void read_objects(int32_t n) {
    db_new_materials(n);
    db_map_queue_clear();
    for (int32_t i = 0; i < n; ++i) {
        material& m = material_table[material_count];
        m.file = db_file_index;
        db_read_object_header(m, i);
        m.tree = db_read_tree_into_material(&m);
        ++material_count;
    }
}

void read_body(const char* path, bool* refused) {
    std::string actual = file_actual_name(path);
    if (actual.empty() || !scan_open_file(actual.c_str())) {
        err_format(alert_cannot_find, path);
        read_fail(alert_cannot_find);
    }
    db_first_material = material_count;
    db_object_count = 0;
    int32_t n = scan_int();
    if (n < 0 || n > db_objects_max) {
        msg_format(label_bad_object_count, n);
        status_show_text(1, 1, 1);
        malformed();
    }
    if (n + material_count >= material_table_size) {
        err_format(alert_too_many_objects);
        err_alert(0);
        *refused = true;
        return;
    }
    if (n > 0) read_objects(n);
    db_object_count = n;

    progress_open(label_reading, path);
    progress_add_bar(0, 0, label_vertices, 1);
    progress_add_bar(1, 0, label_faces, 1);
    db_read_vertices();
    scan_int(); // the lines, which no file holds
    db_read_facets();
    read_lights();
}

} // namespace

void db_read_object_header(material& m, int32_t number) {
    bool named = false;
    read_header_lines([&](const char* text) {
        if (std::strncmp(text, "#-P", 3) == 0 && parse_properties(text + 3, m)) return;
        if (std::strncmp(text, "#-S", 3) == 0) {
            parse_shader_name(text, m);
            return;
        }
        text_copy(m.name, text, material_name_size);
        named = true;
    });
    if (!named) {
        std::string name = std::string(msg_text(label_object)) + std::to_string(number) +
                           static_cast<char>('a' + db_file_index);
        text_copy(m.name, name.c_str(), material_name_size);
    }
}

void db_read_vertices() {
    db_vertex_base = vm_last(scene_vertex_array) + 1;
    int32_t c = read_count();
    progress_set_total(0, c);
    reserve_for(scene_vertex_array, c, 6);
    const int32_t step = c / 100 > 1 ? c / 100 : 1;
    int32_t pending = 0;
    for (int32_t i = 0; i < c; ++i) {
        progress_tick(0, i, step, pending);
        if (i % 512 == 0) {
            wid_run_timers();
            win_yield_stub();
        }
        scene_vertex v;
        scan_vec3(v.pos);
        if (!std::isfinite(v.pos.x) || !std::isfinite(v.pos.y) || !std::isfinite(v.pos.z)) malformed();
        v.faces.fill(-1);
        v.next_block = v.last_block = -1;
        *reinterpret_cast<scene_vertex*>(vm_append(scene_vertex_array)) = v;
    }
    progress_complete(0);
    db_vertex_end = vm_last(scene_vertex_array);
}

void db_read_facets() {
    db_first_face = vm_last(scene_face_array) + 1;
    int32_t c = read_count();
    progress_set_total(1, c);
    for (int32_t i = db_first_material; i < db_first_material + db_object_count; ++i) material_face_counts[i] = 0;
    reserve_for(scene_face_array, c, 8);
    progress_cancel = 0;
    const int32_t step = c / 100 > 1 ? c / 100 : 1;
    int32_t pending = 0;
    g_work->stop_faces = false;
    for (int32_t i = 0; i < c && !g_work->stop_faces; ++i) {
        progress_tick(1, i, step, pending);
        if (i % 512 == 0) {
            win_pump();
            if (progress_cancel) g_work->stop_faces = true; // after the record in hand
            wid_run_timers();
            win_yield_stub();
        }
        int letter = scan_next_nonblank();
        switch (letter) {
        case 'p':
        case 'P': db_read_facet(0); break;
        case 'o':
        case 'O': db_read_facet(1); break;
        case 'h': read_holes(); break;
        default:
            err_format(alert_face_letter, scan_line);
            read_fail(alert_face_letter);
        }
    }
    for (int32_t i = db_first_material; i < db_first_material + db_object_count; ++i)
        if (material_face_counts[i] > 0) material_table[i].flags |= MAT_HAS_FACES;
    progress_complete(1);
    scene_face_count = vm_last(scene_face_array) + 1;
}

void db_read_facet(int smooth) { read_polygon(smooth); }

void db_read_light(light& l, int32_t index) {
    l = light{};
    char name[header_text_size] = "";
    read_header_lines([&](const char* text) { text_copy(name, text, header_text_size); });
    if (!name[0]) text_copy(name, msg_format(label_light, index), header_text_size);
    text_copy(l.name, name, light_name_chars + 1);

    scan_vec3(l.pos);
    scan_rgb(l.colour);
    if (!stops_direction(scan_skip_space_in_line())) {
        scan_vec3(l.target);
        l.cone_deg = clamp(scan_real(), 0, 180);
        l.cone_soft = clamp(scan_real(), 0, 1);
        if (l.cone_deg == 0) {
            l.kind = LIGHT_DIRECTIONAL;
            l.cone_deg = 20;
            l.cone_soft = 0.5;
        } else {
            l.kind = LIGHT_SPOT;
        }
    } else {
        l.kind = LIGHT_POINT;
        l.target = cam_target;
        l.cone_deg = 20;
        l.cone_soft = 0.5;
    }
    l.cone_cos = std::cos(l.cone_deg * 0.017453293);
    l.atten_near = l.atten_far = 0;
    l.h_dist = 0;
    l.h_falloff = 10;
    l.shadow_density = 0.8;
    l.shadows = 0;
    bool distances = false;
    int c = scan_skip_space_in_line();
    if (c == 'D') {
        scan_getc();
        l.atten_near = scan_real();
        l.atten_far = scan_real();
        if (l.atten_far < l.atten_near) std::swap(l.atten_near, l.atten_far);
        distances = true;
        c = scan_skip_space_in_line();
    }
    if (c == 'N' || c == 'R' || c == 'Z') {
        scan_getc();
        if (c != 'N') l.shadows = 1;
        c = scan_skip_space_in_line();
    }
    if (c == 'H') {
        scan_getc();
        l.h_dist = scan_real();
        l.h_falloff = scan_real();
        c = scan_skip_space_in_line();
    }
    if (c == 'P') {
        scan_getc();
        l.shadow_density = clamp(scan_real(), 0, 1);
    }
    l.flags = LIGHT_ON;
    if (distances && l.kind != LIGHT_DIRECTIONAL && l.atten_far > 0) l.flags |= LIGHT_ATTEN;
    if (l.shadow_density < 1) l.flags |= LIGHT_DENSITY;
    if (l.colour.red == l.colour.green && l.colour.green == l.colour.blue) l.flags |= LIGHT_GREY;
    if (l.colour.red == 0 && l.colour.green == 0 && l.colour.blue == 0) l.flags &= static_cast<uint8_t>(~LIGHT_ON);
    light_update_direction(&l);
}

void db_read_file(const char* path) {
    folder_enter_document();
    db_work work;
    work.index.reserve(20);
    work.pos.reserve(20);
    work.triangles.reserve(60);
    g_work = &work;
    struct done {
        ~done() {
            g_work = nullptr;
            tri_free_work();
        }
    } release;

    const scene_mark mark;
    db_file_index = scene_file_count;
    bool refused = false;
    bool ok = scan_guarded([&] { read_body(path, &refused); });
    if (!ok) {
        progress_close(nullptr);
        undo_read(mark);
        status_show_default();
        folder_enter_document();
        return;
    }
    if (refused) return;

    if (work.light_count > 0) {
        for (int32_t i = 0; i < work.light_count; ++i) light_table[i] = work.lights[static_cast<size_t>(i)];
        light_count = work.light_count;
    }
    for (int32_t i = db_first_material; i < material_count; ++i) traite_block_map(&material_table[i], 1);
    db_translate_shader_names();
    db_load_map_textures();
    progress_close(nullptr);

    scene_file f{};
    text_copy(f.name, path, scene_path_size);
    text_copy(f.save_name, path, scene_path_size);
    f.kind = SF_DATABASE;
    f.folder_no = f.save_folder_no = folder_document.number;
    text_copy(f.folder, folder_document.path.c_str(), scene_path_size);
    text_copy(f.save_folder, folder_document.path.c_str(), scene_path_size);
    f.first_vertex = db_vertex_base;
    f.last_vertex = db_vertex_end;
    f.first_face = db_first_face;
    f.last_face = scene_face_count - 1;
    f.first_material = db_first_material;
    f.end_material = material_count;
    if (scene_file_add(f) == 0) render_win_set_title(path);
    if (scene_file_count > 1) save_as_needed = 1;
    // Save would write under a cut name or into a cut folder: it asks for one instead.
    if (std::strlen(path) >= scene_path_size || folder_document.path.size() >= scene_path_size) save_as_needed = 1;

    status_show_default();
    if (g_profile.installer) inst_edge_list_build();
    folder_enter_document();
}
