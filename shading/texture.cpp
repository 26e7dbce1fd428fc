#include "shading/texture.h"

#include <cstring>

#include <cmath>
#include <string>

#include "core/colour_models.h"
#include "core/convert.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/matrix.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/strings.h"
#include "images/image_file.h"
#include "materials/selection.h"
#include "render/camera.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"
#include "ui/platform/cursor.h"
#include "ui/status_line.h"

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

namespace {

constexpr int alert_picture_missing = 14;
constexpr int alert_unreadable_picture = 9;
constexpr int label_loading_texture = 88;

void status_alert(int n, const char* name) {
    err_format(n, name);
    status_show_text(1, 1, 0);
}

// The image's size, or 0 after its alert. The pixels and their tiles come with the texel lookup.
int read_image(texture& t) {
    if (!folder_enter(t.folder_number, t.folder_path) || !file_is_plain_name(t.name)) {
        status_alert(alert_picture_missing, t.name);
        return 0;
    }
    const std::string actual = file_actual_name(t.name);
    const int fd = actual.empty() ? -1 : fio_open(actual.c_str(), fio_read_only);
    if (fd < 0) {
        status_alert(alert_picture_missing, t.name);
        return 0;
    }
    fio_close(fd);
    int width = 0, height = 0;
    if (!img_probe_size(nullptr, actual.c_str(), nullptr, 0, nullptr, &width, &height)) {
        status_alert(alert_unreadable_picture, t.name);
        return 0;
    }
    msg_format(label_loading_texture, t.name);
    status_show_text(0, 0, 1);
    t.width = width;
    t.height = height;
    return 1;
}

} // namespace

int tex_load(int32_t index) {
    texture* t = tex_record(index);
    if (!t || (t->flags & TEX_FAILED)) return 0;
    if (t->flags & TEX_LOADED) return 1;
    cursor_busy(1);
    const int ok = read_image(*t);
    folder_enter_resource();
    cursor_busy(0);
    t->flags |= ok ? TEX_LOADED : TEX_FAILED;
    return ok;
}

void tex_release(int32_t index) {
    texture* t = tex_record(index);
    if (!t) return;
    if (--t->refs > 0) return;
    *t = texture{};
    t->flags = TEX_FREE;
    --texture_table.used;
}

void tex_free_all() {
    for (int32_t i = 0; i < texture_table.capacity; ++i) {
        texture& t = texture_table.records[i];
        if (t.flags & TEX_FREE) continue;
        t = texture{};
        t.flags = TEX_FREE;
    }
    texture_table.used = 0;
}

namespace {

// The camera's viewing direction; kept with the camera once the view is built.
vec3 camera_direction() {
    vec3 d{cam_target.x - cam_eye.x, cam_target.y - cam_eye.y, cam_target.z - cam_eye.z};
    vec3_normalize(d);
    return d;
}

// The signed unit vector of the dominant axis; a negative zero counts as negative.
vec3 dominant_axis(const vec3& n) {
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax > ay && ax > az) return {std::signbit(n.x) ? -1.0 : 1.0, 0, 0};
    if (ay > ax && ay > az) return {0, std::signbit(n.y) ? -1.0 : 1.0, 0};
    return {0, 0, std::signbit(n.z) ? -1.0 : 1.0};
}

} // namespace

void tex_map_axes_from_face(const hit_record* hit, tree_map* node) {
    if (!hit || !node || !scene_face_array || hit->face < 0 || hit->face > vm_last(scene_face_array)) return;
    const scene_face& f = *vm_elem<scene_face>(scene_face_array, hit->face);
    vec3 n{f.normal[0], f.normal[1], f.normal[2]};
    if (n.x == node->normal.x && n.y == node->normal.y && n.z == node->normal.z) return;
    const vec3 dir = camera_direction();
    if (n.x * dir.x + n.y * dir.y + n.z * dir.z > 0) n = {-n.x, -n.y, -n.z};
    if (node->projection == 16) n = dominant_axis(n);
    node->normal = n;

    vec3 up = cam_up, u, v;
    vec3_cross(up, n, u);
    if (u.x * u.x + u.y * u.y + u.z * u.z < 0.00001) {
        up = {up.z, up.x, up.y};
        if (up.x != 0) up.x = -up.x;
        else if (up.y != 0) up.y = -up.y;
        else if (up.z != 0) up.z = -up.z;
        else up = {0, 0, 1};
        vec3_cross(up, n, u);
    }
    vec3_normalize(u);
    vec3_cross(u, n, v);
    vec3_normalize(v);
    node->u_axis = node->rot_u = u;
    node->v_axis = node->rot_v = v;
    sel_map_rotate_axes(node);
    ui_mark_selection_dirty();
}

int32_t tex_colour_blend_grey(const rgb_triple* in, double x, rgb_triple* out) {
    if (!in || !out) return 0;
    auto blend = [x](int32_t c) { return double_to_i32(x * c + (1 - x) * 127); };
    rgb_triple r{blend(in->red), blend(in->green), blend(in->blue)};
    *out = r;
    return out->blue;
}
