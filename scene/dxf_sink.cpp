#include "scene/dxf_sink.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/strings.h"
#include "scene/dxf_entities.h"

char (*dxf_layer_names)[32] = nullptr;
int32_t dxf_sink_layer_total = 0;
int32_t dxf_current_layer = -1;
int32_t dxf_polygon_total = 0;

namespace {

int32_t layer_capacity = 0;
// Name (as stored) to the lowest layer of that name: the table's own lookup, without its linear walk.
std::unordered_map<std::string, int32_t> layer_index;

std::string stored_form(const char* name) {
    char cut[dxf_layer_name_size];
    text_copy(cut, name, sizeof cut);
    return cut;
}

void index_name(int32_t i) {
    auto [it, fresh] = layer_index.emplace(dxf_layer_names[i], i);
    if (!fresh && it->second > i) it->second = i;
}

void unindex_name(int32_t i) {
    auto it = layer_index.find(dxf_layer_names[i]);
    if (it == layer_index.end() || it->second != i) return;
    layer_index.erase(it);
    for (int32_t j = i + 1; j < dxf_sink_layer_total; ++j)
        if (std::strcmp(dxf_layer_names[j], dxf_layer_names[i]) == 0) {
            layer_index.emplace(dxf_layer_names[j], j);
            break;
        }
}

} // namespace

void dxf_sink_reset() {
    dxf_sink_layer_total = 0;
    dxf_current_layer = -1;
    dxf_polygon_total = 0;
    layer_index.clear();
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
    index_name(i);
    if (dxf_current_layer == -1) dxf_current_layer = i;
    return i;
}

int64_t dxf_sink_layer_bytes() { return int64_t{dxf_sink_layer_total} * 32; }

int32_t dxf_sink_find_layer(const char* name) {
    auto it = layer_index.find(stored_form(name));
    return it == layer_index.end() ? -1 : it->second;
}

void dxf_sink_name_layer(int32_t i, const char* name) {
    if (i < 0 || i >= dxf_sink_layer_total) return;
    unindex_name(i);
    text_copy(dxf_layer_names[i], name, dxf_layer_name_size);
    index_name(i);
}

void dxf_sink_set_layer(int32_t layer, int32_t* var) {
    if (var) *var = layer;
}
