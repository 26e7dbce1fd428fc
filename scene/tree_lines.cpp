/*
 * Reads texture trees from the text of a scene or shader file and writes them back in the same
 * form. read_node takes a line's letter and hands the rest to the reader of that kind, which calls
 * read_node again for its children, so a parent's line stands before those of its children. Map
 * names are not resolved here: read_map puts them in pending_maps, and the node has no texture
 * until db_load_map_textures has worked through that queue. The writers follow the readers field
 * by field, so the two sides must change together. Numbers are formatted with std::to_chars, which
 * ignores the locale.
 */
#include "scene/tree_lines.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/convert.h"
#include "core/math.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "materials/selection.h"
#include "scene/scene_model.h"
#include "shading/texture.h"

// These four are raised by db_shading_flags and read_map and lowered in
// db_read_tree_into_material. A tree read through db_read_tree alone adds to what earlier reads
// left in them.
int seen_transparent = 0;
int seen_reflective = 0;
int seen_refractive = 0;
int seen_user_map = 0;

// Entries point at nodes without owning them. The array may move when it grows, so a pointer to an
// entry must not be kept while another map is read.
pending_map_queue pending_maps{nullptr, 0, 0};

namespace {

struct rename_pair {
    char old_name[rename_name_size];
    char new_name[rename_name_size];
};

struct rename_table {
    rename_pair pairs[rename_pairs_max];
    int32_t count;
};

rename_table renames{};

constexpr int32_t split_table_values = 25;

// ---- Reading

[[noreturn]] void malformed() {
    err_format(alert_file_malformed, g_scanner.source, scan_line);
    read_fail(alert_file_malformed);
}

// A double has no float form beyond the float range: such values become infinite, as the hardware does.
float to_float(double v) {
    // A NaN fails both comparisons and passes through as a NaN.
    if (v > FLT_MAX) return HUGE_VALF;
    if (v < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(v);
}

// A number of a line. One too big for a double reads as infinite, which no line can carry: written back,
// it would be a word the reader skips, and every later value would shift. So it makes the line malformed.
double real() {
    double v = scan_real();
    if (!std::isfinite(v)) malformed();
    return v;
}

void real_vec3(vec3& v) {
    v.x = real();
    v.y = real();
    v.z = real();
}

// A value of a float table, which must have a float form. What rounds to the largest float is that float,
// so the limit reads back as itself; anything beyond is malformed.
float table_value(double v) {
    constexpr double beyond = 0x1.ffffffp127; // halfway from the largest float to the next power of two
    // The test is written as a negation so that a NaN counts as malformed too.
    if (!(std::fabs(v) < beyond)) malformed();
    if (std::fabs(v) > FLT_MAX) return v > 0 ? FLT_MAX : -FLT_MAX;
    return static_cast<float>(v);
}

// A value clamped to lo..hi, reporting it as the scanner's clamping reader does.
double real_clamped(double lo, double hi) {
    constexpr int alert_value_clamped = 27;
    double v = real();
    if (v < lo || v > hi) {
        // v is clamped before the alert is built, so the message shows the limit that was used,
        // not the value read.
        v = v < lo ? lo : hi;
        err_format(alert_value_clamped, v, scan_line);
        err_alert(0);
    }
    return v;
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The next character of the line, blanks and tabs skipped, left unread; -1 at the end of input.
int same_line() { return scan_skip_space_in_line(); }

bool line_goes_on(int c) { return c != '#' && c != '\r' && c != '\n' && c != -1; }

// Bytes of the source not read yet; a value needs at least one.
int64_t bytes_left() {
    int64_t size = g_scanner.fd >= 0 ? fio_size(g_scanner.fd) : -1;
    // Without a file or a known size the answer is the largest number, so a count compared with it
    // is not held back.
    if (size < 0) return INT64_MAX;
    int64_t left = size - scan_tell();
    return left < 0 ? 0 : left;
}

// Scales by the reciprocal root of the squared length: (0, 3, 4) has 25, so the factor is about
// 0.2 and the result about (0, 0.6, 0.8).
void normalise(vec3& v) {
    double r = math_rsqrt(to_float(v.x * v.x + v.y * v.y + v.z * v.z));
    v.x *= r;
    v.y *= r;
    v.z *= r;
}

// A node being read is freed with what it holds when the read is abandoned.
struct node_owner {
    tree_node* node;
    ~node_owner() { tree_free(node); }
    tree_node* release() {
        tree_node* n = node;
        node = nullptr;
        return n;
    }
};

void queue_map(tree_map* node, const char* name, const char* path, int32_t number) {
    pending_map_queue& q = pending_maps;
    if (q.count == q.capacity) {
        int32_t cap = q.capacity + pending_map_step;
        q.entries = static_cast<pending_map*>(mem_realloc(q.entries, sizeof(pending_map) * static_cast<size_t>(cap)));
        q.capacity = cap;
    }
    pending_map& e = q.entries[q.count++];
    e.object = material_count;
    text_copy(e.name, name, pending_map_text_size);
    text_copy(e.folder_path, path, pending_map_text_size);
    e.folder_number = number;
    e.node = node;
}

tree_node* read_node(int depth);

tree_node* read_leaf() {
    node_owner own{tree_new_node('e')};
    shading& s = static_cast<tree_leaf*>(own.node)->shade;
    scan_rgb(s.diffuse);
    scan_rgb(s.specular);
    scan_rgb(s.reflection);
    scan_rgb(s.transmission);
    s.spec_exponent = real();
    s.refr_index = real();
    // The fields from here on are optional and are read while the line goes on. The two after the
    // glow are read to move past them and then dropped; db_write_leaf fills their places with 1.0
    // and 0.
    if (line_goes_on(same_line())) {
        scan_rgb(s.glow);
        s.glow_exponent = real();
    }
    if (line_goes_on(same_line())) real_clamped(0, 1);
    if (line_goes_on(same_line())) real();
    db_shading_flags(s);
    return own.release();
}

// The caller owns the returned array and passes a count above 0. holder frees the array when a
// value turns out malformed, and is emptied before the normal return.
float* read_floats(int32_t n) {
    auto* v = static_cast<float*>(mem_alloc(sizeof(float) * static_cast<size_t>(n)));
    struct holder {
        float* v;
        ~holder() { mem_free(v); }
    } h{v};
    for (int32_t i = 0; i < n; ++i) v[i] = table_value(real());
    h.v = nullptr;
    return v;
}

tree_node* read_checker(int depth) {
    node_owner own{tree_new_node('c')};
    auto* c = static_cast<tree_checker*>(own.node);
    real_vec3(c->origin);
    real_vec3(c->axis_u);
    real_vec3(c->axis_v);
    real_vec3(c->axis_w);
    real_vec3(c->cell);
    real_vec3(c->threshold);
    normalise(c->axis_u);
    normalise(c->axis_v);
    normalise(c->axis_w);
    // cell_inv starts as a copy of cell and is inverted component by component below. A component
    // of 0 stays 0 instead of becoming a division by zero.
    c->cell_inv = c->cell;
    sel_node_half_extents(c);
    for (double* k : {&c->cell_inv.x, &c->cell_inv.y, &c->cell_inv.z})
        if (*k != 0) *k = 1 / *k;
    c->smoothed = 0;
    c->region = 0;

    // A word may follow the vectors: "Smoothed" and "Boolean" choose the mode and may be followed
    // by tables, while a lone "S" sets the box rule. Any other word starting with S or B is read
    // and ignored.
    int ch = same_line();
    if (ch == 'S' || ch == 'B') {
        char word[32];
        scan_word(word);
        bool known = false;
        if (std::strcmp(word, "Smoothed") == 0) {
            c->smoothed = 1;
            known = true;
        } else if (std::strcmp(word, "Boolean") == 0) {
            c->smoothed = 0;
            known = true;
        } else if (std::strcmp(word, "S") == 0) {
            c->rule |= SPLIT_BOX;
        }
        ch = same_line();
        if (known && (ch == '.' || ch == '-' || is_digit(ch))) {
            double first = real();
            // The first number decides: -1 means there are no tables and nothing more is read for
            // them, anything else is already value 0 of the first table.
            if (first != -1) {
                for (int t = 0; t < 3; ++t) {
                    region_table& tab = c->table[t];
                    if (t == 0) {
                        // The first table cannot go through read_floats, as its first value is
                        // already taken from the line. The array is hung on the node before the
                        // remaining 24 are read, so a malformed one frees it with the node.
                        tab.values = static_cast<float*>(mem_alloc(sizeof(float) * split_table_values));
                        tab.count = split_table_values;
                        tab.values[0] = table_value(first);
                        for (int32_t i = 1; i < split_table_values; ++i) tab.values[i] = table_value(real());
                    } else {
                        tab.values = read_floats(split_table_values);
                        tab.count = split_table_values;
                    }
                }
            }
        }
    }
    // After "Smoothed", or after tables, the box mark comes as a separate S, which is looked for
    // here. When a lone "S" was read as the word above, the rule is already set.
    if (!(c->rule & SPLIT_BOX)) {
        ch = same_line();
        if (ch == 'S' || ch == 's') {
            scan_getc();
            c->rule |= SPLIT_BOX;
        }
    }
    // The region letter is optional: a and no letter both give 0, b gives 1 and y gives 2.
    // db_write_checker writes nothing for 0.
    ch = same_line();
    if (ch == 'a' || ch == 'b' || ch == 'y') {
        scan_getc();
        c->region = ch == 'a' ? 0 : ch == 'b' ? 1 : 2;
    }
    // The two subtrees follow in this order, child then child2, just as db_write_checker puts
    // them.
    c->child = read_node(depth + 1);
    c->child2 = read_node(depth + 1);
    return own.release();
}

tree_node* read_turbulent(int depth) {
    node_owner own{tree_new_node('t')};
    auto* t = static_cast<tree_turbulent*>(own.node);
    real_vec3(t->offset);
    real_vec3(t->scale);
    real_vec3(t->displace);
    t->amplitude = real();
    int ch = same_line();
    if (ch != '\r' && ch != '\n' && ch != -1) {
        int32_t n = double_to_i32(real());
        if (n > 0) {
            // Stops an impossible count before memory is taken for it: a count of 1000000 with 200
            // bytes left is malformed at once. A count of 0 or less means no table.
            if (n > bytes_left()) malformed();
            t->table = read_floats(n);
            t->table_count = n;
            t->table_dims = 0;
        }
    }
    t->child = read_node(depth + 1);
    return own.release();
}

tree_node* read_map(int depth) {
    char name[pending_map_text_size], path[pending_map_text_size];
    scan_word(name);
    path[0] = 0;
    // A map without a quoted folder after its name is queued with an empty path and the number -1.
    int32_t number = -1;
    if (scan_peek_nonblank() == '"') {
        scan_word(path);
        number = scan_int();
    }
    node_owner own{tree_new_node('m')};
    auto* m = static_cast<tree_map*>(own.node);
    // The name is kept in the queue, not in the node. Until the queue is resolved the map has
    // neither a texture nor a name of its own.
    m->map_flags = MAP_NO_TEXREF;
    m->texture = -1;
    // Queued before its child is read, so queue order is the order of the map lines in the text.
    queue_map(m, name, path, number);

    // The flag comes from a K on the line or, when a shader file itself is being read, from that
    // fact alone. A map with neither counts as the user's own.
    if (scan_peek_nonblank() == 'K') {
        scan_getc();
        m->map_flags |= MAP_SHADER;
    } else if (tree_from_shader_file) {
        m->map_flags |= MAP_SHADER;
    }
    if (!(m->map_flags & MAP_SHADER)) seen_user_map = 1;

    real_vec3(m->origin);
    real_vec3(m->normal);
    real_vec3(m->u_axis);
    real_vec3(m->v_axis);
    m->angle = scan_int();
    m->size_u = m->ref_size_u = real();
    m->size_v = m->ref_size_v = real();
    m->bump = real();
    int ch = same_line();
    // The offsets may be absent; the line then goes straight on to the X or N of the first repeat.
    if (ch != 'X' && ch != 'N') {
        m->offset_u = real();
        m->offset_v = real();
    }
    // Each of these marks takes exactly one character, whatever it is, so an N holds the place of
    // a missing repeat. "X 2.0 N" sets the U repeat with a gap of 2 and leaves V without one.
    if (scan_next_nonblank() == 'X') {
        m->map_flags |= MAP_REPEAT_U;
        m->gap_u = m->ref_gap_u = real();
    }
    if (scan_next_nonblank() == 'Y') {
        m->map_flags |= MAP_REPEAT_V;
        m->gap_v = m->ref_gap_v = real();
    }
    ch = scan_next_nonblank();
    // The C form gives each key colour its own Y or N, then a third one for the range. Both
    // colours are read even when their flags are off, to stay in step with the line.
    if (ch == 'C') {
        scan_rgb(m->key1);
        if (scan_next_nonblank() == 'Y') m->map_flags |= MAP_KEY1;
        scan_rgb(m->key2);
        if (scan_next_nonblank() == 'Y') m->map_flags |= MAP_KEY2;
        if (scan_next_nonblank() == 'Y') m->map_flags |= MAP_KEY_RANGE;
    } else if (ch == 'T') {
        // The older form: one key colour, or two.
        m->map_flags |= MAP_KEY1;
        scan_rgb(m->key1);
        // A digit here can only begin a second colour, because the next field is a letter. With
        // one colour, key2 becomes a copy of key1.
        if (is_digit(scan_peek_nonblank())) {
            scan_rgb(m->key2);
            m->map_flags |= MAP_KEY2 | MAP_KEY_RANGE;
        } else {
            m->key2 = m->key1;
        }
    }
    // The sense is reversed here: N sets MAP_KEEP_U and Y leaves it off. db_write_map reverses it
    // in the same way.
    if (scan_next_nonblank() == 'N') m->map_flags |= MAP_KEEP_U;
    if (scan_next_nonblank() == 'Y') m->map_flags |= MAP_MIRROR_V;
    // The values are single bits, which db_write_map tests one by one. Any other letter, including
    // the P it writes, gives 8.
    switch (scan_next_nonblank()) {
    case 'C': m->projection = 1; break;
    case 'D': m->projection = 2; break;
    case 'S': m->projection = 4; break;
    case 'M': m->projection = 16; break;
    default: m->projection = 8; break;
    }
    if (scan_next_nonblank() == 'P') m->map_flags |= MAP_FRONT_ONLY;
    ch = scan_next_nonblank();
    if (ch == 'I')
        m->map_flags |= MAP_BUMP_ONLY;
    else
        scan_ungetc(ch);

    rgb_triple colour;
    scan_rgb(colour);
    // With a V, the colour and the number after it are kept as the user's input and the diffuse
    // colour is computed from them. Without it, the colour read serves as both.
    if (scan_peek_nonblank() == 'V') {
        scan_getc();
        double x = real();
        m->user_value = x;
        m->user_colour = colour;
        tex_colour_blend_grey(&colour, x, &m->shade.diffuse);
    } else {
        m->user_colour = colour;
        m->shade.diffuse = colour;
    }
    scan_rgb(m->shade.specular);
    scan_rgb(m->shade.reflection);
    scan_rgb(m->shade.transmission);
    m->shade.spec_exponent = real();
    db_shading_flags(m->shade);
    sel_map_rotate_axes(m);
    m->child = read_node(depth + 1);
    return own.release();
}

tree_node* read_node(int depth) {
    // Bounds the recursion, so a deeply nested tree ends as malformed input and does not exhaust
    // the stack. The root has depth 0, so levels up to tree_depth_max - 1 are accepted.
    if (depth >= tree_depth_max) malformed();
    int c = scan_next_nonblank();
    switch (c) {
    case 'c': return read_checker(depth);
    case 'e': return read_leaf();
    case 'm': return read_map(depth);
    case 't': return read_turbulent(depth);
    // A line without a known letter is taken as a leaf, and its first character goes back because
    // it belongs to the first colour.
    default: scan_ungetc(c); return read_leaf();
    }
}

// ---- Writing

void put(fio_stream& out, const char* text) { out.puts(text); }

// Five blanks for each level, then the letter and five more: a checker at depth 2 starts with 10
// blanks. The reader skips them, so the indent carries no meaning.
void put_indent(fio_stream& out, int depth, char kind) {
    char line[8] = {kind, ' ', ' ', ' ', ' ', ' ', 0};
    for (int i = 0; i < depth; ++i) put(out, "     ");
    put(out, line);
}

// printf's "%w.pf" in the C locale.
void put_fixed(fio_stream& out, double v, int width, int precision) {
    // Fixed form of the largest double has 309 digits before the point, so with a sign and six
    // decimals it takes 317 characters and fits.
    char digits[400];
    auto res = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, precision);
    int len = res.ec == std::errc() ? static_cast<int>(res.ptr - digits) : 0;
    for (int i = len; i < width; ++i) put(out, " ");
    out.write(digits, static_cast<size_t>(len));
}

void put_int(fio_stream& out, int64_t v, const char* after) {
    char digits[24];
    auto res = std::to_chars(digits, digits + sizeof digits, v);
    out.write(digits, static_cast<size_t>(res.ptr - digits));
    put(out, after);
}

// -0.0 is excluded by its sign bit, so db_write_number gives it the six-decimal form, where the
// minus is kept.
bool whole_non_negative(double v) { return std::isfinite(v) && !std::signbit(v) && v == std::trunc(v); }

// The reader refuses what is not a finite number, so none is written: an infinity becomes the largest value
// every field, float or double, reads back, and a NaN becomes 0.
double writable(double v) {
    if (std::isnan(v)) return 0;
    if (std::isinf(v)) return v > 0 ? FLT_MAX : -FLT_MAX;
    return v;
}

// Case is ignored and the earliest matching pair wins. The result points into the table or is the
// argument itself, so it is not to be freed, nor kept past a change of the table.
const char* renamed(const char* name) {
    for (int32_t i = 0; i < renames.count; ++i)
        if (text_compare_nocase(renames.pairs[i].old_name, name) == 0) return renames.pairs[i].new_name;
    return name;
}

// A picture as the map reader takes it: name and folder in double quotes, then the folder number.
void put_picture(fio_stream& out, const char* name, const char* folder_path, int32_t folder_number) {
    put(out, "\"");
    put(out, name);
    put(out, "\" \"");
    put(out, folder_path);
    put(out, "\" ");
    put_int(out, folder_number, "   ");
}

// Stands in for a missing child. The reader expects one subtree after a map or turbulent line and
// two after a checker, so leaving one out would shift all that follows.
void write_default_leaf(fio_stream& out, int depth) {
    tree_leaf* e = static_cast<tree_leaf*>(tree_new_node('e'));
    db_write_leaf(out, depth, e);
    tree_free(e);
}

} // namespace

// Frees the entries but not the nodes they point at, which belong to their trees.
void db_map_queue_clear() {
    mem_free(pending_maps.entries);
    pending_maps = {nullptr, 0, 0};
}

namespace {

// An abandoned read frees every node it made, so the queue must forget them too.
template <class F>
tree_node* forgetting_on_failure(F&& read) {
    struct queue_guard {
        int32_t count = pending_maps.count;
        bool done = false;
        ~queue_guard() {
            // The count goes back to where this read began, so entries of earlier trees stay
            // queued. The comparison keeps the count from being raised if the queue was shortened
            // meanwhile.
            if (!done && pending_maps.count > count) pending_maps.count = count;
        }
    } g;
    tree_node* root = read();
    g.done = true;
    return root;
}

} // namespace

tree_node* db_read_tree() {
    return forgetting_on_failure([] { return read_node(0); });
}

tree_node* db_read_tree_into_material(material* m) {
    // Cleared first so that the flags describe this tree alone. The material's flags are then
    // added to, not reset: a bit it already had stays set.
    seen_transparent = seen_reflective = seen_refractive = seen_user_map = 0;
    tree_node* root = db_read_tree();
    if (m) {
        if (seen_transparent) m->flags |= MAT_TRANSPARENT;
        if (seen_reflective) m->flags |= MAT_REFLECTIVE;
        if (seen_refractive) m->flags |= MAT_REFRACTIVE;
        if (seen_user_map) m->flags |= MAT_USER_MAP;
    }
    return root;
}

// This entry and the next two start just past the kind letter, unlike db_read_tree, which reads
// the letter itself. A leaf queues no map, so it needs no guard for the queue.
tree_node* db_read_leaf() { return read_leaf(); }
tree_node* db_read_checker() {
    return forgetting_on_failure([] { return read_checker(0); });
}
tree_node* db_read_map() {
    return forgetting_on_failure([] { return read_map(0); });
}

// Whole values from 0 up get one decimal in a width of 5, others six decimals: 3 gives "  3.0",
// 0.25 gives "0.250000" and -3 gives "-3.000000".
void db_write_number(fio_stream& out, double v) {
    v = writable(v);
    if (whole_non_negative(v))
        put_fixed(out, v, 5, 1);
    else
        put_fixed(out, v, 7, 6);
    put(out, "  ");
}

void db_write_vector(fio_stream& out, const vec3& v) {
    for (double c : {v.x, v.y, v.z}) {
        put_fixed(out, writable(c), 7, 6);
        put(out, "  ");
    }
    put(out, "    ");
}

void db_write_int_triple(fio_stream& out, const rgb_triple& c) {
    put_int(out, c.red, "  ");
    put_int(out, c.green, "  ");
    put_int(out, c.blue, "  ");
    put(out, "    ");
}

namespace {

// What one db_printf call writes, gathered so that the stream takes it in one write.
class line_buffer {
public:
    explicit line_buffer(fio_stream& out) : out_(out) {}
    line_buffer(const line_buffer&) = delete;
    line_buffer& operator=(const line_buffer&) = delete;
    ~line_buffer() { flush(); }
    void write(const char* p, size_t n) {
        // What is buffered must go out before a longer piece, or the order would change. A piece
        // over 512 bytes then bypasses the buffer.
        if (n_ + n > sizeof buf_) {
            flush();
            if (n > sizeof buf_) {
                out_.write(p, n);
                return;
            }
        }
        std::memcpy(buf_ + n_, p, n);
        n_ += n;
    }
    void repeat(char c, size_t n) {
        for (; n > 0; --n) write(&c, 1);
    }
    void flush() {
        if (n_) out_.write(buf_, n_);
        n_ = 0;
    }

private:
    fio_stream& out_;
    char buf_[512];
    size_t n_ = 0;
};

struct conversion {
    bool left = false, plus = false, space = false, zero = false, alt = false;
    // -1 means not given, which differs from 0: a precision of 0 drops the decimals of a real,
    // while -1 gives the usual six.
    int width = -1, precision = -1;
    char length = 0; // 0 none; h, l, z, j, t, L; H for hh and q for ll
    char kind = 0;
};

// Parses one conversion after its '%'; gives the character after it.
const char* parse_conversion(const char* f, conversion& c, va_list& ap) {
    // The argument list comes by reference, so a width or precision taken for '*' moves the
    // caller's position too, and the value to print is the next argument.
    for (;; ++f) {
        if (*f == '-') c.left = true;
        else if (*f == '+') c.plus = true;
        else if (*f == ' ') c.space = true;
        else if (*f == '0') c.zero = true;
        else if (*f == '#') c.alt = true;
        else break;
    }
    if (*f == '*') {
        c.width = va_arg(ap, int);
        // A negative width from '*' means left-aligned in its absolute value, as in printf.
        if (c.width < 0) c.left = true, c.width = -c.width;
        ++f;
    } else {
        // The max turns the -1 of "not given" into 0 at the first digit: "12" gives 1, then 12.
        // Without digits the -1 remains.
        for (; *f >= '0' && *f <= '9'; ++f) c.width = std::max(c.width, 0) * 10 + (*f - '0');
    }
    if (*f == '.') {
        ++f;
        // A point without digits means precision 0. A negative precision from '*' stays negative
        // and so counts as not given.
        c.precision = 0;
        if (*f == '*') {
            c.precision = va_arg(ap, int);
            ++f;
        } else {
            for (; *f >= '0' && *f <= '9'; ++f) c.precision = c.precision * 10 + (*f - '0');
        }
    }
    if (*f == 'h' || *f == 'l') {
        c.length = *f++;
        // A doubled letter is folded into one code, so that a single character can tell ll from l.
        if (*f == c.length) c.length = *f++ == 'h' ? 'H' : 'q';
    } else if (*f == 'z' || *f == 'j' || *f == 't' || *f == 'L') {
        c.length = *f++;
    }
    c.kind = *f;
    // At the end of the format the pointer stays on the final zero, so the caller's loop ends
    // there.
    return *f ? f + 1 : f;
}

void put_padded(line_buffer& out, const char* text, size_t len, const conversion& c, bool zero_after_sign) {
    const size_t width = c.width > 0 ? static_cast<size_t>(c.width) : 0;
    const size_t pad = width > len ? width - len : 0;
    if (c.left) {
        out.write(text, len);
        out.repeat(' ', pad);
        return;
    }
    // The zeros go between the sign and the digits: "%07.2f" of -3.5 has 5 characters and 2 to
    // fill, giving "-003.50". Left alignment was handled first, so it overrides the zero flag.
    if (zero_after_sign && c.zero) {
        const size_t sign = len > 0 && (text[0] == '-' || text[0] == '+' || text[0] == ' ') ? 1 : 0;
        out.write(text, sign);
        out.repeat('0', pad);
        out.write(text + sign, len - sign);
        return;
    }
    out.repeat(' ', pad);
    out.write(text, len);
}

void put_real(line_buffer& out, double v, const conversion& c) {
    char digits[512];
    char* p = digits;
    // std::to_chars writes a minus but no plus or blank, so those are put in front here; the plus
    // wins when both flags are given.
    if (!std::signbit(v) && (c.plus || c.space)) *p++ = c.plus ? '+' : ' ';
    const int precision = c.precision < 0 ? 6 : std::min(c.precision, 300);
    // Setting bit 0x20 makes the letter lower case, so F, E and G choose the same form as f, e and
    // g. The upper-case look is applied to the finished text.
    const char k = static_cast<char>(c.kind | 0x20);
    const std::chars_format form = k == 'f' ? std::chars_format::fixed
                                   : k == 'e' ? std::chars_format::scientific
                                              : std::chars_format::general;
    const auto res = std::to_chars(p, digits + sizeof digits, v, form, precision);
    const size_t len = res.ec == std::errc() ? static_cast<size_t>(res.ptr - digits) : 0;
    if (c.kind == 'F' || c.kind == 'E' || c.kind == 'G')
        for (size_t i = 0; i < len; ++i)
            if (digits[i] >= 'a' && digits[i] <= 'z') digits[i] = static_cast<char>(digits[i] - 32);
    // Infinity and NaN are padded with blanks even with the zero flag, since zeros before them
    // would not read as a number.
    put_padded(out, digits, len, c, std::isfinite(v));
}

// An integer conversion: sign or "0x" prefix, the digits padded to the precision, then to the width.
void put_int(line_buffer& out, const conversion& c, uint64_t magnitude, bool negative) {
    const int base = c.kind == 'x' || c.kind == 'X' ? 16 : c.kind == 'o' ? 8 : 10;
    char digits[72];
    size_t len = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, magnitude, base).ptr - digits);
    if (c.kind == 'X')
        for (size_t i = 0; i < len; ++i)
            if (digits[i] >= 'a') digits[i] = static_cast<char>(digits[i] - 32);
    // As in printf, a zero with an explicit precision of 0 has no digits. For '#' with octal, the
    // line after next then still supplies a single 0.
    if (c.precision == 0 && magnitude == 0) len = 0;
    // The precision is a minimum number of digits: "%.5d" of 42 needs 3 zeros and gives 00042.
    size_t zeros = c.precision > 0 && static_cast<size_t>(c.precision) > len ? static_cast<size_t>(c.precision) - len : 0;
    if (c.alt && base == 8 && zeros == 0 && (len == 0 || digits[0] != '0')) zeros = 1;
    char prefix[3] = {};
    size_t plen = 0;
    if (c.kind == 'd' || c.kind == 'i') {
        if (negative) prefix[plen++] = '-';
        else if (c.plus) prefix[plen++] = '+';
        else if (c.space) prefix[plen++] = ' ';
    } else if (c.alt && base == 16 && magnitude != 0) {
        prefix[plen++] = '0';
        prefix[plen++] = c.kind;
    }
    const size_t body = plen + zeros + len;
    const size_t width = c.width > 0 ? static_cast<size_t>(c.width) : 0;
    size_t pad = width > body ? width - body : 0;
    // The zero flag turns the padding into leading zeros, which go after the prefix: "%#06x" of
    // 255 gives 0x00ff. A given precision or left alignment switches it off.
    if (c.zero && !c.left && c.precision < 0) zeros += pad, pad = 0;
    if (!c.left)
        out.repeat(' ', pad);
    out.write(prefix, plen);
    out.repeat('0', zeros);
    out.write(digits, len);
    if (c.left)
        out.repeat(' ', pad);
}

