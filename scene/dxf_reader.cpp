/*
 * Reads the drawing as pairs of lines, a code and its value, and gathers the values in one work
 * record. Reading runs one group ahead: dxf_next_group moves dxf_cur_group to dxf_prev_group,
 * reads the next group and stores its value in dxf_cur_entity at once, while the section loops
 * mostly decide on the previous one. dxf_read_file resets the shared state, runs read_sections
 * inside read_guarded and then releases what was built, so an abandoned read is cleaned up on the
 * same path as a finished one.
 */
#include "scene/dxf_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <span>
#include <unordered_set>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/program.h"
#include "core/read_failure.h"
#include "core/text_scanner.h"
#include "scene/dxf_entities.h"
#include "scene/import.h"
#include "scene/dxf_insert.h"
#include "scene/dxf_sink.h"
#include "ui/platform/window.h"
#include "ui/progress_window.h"

// The position of a word is its keyword number, which is compared with the kw_ constants, so the
// two orders must agree.
const char* const dxf_keywords[dxf_keyword_count] = {
    "LINE",     "POINT",  "CIRCLE",   "ARC",      "SOLID",     "HEADER",   "SECTION", "ENDSEC",
    "TABLES",   "TABLE",  "ENDTAB",   "VPORT",    "LTYPE",     "LAYER",    "STYLE",   "VIEW",
    "UCS",      "DWGMGR", "BLOCKS",   "ENTITIES", "EOF",       "POLYLINE", "SEQEND",  "VERTEX",
    "3DLINE",   "3DFACE", "TEXT",     "ENDBLK",   "BLOCK",     "INSERT",   "ATTDEF",  "ATTRIB",
    "$FLATLAND", "VIEWPORT", "DIMENSION", "TRACE", "CLASSES",  "OBJECTS",
};

dxf_group dxf_cur_group;
dxf_group dxf_prev_group;
dxf_entity* dxf_cur_entity = nullptr;
// 0 while a section is skipped, 1 in the tables, 2 in the blocks. At 0 dxf_apply_group makes no
// new layers; at 1 it copies each code 2 into the record's name.
int16_t dxf_section_mode = 0;
int32_t dxf_layer_count = 0;
dxf_block* dxf_blocks = nullptr;
int dxf_block_name_pending = 0;
int dxf_polyface_mode = 0;
int32_t dxf_flatland = 0;
int dxf_classes_warned = 0;
// The last error reported in this read; anything but 0 keeps the log file.
int32_t dxf_error_code = 0;
mat4 dxf_block_matrix;
int32_t dxf_group_counter = 0;
int32_t dxf_progress_bar = 0;
int64_t dxf_progress_base = 0;
std::string dxf_log_folder;
std::string dxf_log_path;

