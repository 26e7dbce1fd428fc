/*
 * Appends materials, vertices, faces and lights straight to the scene's global tables, so a test
 * has a scene without reading a file. A material comes first, because faces name it by index; the
 * shapes then make vertices and pass them in threes to build_triangle, which adds the face and
 * grows the material's box. build_finish comes last: it merges those boxes into scene_bbox and
 * records one scene file whose ranges end at the current ends of the tables, so faces added
 * afterwards are counted in neither.
 */
#include "scene_builder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "app/light_panel.h"
#include "core/paged_array.h"
#include "core/strings.h"
#include "scene/open_queue.h"
#include "scene/tree_lines.h"

// A leaf is made only to lend its default shading, which is copied out before the leaf is freed.
// The flags are derived last, so that they see the new diffuse colour.
shading build_shade(rgb_triple diffuse) {
    auto* leaf = static_cast<tree_leaf*>(tree_new_node('e'));
    shading s = leaf->shade;
    tree_free(leaf);
    s.diffuse = diffuse;
    db_shading_flags(s);
    return s;
}

// The new material takes the slot at the old count. The tree is stored by pointer, not copied, and
// no material flags are derived from it here; the leaf overloads do that themselves.
int32_t build_material_with_tree(const char* name, tree_node* tree, double smooth_threshold) {
    db_new_materials(1);
    const int32_t m = material_count++;
    material& mat = material_table[m];
    text_copy(mat.name, name, material_name_size);
    mat.smooth_threshold = smooth_threshold;
    mat.tree = tree;
    return m;
}

int32_t build_material(const char* name, const shading& shade, double smooth_threshold) {
    auto* leaf = static_cast<tree_leaf*>(tree_new_node('e'));
    leaf->shade = shade;
    db_shading_flags(leaf->shade);
    const int32_t m = build_material_with_tree(name, leaf, smooth_threshold);
    const int32_t f = leaf->shade.flags;
    // Added to the flags already there. A leaf that transmits and refracts but does not reflect
    // gives MAT_TRANSPARENT and MAT_REFRACTIVE only.
    material_table[m].flags |= (f & SHADE_TRANSMIT ? MAT_TRANSPARENT : 0) | (f & SHADE_REFLECT ? MAT_REFLECTIVE : 0) |
                               (f & SHADE_REFRACT ? MAT_REFRACTIVE : 0);
    return m;
}

int32_t build_material(const char* name, rgb_triple diffuse, double smooth_threshold) {
    return build_material(name, build_shade(diffuse), smooth_threshold);
}

int32_t build_vertex(const vec3& p) {
    scene_vertex v{};
    v.pos = p;
    // Index 0 is a real face, so the zeros of v{} would tie the vertex to it; -1 stands for no
    // face and no block.
    v.faces.fill(-1);
    v.next_block = v.last_block = -1;
    vm_append_copy(scene_vertex_array, &v);
    return vm_last(scene_vertex_array);
}

namespace {

vec3 position(int32_t v) { return vm_elem<scene_vertex>(scene_vertex_array, v)->pos; }

// a, b, c counter-clockwise seen from the side the normal is to face.
void facing(int32_t m, int32_t a, int32_t b, int32_t c, bool smooth) { build_triangle(m, a, c, b, smooth); }

} // namespace

int32_t build_triangle(int32_t m, int32_t a, int32_t b, int32_t c, bool smooth) {
    const vec3 P = position(a), Q = position(b), R = position(c);
    // A dropped face shows only in the array not having grown. The return then comes before the
    // box, the flag and the count are touched.
    const int32_t before = vm_last(scene_face_array);
    db_add_facet(m, a, b, c, P, Q, R, smooth ? 1 : 0);
    if (vm_last(scene_face_array) == before) return -1;
    for (const vec3& p : {P, Q, R}) db_bbox_add_point(m, p);
    material_table[m].flags |= MAT_HAS_FACES;
    scene_face_count = vm_last(scene_face_array) + 1;
    return vm_last(scene_face_array);
}

void build_quad(int32_t m, const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3, bool smooth) {
    const int32_t a = build_vertex(p0), b = build_vertex(p1), c = build_vertex(p2), d = build_vertex(p3);
    // facing swaps the last two corners, so the quad 0, 1, 2, 3 becomes the faces 0, 2, 1 and 0,
    // 3, 2, which share the diagonal from 0 to 2.
    facing(m, a, b, c, smooth);
    facing(m, a, c, d, smooth);
}