template <class S, class U>
void put_integer(line_buffer& out, const conversion& c, va_list& ap) {
    if (c.kind == 'd' || c.kind == 'i') {
        const S v = va_arg(ap, S);
        // Negating in unsigned arithmetic also works for the lowest value, which has no positive
        // counterpart in its own type: an int of -2147483648 gives 2147483648.
        const uint64_t m = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        put_int(out, c, m, v < 0);
    } else {
        put_int(out, c, static_cast<uint64_t>(va_arg(ap, U)), false);
    }
}

} // namespace

bool db_printf(fio_stream& stream, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    line_buffer out(stream);
    const char* f = format;
    while (*f) {
        const char* plain = f;
        while (*plain && *plain != '%') ++plain;
        out.write(f, static_cast<size_t>(plain - f));
        if (!*plain) break;
        conversion c;
        f = parse_conversion(plain + 1, c, ap);
        switch (c.kind) {
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
            put_real(out, c.length == 'L' ? static_cast<double>(va_arg(ap, long double)) : va_arg(ap, double), c);
            break;
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
            switch (c.length) {
            case 'l': put_integer<long, unsigned long>(out, c, ap); break;
            case 'q': put_integer<long long, unsigned long long>(out, c, ap); break;
            case 'z': put_integer<std::make_signed_t<size_t>, size_t>(out, c, ap); break;
            case 'j': put_integer<intmax_t, uintmax_t>(out, c, ap); break;
            case 't': put_integer<ptrdiff_t, std::make_unsigned_t<ptrdiff_t>>(out, c, ap); break;
            default: put_integer<int, unsigned>(out, c, ap); break; // h and hh arrive promoted to int
            }
            break;
        case 'c': {
            const char ch = static_cast<char>(va_arg(ap, int));
            put_padded(out, &ch, 1, c, false);
            break;
        }
        case 's': {
            const char* text = va_arg(ap, const char*);
            if (!text) text = "(null)";
            // With a precision, at most that many bytes are looked at, so the text then needs no
            // final zero within them.
            const size_t n = c.precision >= 0 ? strnlen(text, static_cast<size_t>(c.precision)) : std::strlen(text);
            put_padded(out, text, n, c, false);
            break;
        }
        case 'p': {
            // A pointer is printed as "%#x" would print its address, so a null one comes out as
            // plain 0 without the prefix.
            conversion hex = c;
            hex.kind = 'x';
            hex.alt = true;
            put_int(out, hex, reinterpret_cast<uintptr_t>(va_arg(ap, void*)), false);
            break;
        }
        case '%': out.write("%", 1); break;
        default: out.write(plain, static_cast<size_t>(f - plain)); break; // not a conversion: as written
        }
    }
    va_end(ap);
    // Flushed before the stream is asked for its state, so a failure of this last write is part of
    // the result; the destructor would run too late for that.
    out.flush();
    return stream.ok();
}

