#include "shading/texture.h"

#include <cstring>

#include "core/colour_models.h"
#include "core/convert.h"
#include "core/memory.h"
#include "core/strings.h"

texture_table_rec texture_table{nullptr, 0, 0};

namespace {

void copy_text(char* dst, const char* src, size_t size) {
    size_t n = src ? std::strlen(src) : 0;
    if (n > size - 1) n = size - 1;
    if (n) std::memcpy(dst, src, n);
    dst[n] = 0;
}

void grow_table() {
    int32_t cap = texture_table.capacity + texture_table_step;
    auto* grown = static_cast<texture*>(mem_alloc(sizeof(texture) * static_cast<size_t>(cap)));
    if (texture_table.capacity)
        std::memcpy(grown, texture_table.records, sizeof(texture) * static_cast<size_t>(texture_table.capacity));
    for (int32_t i = texture_table.capacity; i < cap; ++i) {
        grown[i] = texture{};
        grown[i].flags = TEX_FREE;
    }
    mem_free(texture_table.records);
    texture_table.records = grown;
    texture_table.capacity = cap;
}

} // namespace

texture* tex_find(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = 0; i < texture_table.capacity; ++i) {
        texture& t = texture_table.records[i];
        if (!(t.flags & TEX_FREE) && text_compare_nocase(t.name, name) == 0) return &t;
    }
    return nullptr;
}

texture* tex_record(int32_t index) {
    if (index < 0 || index >= texture_table.capacity) return nullptr;
    texture& t = texture_table.records[index];
    return (t.flags & TEX_FREE) ? nullptr : &t;
}

int32_t tex_add(const char* name, int32_t folder_number, const char* folder_path) {
    if (texture* t = tex_find(name)) {
        ++t->refs;
        return static_cast<int32_t>(t - texture_table.records);
    }
    int32_t slot = 0;
    while (slot < texture_table.capacity && !(texture_table.records[slot].flags & TEX_FREE)) ++slot;
    if (slot == texture_table.capacity) grow_table();
    texture& t = texture_table.records[slot];
    t = texture{};
    copy_text(t.name, name, sizeof t.name);
    copy_text(t.folder_path, folder_path, sizeof t.folder_path);
    t.folder_number = folder_number;
    t.refs = 1;
    ++texture_table.used;
    return slot;
}

// Reading the image itself comes with the image loader; until then only a loaded record is available.
int tex_load(int32_t index) {
    texture* t = tex_record(index);
    return t && (t->flags & TEX_LOADED) ? 1 : 0;
}

void tex_release(int32_t index) {
    texture* t = tex_record(index);
    if (!t) return;
    if (--t->refs > 0) return;
    *t = texture{};
    t->flags = TEX_FREE;
    --texture_table.used;
}

int32_t tex_colour_blend_grey(const rgb_triple* in, double x, rgb_triple* out) {
    if (!in || !out) return 0;
    auto blend = [x](int32_t c) { return double_to_i32(x * c + (1 - x) * 127); };
    rgb_triple r{blend(in->red), blend(in->green), blend(in->blue)};
    *out = r;
    return out->blue;
}
