/*
 * Holds the scene's shared tables and prepares, measures and records what loading puts in them.
 * db_new_materials resets records past the current count and turns their boxes inside out, so that
 * db_bbox_add_point can grow them from the first point on. The arcsine table is built on first
 * need by db_add_facet and kept until freed.
 */
#include "scene/scene_model.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "core/messages.h"

paged_array* scene_vertex_array = nullptr;
paged_array* scene_face_array = nullptr;
paged_array* vertex_block_array = nullptr;
int32_t scene_face_count = -1;

std::array<material, material_table_size> material_table{};
int32_t material_count = 0;
std::array<material_box, material_table_size> material_boxes{};
std::array<int32_t, material_table_size> material_face_counts{};

std::array<light, light_table_size> light_table{};
int32_t light_count = 0;

std::array<scene_file, scene_file_table_size> scene_file_table{};
int32_t scene_file_count = 0;

double* db_angle_table = nullptr;

void db_new_materials(int32_t n) {
    if (n < 1) return;
    // Compared by subtraction, since material_count + n could overflow for a huge n.
    if (n > material_table_size - material_count) {
        err_fatal("MAX_MATERIALS too small");
        return;
    }
    for (int32_t i = material_count; i < material_count + n; ++i) {
        material_boxes[i] = {{1e10, 1e10, 1e10}, {-1e10, -1e10, -1e10}};
        material& m = material_table[i];
        m = material{};
        m.file = -1;
        // Hit record 0 is a real hit, so a fresh record must not name it.
        m.pick_pixel = -1;
        m.smooth_threshold = -1.0;
        m.tex_scale = 1.0;
    }
}

void db_bbox_add_point(int32_t m, const vec3& p) {
    // Checked against the table size, not material_count, which the caller may not have raised
    // yet.
    if (m < 0 || m >= material_table_size) {
        err_fatal("db_bbox_add_point: no such material");
        return;
    }
    material_box& b = material_boxes[m];
    if (p.x < b.min.x) b.min.x = p.x;
    if (p.x > b.max.x) b.max.x = p.x;
    if (p.y < b.min.y) b.min.y = p.y;
    if (p.y > b.max.y) b.max.y = p.y;
    if (p.z < b.min.z) b.min.z = p.z;
    if (p.z > b.max.z) b.max.z = p.z;
}

void db_angle_table_init() {
    if (db_angle_table) return;
    db_angle_table = static_cast<double*>(mem_alloc(db_angle_table_size * sizeof(double)));
    double x = -1;
    for (int32_t i = 0; i < db_angle_table_size; ++i) {
        double a = std::asin(x);
        // Negative sines are shifted up by a quarter turn: -0.5 gives -0.5236, stored as 1.0472.
        if (a < 0) a += 1.5707963267948966;
        db_angle_table[i] = a;
        x += 0.002;
        // The added steps gather rounding error, and asin of a value above 1 would be NaN.
        if (x > 1) x = 1;
    }
}

void db_angle_table_free() {
    mem_free(db_angle_table);
    db_angle_table = nullptr;
}

int32_t scene_file_add(const scene_file& f) {
    int32_t slot = scene_file_count;
    scene_file_table[slot] = f;
    if (scene_file_count < scene_file_table_size - 1) ++scene_file_count;
    return slot;
}