void db_write_leaf(fio_stream& out, int depth, const tree_leaf* node) {
    const shading& s = node->shade;
    put_indent(out, depth, 'e');
    db_write_int_triple(out, s.diffuse);
    db_write_int_triple(out, s.specular);
    db_write_int_triple(out, s.reflection);
    db_write_int_triple(out, s.transmission);
    db_write_number(out, s.spec_exponent);
    db_write_number(out, s.refr_index);
    db_write_int_triple(out, s.glow);
    db_write_number(out, s.glow_exponent);
    // Fills the two places that read_leaf reads and drops; 1.0 lies within the 0 to 1 it accepts
    // without an alert.
    db_write_number(out, 1.0);
    put(out, "0  \n");
}

void db_write_checker(fio_stream& out, int depth, const tree_checker* c) {
    put_indent(out, depth, 'c');
    for (const vec3* v : {&c->origin, &c->axis_u, &c->axis_v, &c->axis_w, &c->cell, &c->threshold})
        db_write_vector(out, *v);
    // Tables are written when all three exist, otherwise none is. "Boolean" is added just for
    // them, because the reader looks for tables after a known word; without tables, a missing word
    // already means not smoothed.
    const bool tables = c->table[0].values && c->table[1].values && c->table[2].values;
    if (c->smoothed == 1)
        put(out, " Smoothed ");
    else if (tables)
        put(out, " Boolean ");
    if (tables) {
        // The reader takes exactly 25 values a table, and a first value of -1 as "no tables".
        for (int t = 0; t < 3; ++t) {
            const region_table& tab = c->table[t];
            for (int32_t i = 0; i < split_table_values; ++i) {
                // A table shorter than 25 is filled up with 0 and a longer one is cut, to keep the
                // fixed count.
                double v = i < tab.count ? tab.values[i] : 0.0;
                if (t == 0 && i == 0 && v == -1) v = -0.999999;
                db_write_number(out, v);
            }
        }
    }
    if (c->rule & SPLIT_BOX) put(out, " S");
    if (c->region == 1) put(out, " b");
    if (c->region == 2) put(out, " y");
    put(out, "\n");
    db_write_tree(out, depth + 1, c->child);
    db_write_tree(out, depth + 1, c->child2);
}