namespace {

std::unordered_set<std::string> dxf_skip_layers;
fio_stream* dxf_log = nullptr;

constexpr int kind_end_of_input = -1;

void log_printf(const char* format, int value) {
    if (dxf_log) dxf_log->printf(format, value);
}

// The rest of a line into buf (at most cap - 1 characters, always terminated): its length, -1 when the
// input ended before any character, -2 when the line was longer (it is read to its end all the same).
int read_line_into(char* buf, int cap) { return scan_copy_line(std::span<char>(buf, static_cast<size_t>(cap))); }

// Writers pad numbers with blanks on either side.
const char* trim(char* s, int& len) {
    while (len > 0 && (s[len - 1] == ' ' || s[len - 1] == '\t')) s[--len] = 0;
    // Trailing blanks were cut by new terminators, leading ones are passed by moving the start, so
    // 12 with blanks on both sides comes back with a length of 2.
    int i = 0;
    while (i < len && (s[i] == ' ' || s[i] == '\t')) ++i;
    len -= i;
    return s + i;
}

// The whole text must be a number, else out stays as it was. A plus sign is skipped because
// from_chars does not take one. 3000000000 gives INT32_MAX rather than a failure.
bool parse_int(char* line, int len, int32_t& out) {
    const char* s = trim(line, len);
    const char* end = s + len;
    if (s < end && *s == '+') ++s;
    // Codes and flags are a few digits: taken here as from_chars would take them.
    if (end - s > 0 && end - s <= 9) {
        // Nine digits cannot pass 999999999, so the sum stays within 32 bits; a minus sign or any
        // other character leaves the text to from_chars.
        int32_t d = 0;
        const char* p = s;
        while (p < end && static_cast<unsigned>(*p - '0') <= 9) d = d * 10 + (*p++ - '0');
        if (p == end) {
            out = d;
            return true;
        }
    }
    int64_t v = 0;
    auto r = std::from_chars(s, end, v);
    if (r.ec == std::errc::result_out_of_range) {
        // Saturate, keeping the sign.
        v = (*s == '-') ? INT32_MIN : INT32_MAX;
    } else if (r.ec != std::errc() || r.ptr != end) {
        return false;
    }
    out = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    return true;
}

bool parse_real(char* line, int len, double& out) {
    const char* s = trim(line, len);
    const char* end = s + len;
    if (s < end && *s == '+') ++s;
    auto r = std::from_chars(s, end, out, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end) return false;
    // from_chars also accepts "inf" and "nan", which are no use as coordinates or sizes.
    return std::isfinite(out);
}

bool in_range(int32_t c, int32_t lo, int32_t hi) { return c >= lo && c <= hi; }

// A group as every reader sees it: its text up to its end, not the whole record, which most groups
// (numbers) leave empty.
void copy_group(dxf_group& to, const dxf_group& from) {
    to.code = from.code;
    to.keyword = from.keyword;
    to.int_value = from.int_value;
    to.real_value = from.real_value;
    // The terminator is copied too. dxf_read_group starts each group with an empty text, so a
    // number does not carry the text of an earlier group.
    std::memcpy(to.text, from.text, std::strlen(from.text) + 1);
}

int keyword_of(const char* text) {
    // Most words are no keyword: their first letter already tells.
    for (int i = 0; i < dxf_keyword_count; ++i)
        if (text[0] == dxf_keywords[i][0] && std::strcmp(text, dxf_keywords[i]) == 0) return i;
    return -1;
}

// 40000 becomes 32767, where a plain cast would give -25536.
int16_t saturate16(int32_t v) {
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

int32_t corner_number(int32_t v) {
    // A corner given as INT32_MIN has no positive counterpart.
    return v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v);
}

// Input that stops before an "EOF" group is a failure, even when it stops cleanly between two
// groups.
[[noreturn]] void end_of_input() {
    err_format(5, g_scanner.source.c_str());
    read_fail(5);
}

void progress_tick() {
    // The position is looked at on one group in 128. import_progress_last moves only with an
    // update, so smaller advances add up until they reach a step.
    if ((++dxf_group_counter & 127) != 0) return;
    int64_t pos = scan_tell() - dxf_progress_base;
    if (pos - import_progress_last >= import_progress_step) {
        win_yield_stub();
        int64_t d = pos - import_progress_last;
        progress_advance(dxf_progress_bar, static_cast<int>(d > INT32_MAX ? INT32_MAX : d));
        import_progress_last = pos;
    }
}

// With a log folder each read writes over the same file; without one the first free name of
// dxferror, dxferror1, dxferror2 and so on is taken.
bool open_log() {
    if (!dxf_log_folder.empty()) {
        dxf_log_path = dxf_log_folder + "/dxferror";
    } else {
        dxf_log_path = "dxferror";
        for (int n = 1; file_exists(dxf_log_path.c_str()); ++n) dxf_log_path = "dxferror" + std::to_string(n);
    }
    static fio_stream log;
    if (!log.open(dxf_log_path.c_str(), fio_write_truncate)) return false;
    dxf_log = &log;
    return true;
}

void close_log(bool remove) {
    if (!dxf_log) return;
    dxf_log->close();
    dxf_log = nullptr;
    if (remove) fio_remove(dxf_log_path.c_str());
}

// Serves finished and abandoned reads alike, hence the test for a record. The blocks' arrays are
// freed while their lists can still be walked, before the pools go.
void release_state() {
    if (dxf_cur_entity) {
        dxf_entity_free_arrays(dxf_cur_entity);
        dxf_entity_give(dxf_cur_entity);
        dxf_cur_entity = nullptr;
    }
    for (dxf_block* b = dxf_blocks; b; b = b->next) dxf_free_blocks(b->entities);
    dxf_blocks = nullptr;
    dxf_skip_layers.clear();
    dxf_pools_free();
    dxf_polyface_mode = 0;
    dxf_block_name_pending = 0;
}

// The count goes up before the test, so the layer that reaches the limit is still made and the
// next one gives -1, on which the callers stop reading.
int create_layer_named(const char* name) {
    if (++dxf_layer_count > dxf_layer_limit) {
        dxf_report_error(4006);
        return -1;
    }
    int32_t i = dxf_sink_add_layer();
    dxf_sink_name_layer(i, name);
    return i;
}

int read_sections() {
    // This call only fills the look-ahead. In the loop the first call brings "0 SECTION" to
    // dxf_prev_group and the second "2 HEADER", by which time the section's first group is already
    // in dxf_cur_group.
    dxf_next_group();
    for (;;) {
        dxf_next_group();
        if (dxf_prev_group.keyword == kw_eof) return 1;
        dxf_next_group();
        if (dxf_prev_group.code < 1 || dxf_prev_group.code > 3) dxf_malformed();
        int status;
        switch (dxf_prev_group.keyword) {
        case kw_header: status = dxf_skip_section(); break;
        case kw_tables: {
            dxf_section_mode = 1;
            dxf_entity* e = dxf_cur_entity;
            do {
                e->point_index = 0;
                status = dxf_next_group();
                e->kind = static_cast<int8_t>(dxf_prev_group.keyword);
                if (dxf_prev_group.keyword == kw_layer) status = dxf_read_layer_table();
            } while (!(dxf_prev_group.code == 0 && dxf_prev_group.keyword == kw_endsec) && status != dxf_stop);
            break;
        }
        case kw_blocks: status = dxf_read_blocks(); break;
        case kw_entities: status = dxf_read_entities(); break;
        case kw_eof: return 1;
        case kw_classes:
        case kw_objects:
            if (!dxf_classes_warned) {
                dxf_classes_warned = 1;
                err_format(82);
                err_alert(0);
                folder_enter_document();
            }
            status = dxf_skip_section();
            break;
        default: dxf_malformed();
        }
        // A file that ends on its "EOF" group inside a section has lost only the section's end.
        if (status == dxf_stop) return dxf_prev_group.code == 0 && dxf_prev_group.keyword == kw_eof ? 1 : 0;
        if (status == dxf_at_eof) return 1;
    }
}

} // namespace