void build_box(int32_t m, const vec3& lo, const vec3& hi) {
    // Corner k + 4 lies above corner k. Each side makes four vertices of its own, 24 in all, so no
    // two sides share one.
    const vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                       {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    build_quad(m, c[0], c[3], c[2], c[1]); // -z
    build_quad(m, c[4], c[5], c[6], c[7]); // +z
    build_quad(m, c[0], c[1], c[5], c[4]); // -y
    build_quad(m, c[3], c[7], c[6], c[2]); // +y
    build_quad(m, c[0], c[4], c[7], c[3]); // -x
    build_quad(m, c[1], c[2], c[6], c[5]); // +x
}

void build_sphere(int32_t m, const vec3& centre, double radius, int rings, int segments, bool smooth) {
    auto at = [&](double theta, double phi) {
        return vec3{centre.x + radius * std::sin(theta) * std::cos(phi), centre.y + radius * std::cos(theta),
                    centre.z + radius * std::sin(theta) * std::sin(phi)};
    };
    const int32_t top = build_vertex(at(0, 0));
    // The poles are single vertices, and between them lie rings - 1 circles of vertices starting
    // at this index. With 4 rings and 8 segments that makes 26 vertices and 48 faces.
    const int32_t first = vm_last(scene_vertex_array) + 1;
    for (int i = 1; i < rings; ++i)
        for (int j = 0; j < segments; ++j)
            build_vertex(at(std::numbers::pi * i / rings, 2 * std::numbers::pi * j / segments));
    const int32_t bottom = build_vertex(at(std::numbers::pi, 0));
    // The remainder closes each circle: with 8 segments, ring(1, 8) is ring(1, 0) again, so the
    // seam has no doubled vertices.
    auto ring = [&](int i, int j) { return first + (i - 1) * segments + (j % segments); };
    // Every corner list below runs counter-clockwise seen from outside.
    for (int j = 0; j < segments; ++j) {
        facing(m, top, ring(1, j + 1), ring(1, j), smooth);
        // With 2 rings this loop does not run, and the two caps meet along the single circle.
        for (int i = 1; i + 1 < rings; ++i) {
            facing(m, ring(i, j), ring(i, j + 1), ring(i + 1, j + 1), smooth);
            facing(m, ring(i, j), ring(i + 1, j + 1), ring(i + 1, j), smooth);
        }
        facing(m, bottom, ring(rings - 1, j), ring(rings - 1, j + 1), smooth);
    }
}

int32_t build_light(const built_light& d) {
    const int32_t i = light_count++;
    light& l = light_table[i];
    l = light{};
    std::snprintf(l.name, sizeof l.name, "light %d", i);
    l.kind = d.kind;
    l.pos = d.pos;
    l.target = d.target;
    l.colour = d.colour;
    l.cone_deg = d.cone_deg;
    l.cone_soft = d.cone_soft;
    // The cone angle is in degrees and is turned to radians first; the default of 20 gives a
    // cosine of about 0.94.
    l.cone_cos = std::cos(l.cone_deg * 0.017453293);
    l.shadow_density = d.shadow_density;
    l.h_falloff = 10;
    l.shadows = d.shadows ? 1 : 0;
    l.flags = LIGHT_ON;
    if (l.shadow_density < 1) l.flags |= LIGHT_DENSITY;
    if (l.colour.red == l.colour.green && l.colour.green == l.colour.blue) l.flags |= LIGHT_GREY;
    // A black light also has equal channels, so it keeps LIGHT_GREY while losing LIGHT_ON.
    if (l.colour.red == 0 && l.colour.green == 0 && l.colour.blue == 0) l.flags &= static_cast<uint8_t>(~LIGHT_ON);
    // Comes after pos and target are filled in, since the direction follows from them.
    light_update_direction(&l);
    return i;
}

void build_finish() {
    // Starts inside out, so that the first box replaces both ends. With no materials it stays that
    // way.
    scene_bbox = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
    for (int32_t i = 0; i < material_count; ++i) {
        const material_box& b = material_boxes[i];
        const double lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
        for (size_t k = 0; k < 3; ++k) {
            scene_bbox[k] = std::fmin(scene_bbox[k], lo[k]);
            scene_bbox[k + 3] = std::fmax(scene_bbox[k + 3], hi[k]);
        }
        if (material_table[i].smooth_threshold == -1) material_table[i].smooth_threshold = 1.0;
    }
    scene_file f{};
    std::strcpy(f.name, "built");
    std::strcpy(f.save_name, "built");
    f.kind = SF_DATABASE;
    f.first_vertex = 0;
    f.last_vertex = vm_last(scene_vertex_array);
    f.first_face = 0;
    f.last_face = vm_last(scene_face_array);
    f.first_material = 0;
    // One past the last material, whereas last_vertex and last_face name the last element itself:
    // 2 materials and 12 faces give 2 and 11.
    f.end_material = material_count;
    scene_file_add(f);
}