void db_write_turbulent(fio_stream& out, int depth, const tree_turbulent* t) {
    put_indent(out, depth, 't');
    db_write_vector(out, t->offset);
    db_write_vector(out, t->scale);
    db_write_vector(out, t->displace);
    db_write_number(out, t->amplitude);
    // The count goes out as a real, 16 as " 16.0", and read_turbulent converts it back to an
    // integer. Without a table the line ends after the amplitude.
    if (t->table && t->table_count > 0) {
        db_write_number(out, t->table_count);
        for (int32_t i = 0; i < t->table_count; ++i) db_write_number(out, t->table[i]);
    }
    put(out, "\n");
    db_write_tree(out, depth + 1, t->child);
}

void db_write_map(fio_stream& out, int depth, const tree_map* m) {
    // A map with neither a texture nor a kept name is left out and its child is written at its
    // depth, so the parent still finds a subtree there. A freshly read map has no texture yet, so
    // the queue has to be resolved before its tree is written.
    if (m->texture < 0 && !m->picture_kept) {
        db_write_tree(out, depth, m->child);
        return;
    }
    const int32_t f = m->map_flags;
    put_indent(out, depth, 'm');
    // The kept name is that of a map whose picture was refused at loading; writing it back
    // preserves the reference.
    if (m->texture < 0)
        put_picture(out, m->kept_name, m->kept_folder_path, m->kept_folder_number);
    else if (const texture* t = tex_record(m->texture))
        put_picture(out, renamed(t->name), t->folder_path, t->folder_number);
    else
        put(out, "rien.tga   ");
    if (f & MAP_SHADER) put(out, "K ");
    db_write_vector(out, m->origin);
    db_write_vector(out, m->normal);
    db_write_vector(out, m->u_axis);
    db_write_vector(out, m->v_axis);
    put_int(out, m->angle, "  ");
    db_write_number(out, m->size_u);
    db_write_number(out, m->size_v);
    db_write_number(out, m->bump);
    db_write_number(out, m->offset_u);
    db_write_number(out, m->offset_v);
    // The N must be written when there is no repeat, because read_map takes one character at each
    // of these places.
    if (f & MAP_REPEAT_U) {
        put(out, "X ");
        db_write_number(out, m->gap_u);
    } else {
        put(out, "N  ");
    }
    if (f & MAP_REPEAT_V) {
        put(out, "Y ");
        db_write_number(out, m->gap_v);
    } else {
        put(out, "N  ");
    }
    put(out, "C ");
    db_write_int_triple(out, m->key1);
    put(out, f & MAP_KEY1 ? "Y " : "N  ");
    db_write_int_triple(out, m->key2);
    put(out, f & MAP_KEY2 ? "Y " : "N  ");
    put(out, f & MAP_KEY_RANGE ? "Y " : "N  ");
    put(out, f & MAP_KEEP_U ? "N  " : "Y  ");
    put(out, f & MAP_MIRROR_V ? "Y  " : "N  ");
    const int32_t p = m->projection;
    put(out, p & 1 ? "C  " : p & 2 ? "D  " : p & 4 ? "S  " : p & 16 ? "M  " : "P  ");
    put(out, f & MAP_FRONT_ONLY ? "P  " : "N  ");
    if (f & MAP_BUMP_ONLY) put(out, "I  ");
    // A shader's map stores its diffuse colour as it is. A user's map stores the original colour
    // and the V number, so the next reading repeats the blend from the same input instead of
    // blending an already blended colour.
    if (f & MAP_SHADER) {
        db_write_int_triple(out, m->shade.diffuse);
    } else {
        db_write_int_triple(out, m->user_colour);
        put(out, "V ");
        put_fixed(out, writable(m->user_value), 0, 6);
        put(out, "   ");
    }
    db_write_int_triple(out, m->shade.specular);
    db_write_int_triple(out, m->shade.reflection);
    db_write_int_triple(out, m->shade.transmission);
    db_write_number(out, m->shade.spec_exponent);
    put(out, "\n");
    db_write_tree(out, depth + 1, m->child);
}