void dxf_malformed() {
    err_format(24, g_scanner.source.c_str(), scan_line);
    read_fail(24);
}

int dxf_read_group() {
    dxf_group& g = dxf_cur_group;
    g.text[0] = 0;
    char line[256];
    int n = read_line_into(line, 64);
    if (n == -1) return kind_end_of_input;
    int32_t code;
    if (n < 0 || !parse_int(line, n, code)) dxf_malformed();
    // The sign of a code is dropped, so -2 is handled as 2.
    g.code = code < 0 ? (code == INT32_MIN ? INT32_MAX : -code) : code;
    code = g.code;

    if (code == 999 || code > 999) {
        // Comments and extended data are dropped whole; a long one is only cut.
        n = read_line_into(g.text, sizeof g.text);
        if (n == -1) return kind_end_of_input;
        if (code == 999) return dxf_kind_comment;
        if (in_range(code, 1010, 1059)) return dxf_kind_real;
        if (in_range(code, 1060, 1079)) return dxf_kind_int;
        if (in_range(code, 1000, 1009)) return dxf_kind_text;
        return dxf_kind_unknown;
    }
    if (in_range(code, 0, 9) || in_range(code, 100, 105) || in_range(code, 330, 350)) {
        n = read_line_into(g.text, sizeof g.text);
        if (n == -1) return kind_end_of_input;
        if (n == -2) dxf_malformed();
        return dxf_kind_text;
    }
    bool real = in_range(code, 10, 59) || in_range(code, 140, 147) || in_range(code, 210, 239);
    bool integer = in_range(code, 60, 79) || in_range(code, 170, 178) || in_range(code, 270, 288);
    // Returns with the value line still unread. dxf_next_listed_group answers with dxf_stop, since
    // reading on would take that value for a code.
    if (!real && !integer) return dxf_kind_unknown;
    n = read_line_into(line, sizeof line);
    if (n == -1) return kind_end_of_input;
    if (n == -2) dxf_malformed();
    if (real) {
        if (!parse_real(line, n, g.real_value)) dxf_malformed();
        return dxf_kind_real;
    }
    if (!parse_int(line, n, g.int_value)) dxf_malformed();
    return dxf_kind_int;
}

