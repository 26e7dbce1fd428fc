/*
 * Keeps the layer table of a conversion and turns each polygon into one text line. A layer is
 * found through a hash index of its whole name key; renaming takes the layer out of the index
 * before its key changes and puts it back after, so the two stay in step. A polygon goes through
 * begin, one vertex call per point, then end, which share a single line buffer, so polygons cannot
 * be interleaved. The state is global, so dxf_sink_reset has to come before a new conversion.
 */
#include "scene/dxf_sink.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/file_io.h"
#include "core/messages.h"
#include "core/read_failure.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "scene/dxf_reader.h"
#include "scene/import.h"
#include "scene/dxf_entities.h"

char (*dxf_layer_names)[32] = nullptr;
int32_t dxf_sink_layer_total = 0;
int32_t dxf_current_layer = -1;
int32_t dxf_polygon_total = 0;

double dxf_unit_factor = 1.0;
fio_stream* dxf_poly_file = nullptr;

namespace {

std::string poly_line;
// Slots allocated in dxf_layer_names; dxf_sink_reset leaves this alone, so a later conversion
// reuses the block.
int32_t layer_capacity = 0;
// Name key (whole, case-blind) to the lowest layer of that name: the table's own lookup, without its
// linear walk. The key of each layer is kept, since the stored names are cut.
std::unordered_map<std::string, int32_t> layer_index;
std::vector<std::string> layer_keys;

void index_name(int32_t i) {
    auto [it, fresh] = layer_index.emplace(layer_keys[static_cast<size_t>(i)], i);
    // emplace leaves an existing entry as it is, so a duplicate needs this step: with layers 2 and
    // 5 of one name, 2 wins whichever is indexed first.
    if (!fresh && it->second > i) it->second = i;
}

void unindex_name(int32_t i) {
    const std::string& key = layer_keys[static_cast<size_t>(i)];
    auto it = layer_index.find(key);
    if (it == layer_index.end() || it->second != i) return;
    layer_index.erase(it);
    // Layer i held the entry, so another layer of this name can only have a higher number; the
    // first one met takes over.
    for (int32_t j = i + 1; j < dxf_sink_layer_total; ++j)
        if (layer_keys[static_cast<size_t>(j)] == key) {
            layer_index.emplace(key, j);
            break;
        }
}

} // namespace

void dxf_sink_reset() {
    dxf_sink_layer_total = 0;
    dxf_current_layer = -1;
    dxf_polygon_total = 0;
    layer_index.clear();
    layer_keys.clear();
}

int32_t dxf_sink_add_layer() {
    if (dxf_sink_layer_total == layer_capacity) {
        int32_t n = layer_capacity < 64 ? 64 : layer_capacity * 2;
        dxf_layer_names = static_cast<char (*)[32]>(dxf_heap_resize(dxf_layer_names, static_cast<size_t>(n) * 32));
        layer_capacity = n;
    }
    int32_t i = dxf_sink_layer_total++;
    if (i == 0)
        std::snprintf(dxf_layer_names[i], 32, "0");
    else
        std::snprintf(dxf_layer_names[i], 32, " Layer %d", i + 1);
    layer_keys.resize(static_cast<size_t>(dxf_sink_layer_total));
    layer_keys[static_cast<size_t>(i)] = dxf_name_key(dxf_layer_names[i]);
    index_name(i);
    if (dxf_current_layer == -1) dxf_current_layer = i;
    return i;
}

int64_t dxf_sink_layer_bytes() { return int64_t{dxf_sink_layer_total} * 32; }

int32_t dxf_sink_find_layer(const char* name) {
    auto it = layer_index.find(dxf_name_key(name));
    return it == layer_index.end() ? -1 : it->second;
}

void dxf_sink_name_layer(int32_t i, const char* name) {
    if (i < 0 || i >= dxf_sink_layer_total) return;
    unindex_name(i);
    text_copy(dxf_layer_names[i], name, dxf_layer_name_size);
    layer_keys[static_cast<size_t>(i)] = dxf_name_key(name);
    index_name(i);
}

void dxf_sink_set_layer(int32_t layer, int32_t* var) {
    if (var) *var = layer;
}

void dxf_append_int(std::string& line, int32_t n) {
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room; it
    // writes no terminator, hence the append by range.
    char digits[12];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    line.append(digits, r.ptr);
}

void dxf_sink_begin_polygon(int32_t layer, int32_t last) {
    if (layer == -1) layer = dxf_current_layer == -1 ? 0 : dxf_current_layer;
    poly_line.assign("o\t");
    dxf_append_int(poly_line, layer);
    poly_line += '\t';
    // last is the index of the last vertex: 3 for a quad writes a count of 4.
    dxf_append_int(poly_line, last + 1);
    poly_line += '\t';
    dxf_polygon_total += 1;
}

void dxf_sink_vertex(const vec3& point) {
    vec3 p;
    mat4_transform_point(p, dxf_block_matrix, point);
    // Scaling follows the block transform, so the block's offsets are scaled too.
    if (dxf_unit_factor != 1) {
        p.x *= dxf_unit_factor;
        p.y *= dxf_unit_factor;
        p.z *= dxf_unit_factor;
    }
    int32_t n = -1;
    if (!import_merge_vertex(p.x, p.y, p.z, &n)) {
        // Transformed or scaled out of the range of a number.
        dxf_malformed();
    }
    dxf_append_int(poly_line, n);
    poly_line += ' ';
}

void dxf_sink_end_polygon() {
    poly_line += '\n';
    if (dxf_poly_file && !dxf_poly_file->write(poly_line.data(), poly_line.size())) {
        err_format(2);
        read_fail(2);
    }
}