void db_write_tree(fio_stream& out, int depth, const tree_node* node) {
    // A null node, or one of another kind, becomes a default leaf, so each call writes exactly one
    // subtree.
    switch (node ? node->kind : 0) {
    case 'c': db_write_checker(out, depth, static_cast<const tree_checker*>(node)); break;
    case 'e': db_write_leaf(out, depth, static_cast<const tree_leaf*>(node)); break;
    case 't': db_write_turbulent(out, depth, static_cast<const tree_turbulent*>(node)); break;
    case 'm': db_write_map(out, depth, static_cast<const tree_map*>(node)); break;
    default: write_default_leaf(out, depth); break;
    }
}

// Derives the inverse index and the flags from the colours and returns 1 when the flags changed.
// The seen_ marks are raised even when it returns 0.
int db_shading_flags(shading& s) {
    // Indices outside 0 to 2, both ends excluded, become 1.0, as does a NaN: 2.5 gives 1.0. This
    // also keeps the division below away from zero.
    if (!(s.refr_index > 0 && s.refr_index < 2)) s.refr_index = 1.0;
    s.refr_inverse = 1.0 / s.refr_index;
    // A colour counts once a component is above 1, so 1 1 1 is treated like black.
    auto present = [](const rgb_triple& c) { return c.red > 1 || c.green > 1 || c.blue > 1; };
    int32_t w = 0;
    if (present(s.diffuse)) w |= SHADE_DIFFUSE;
    if (present(s.transmission)) {
        w |= SHADE_TRANSMIT;
        seen_transparent = 1;
    }
    if (present(s.specular)) w |= SHADE_SPECULAR;
    if (present(s.reflection)) {
        w |= SHADE_REFLECT;
        seen_reflective = 1;
    }
    if (s.refr_index != 1.0 && (s.flags & SHADE_TRANSMIT)) {
        w |= SHADE_REFRACT;
        seen_refractive = 1;
    }
    if (present(s.glow)) w |= SHADE_GLOW;
    if (w == s.flags) return 0;
    s.flags = w;
    return 1;
}

void db_rename_add(const char* old_name, const char* new_name) {
    // Pairs beyond the table's size are dropped without an alert, and names too long for their
    // field are cut. A second pair for the same old name has no effect, as the earlier one is
    // found first.
    if (renames.count >= rename_pairs_max) return;
    rename_pair& p = renames.pairs[renames.count++];
    text_copy(p.old_name, old_name, rename_name_size);
    text_copy(p.new_name, new_name, rename_name_size);
}

// The texts stay in the table, but with the count at 0 renamed does not look at them, and later
// pairs overwrite them.
void db_rename_clear() { renames.count = 0; }