int dxf_next_group() { return dxf_next_listed_group(nullptr, 0); }

// A list names the codes whose values may enter the record; the others are read and returned but
// not stored. Without a list each code goes to dxf_apply_group.
int dxf_next_listed_group(const uint8_t* list, int length) {
    progress_tick();
    copy_group(dxf_prev_group, dxf_cur_group);
    // Reading ends at the "EOF" group: what a writer leaves after it (an end-of-file byte, padding) is
    // not part of the drawing.
    if (dxf_prev_group.code == 0 && dxf_prev_group.keyword == kw_eof) {
        // A blank group in the look-ahead keeps the loops from acting on the old one, while
        // dxf_prev_group still shows the "EOF" that read_sections looks for.
        dxf_cur_group.code = 999;
        dxf_cur_group.keyword = -1;
        dxf_cur_group.text[0] = 0;
        return dxf_stop;
    }
    int kind;
    do {
        kind = dxf_read_group();
        if (kind == kind_end_of_input) end_of_input();
    } while (kind == dxf_kind_comment || dxf_cur_group.code > 999);
    if (kind == dxf_kind_unknown) {
        dxf_report_error(4003);
        return dxf_stop;
    }
    if (list && dxf_cur_group.code != 0 && !dxf_code_accepted(list, length, dxf_cur_group.code)) {
        // Code 0 passes whatever the list says, because the loops wait for it. The keyword is
        // cleared since dxf_read_group leaves that of the group before.
        dxf_cur_group.keyword = -1;
        return kind;
    }
    if (!dxf_apply_group()) return dxf_stop;
    return kind;
}

// Stores by code without regard to the entity's kind, so one group may fill two fields: 40 is both
// radius and start width, 41 both x scale and end width. The result is 0 only when a needed layer
// could not be made.
int dxf_apply_group() {
    dxf_group& g = dxf_cur_group;
    dxf_entity& e = *dxf_cur_entity;
    g.keyword = -1;
    const int code = g.code;
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 9:
        // The first name after BLOCK is plain text even if it reads like a keyword, so a block may
        // be called LINE.
        if (code == 2 && dxf_block_name_pending) {
            dxf_block_name_pending = 0;
        } else {
            g.keyword = keyword_of(g.text);
        }
        // In the tables a code 2 always names the entry, even when the name is a keyword.
        if (g.keyword == -1 || dxf_prev_group.keyword == kw_layer || (code == 2 && dxf_section_mode == 1))
            text_copy(e.name, g.text, sizeof e.name);
        break;
    case 8: {
        int32_t i = dxf_sink_find_layer(g.text);
        if (i >= 0) {
            e.layer = i;
            break;
        }
        // Stays -1 for a layer on the skip list, and for an unknown one in a skipped section; the
        // geometry code emits nothing for such an entity.
        e.layer = -1;
        if (dxf_skip_layer(g.text) || dxf_section_mode == 0) break;
        i = create_layer_named(g.text);
        if (i < 0) return 0;
        e.layer = i;
        break;
    }
    case 10: case 11: case 12: case 13:
    case 20: case 21: case 22: case 23:
    case 30: case 31: case 32: case 33: {
        // The last digit of the code counts on from point_index: with that at 4, code 21 sets y of
        // point 5. A slot past the capacity is ignored.
        int64_t i = int64_t{e.point_index} + code % 10;
        if (i >= 0 && i < e.point_capacity) {
            vec3& p = e.points[i];
            (code < 20 ? p.x : code < 30 ? p.y : p.z) = g.real_value;
        }
        break;
    }
    case 38: e.elevation = g.real_value; break;
    case 39: e.thickness = g.real_value; break;
    case 40: e.radius = e.width_start = g.real_value; break;
    case 41: e.scale_x = e.width_end = g.real_value; break;
    case 42: e.size_42 = g.real_value; break;
    case 43: e.size_43 = g.real_value; break;
    case 50: e.angle_start = g.real_value; break;
    case 51: e.angle_end = g.real_value; break;
    case 44: e.size_44 = g.real_value; break;
    case 45: e.size_45 = g.real_value; break;
    case 70:
        // 70 holds flags for some entities and a count for others, so both readings are kept: the
        // low byte and the clamped number.
        e.flags = static_cast<uint8_t>(g.int_value & 0xff);
        e.count70 = saturate16(g.int_value);
        break;
    case 71: case 72: case 73: case 74:
        if (code == 71) e.count71 = saturate16(g.int_value);
        if (code == 72) e.count72 = saturate16(g.int_value);
        if (dxf_polyface_mode && e.face_index >= 0 && e.face_index < e.face_capacity)
            e.faces[e.face_index].v[code - 71] = corner_number(g.int_value);
        break;
    case 210: e.extrusion.x = g.real_value; break;
    case 220: e.extrusion.y = g.real_value; break;
    case 230: e.extrusion.z = g.real_value; break;
    default: break;
    }
    return 1;
}

int dxf_skip_layer(const char* name) { return dxf_skip_layers.count(dxf_name_key(name)) != 0; }

// Changes ASCII letters alone, so other bytes of a name keep their value and must match exactly.
std::string dxf_name_key(const char* name) {
    std::string key = name;
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return key;
}

// Notes the error without ending the read, which is left to the caller. 4003, 4004 and 4006 alert
// the user, 4007 to 4010 are named in the log, and another code such as 4012 leaves just its line
// number there.
void dxf_report_error(int code) {
    log_printf("line %d\n", scan_line);
    dxf_error_code = code;
    int alert = code == 4003 ? 80 : code == 4004 ? 79 : code == 4006 ? 78 : 0;
    if (alert) {
        if (alert == 78)
            err_format(alert, g_scanner.source.c_str(), dxf_layer_limit);
        else
            err_format(alert);
        err_alert(0);
    } else if (code >= 4007 && code <= 4010) {
        log_printf("DXF Error %d\n", code);
    }
    folder_enter_document();
}

int dxf_skip_section() {
    dxf_section_mode = 0;
    dxf_entity* e = dxf_cur_entity;
    int status;
    do {
        e->point_index = 0;
        status = dxf_next_group();
        e->kind = static_cast<int8_t>(dxf_prev_group.keyword);
        // The header is skipped as well, except for this variable: one more step moves its value
        // group to dxf_prev_group, where it is read.
        if (dxf_prev_group.keyword == kw_flatland) {
            status = dxf_next_group();
            dxf_flatland = dxf_prev_group.int_value;
        }
    } while (!(dxf_prev_group.code == 0 && dxf_prev_group.keyword == kw_endsec) && status != dxf_stop);
    return status;
}

int dxf_read_layer_table() {
    dxf_entity* e = dxf_cur_entity;
    int status;
    do {
        e->point_index = 0;
        status = dxf_next_group();
        e->kind = static_cast<int8_t>(dxf_prev_group.keyword);
        if (dxf_prev_group.code == 0 && dxf_prev_group.keyword == kw_layer) {
            static constexpr uint8_t entry_codes[] = {62, 6, 70, 2};
            do {
                // Gathers one entry until the look-ahead shows the next code 0; its name and flags
                // are then in the record.
                status = dxf_next_listed_group(entry_codes, sizeof entry_codes);
            } while (dxf_cur_group.code != 0 && status != dxf_stop);
            std::string key = dxf_name_key(e->name);
            // Bit 1 marks a frozen layer. Such a layer, or one whose name starts with AME_ in
            // upper or lower case, is not created, and entities on it are given layer -1.
            if (key.compare(0, 4, "AME_") == 0 || (e->flags & 1)) {
                dxf_skip_layers.emplace(std::move(key));
            } else if (create_layer_named(e->name) < 0) {
                status = dxf_stop;
            }
        }
    } while (!(dxf_prev_group.code == 0 && dxf_prev_group.keyword == kw_endtab) && status != dxf_stop);
    return status;
}

int dxf_read_blocks() {
    static constexpr uint8_t header_codes[] = {10, 20, 30, 70, 2, 8, 38, 39, 62, 66, 1, 3, 5, 6};
    dxf_section_mode = 2;
    dxf_entity* e = dxf_cur_entity;
    int status;
    do {
        e->point_index = 0;
        status = dxf_next_group();
        e->kind = static_cast<int8_t>(dxf_prev_group.keyword);
        if (dxf_prev_group.code == 0 && dxf_prev_group.keyword == kw_block) {
            dxf_block_name_pending = 1;
            char name[256] = "";
            bool seen = false;
            // The record still holds values of what was read before, which a header without its
            // own elevation would inherit.
            e->elevation = 0;
            // The group after BLOCK was applied as look-ahead before the pending flag was set, so
            // a name standing right there is taken here.
            if (dxf_cur_group.code == 2) {
                text_copy(name, dxf_cur_group.text, sizeof name);
                seen = true;
                dxf_block_name_pending = 0;
            }
            e->points[0].z = 0;
            do {
                status = dxf_next_listed_group(header_codes, sizeof header_codes);
                if (dxf_cur_group.code == 2) {
                    text_copy(name, dxf_cur_group.text, sizeof name);
                    seen = true;
                }
            } while (dxf_cur_group.code != 0 && status != dxf_stop);
            dxf_block_name_pending = 0;
            if (status == dxf_stop) return status;
            dxf_block* b = dxf_block_alloc();
            // New blocks go to the front, so of two with the same name dxf_expand_insert finds the
            // later one.
            b->next = dxf_blocks;
            dxf_blocks = b;
            b->base = e->points[0];
            b->base.z += e->elevation;
            text_copy(b->name, seen ? name : e->name, sizeof b->name);
            while (dxf_cur_group.keyword != kw_endblk && status != dxf_stop) {
                status = dxf_read_entity();
                if (status != dxf_stop && e->kind != -1) {
                    dxf_stored_entity* s = dxf_store_entity(e);
                    s->next = b->entities;
                    b->entities = s;
                }
            }
        }
    } while (!(dxf_prev_group.code == 0 && dxf_prev_group.keyword == kw_endsec) && status != dxf_stop);
    return status;
}

// A fresh zeroed array of count + 11 elements in place of the old one.
template <class T>
static void replace_array(T*& array, int32_t& capacity, int32_t count) {
    // Pointer and capacity are cleared before the new request, so a read abandoned there leaves no
    // freed array in the record to be freed again.
    mem_free(array);
    array = nullptr;
    capacity = 0;
    // count is a last index: 400 gives 411 elements, slot 400 itself and ten to spare. It is
    // widened first so that the sum cannot overflow.
    size_t n = static_cast<size_t>(count) + 11;
    array = static_cast<T*>(dxf_heap_resize(nullptr, n * sizeof(T)));
    std::memset(static_cast<void*>(array), 0, n * sizeof(T));
    capacity = static_cast<int32_t>(n);
}

// A negative count leaves that array alone; the contents of a replaced one are lost.
void dxf_entity_alloc_arrays(dxf_entity* ent, int32_t points, int32_t faces) {
    ent->grow_margin = 10;
    if (points >= 0) replace_array(ent->points, ent->point_capacity, points);
    if (faces >= 0) replace_array(ent->faces, ent->face_capacity, faces);
}

void dxf_entity_free_arrays(dxf_entity* ent) {
    mem_free(ent->points);
    mem_free(ent->faces);
    ent->points = nullptr;
    ent->faces = nullptr;
    ent->point_capacity = ent->face_capacity = 0;
}

int dxf_read_file() {
    mat4_identity(dxf_block_matrix);
    dxf_layer_count = 0;
    dxf_progress_bar = 0;
    dxf_progress_base = 0;
    dxf_group_counter = 0;
    if (!open_log()) return 0;

    dxf_cur_group = dxf_group{};
    // A neutral code: with 0 the first step would look like the start of an entity or section.
    dxf_cur_group.code = 999;
    dxf_cur_group.keyword = -1;
    dxf_prev_group = dxf_cur_group;
    dxf_section_mode = 0;
    dxf_flatland = 0;
    dxf_error_code = 0;
    dxf_blocks = nullptr;
    dxf_skip_layers.clear();
    dxf_classes_warned = 0;
    dxf_block_name_pending = 0;
    dxf_polyface_mode = 0;
    dxf_insert_begin_read();

    int result = 0;
    bool completed = read_guarded([&] {
        dxf_cur_entity = dxf_entity_take();
        dxf_entity_alloc_arrays(dxf_cur_entity, g_profile.installer ? 400 : 500, 200);
        dxf_cur_entity->point_index = 0;
        result = read_sections();
    });
    if (!completed) result = 0;
    // The log is removed after a complete read without a reported error, and kept otherwise.
    close_log(result == 1 && dxf_error_code == 0);
    release_state();
    if (result == 1) progress_complete(1);
    return result;
}
