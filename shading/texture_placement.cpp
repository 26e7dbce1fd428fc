// Placing an image map on a material: axes from a picked face, centring and fitting on the material's
// box, and a new map from a saved mapping.
#include <cmath>

#include "core/matrix.h"
#include "core/messages.h"
#include "materials/selection.h"
#include "render/camera.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "shading/texture.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"

namespace {

constexpr int alert_picture_missing = 14;
constexpr int32_t projection_cylinder = 1; // 'C'
constexpr int32_t projection_plane = 8;    // 'P'
constexpr int32_t projection_main_axis = 16; // 'M'

double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The signed unit vector of the dominant axis; a negative zero counts as negative.
vec3 dominant_axis(const vec3& n) {
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax > ay && ax > az) return {std::signbit(n.x) ? -1.0 : 1.0, 0, 0};
    if (ay > ax && ay > az) return {0, std::signbit(n.y) ? -1.0 : 1.0, 0};
    return {0, 0, std::signbit(n.z) ? -1.0 : 1.0};
}

// The box of the current material, or null.
const material_box* current_box() {
    if (cur_material_index < 0 || cur_material_index >= material_count) return nullptr;
    return &material_boxes[static_cast<size_t>(cur_material_index)];
}

} // namespace

void tex_map_axes_from_face(const hit_record* hit, tree_map* node) {
    if (!hit || !node || !scene_face_array || hit->face < 0 || hit->face > vm_last(scene_face_array)) return;
    const scene_face& f = *vm_elem<scene_face>(scene_face_array, hit->face);
    vec3 n{f.normal[0], f.normal[1], f.normal[2]};
    if (n.x == node->normal.x && n.y == node->normal.y && n.z == node->normal.z) return;
    // A face seen from behind is mapped from the side the camera sees.
    if (dot(n, cam_dir) > 0) n = {-n.x, -n.y, -n.z};
    if (node->projection == projection_main_axis) n = dominant_axis(n);
    node->normal = n;

    vec3 up = cam_up, u, v;
    vec3_cross(up, n, u);
    if (dot(u, u) < 0.00001) {
        // An up vector along the normal gives no u axis: turn it to another axis.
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

void tex_map_center() {
    vec3* o = sel_map_get_position();
    const material_box* box = current_box();
    if (!o || !box) return;
    vec3 u{}, v{};
    sel_map_get_axes(&u, &v);
    const vec3 d{(box->min.x + box->max.x) * 0.5 - o->x, (box->min.y + box->max.y) * 0.5 - o->y,
                 (box->min.z + box->max.z) * 0.5 - o->z};
    const double du = dot(u, d), dv = dot(v, d);
    *o = {o->x + du * u.x, o->y + du * u.y, o->z + du * u.z};
    *o = {o->x + dv * v.x, o->y + dv * v.y, o->z + dv * v.z};
}

void tex_map_fit() {
    const material_box* box = current_box();
    if (!cur_map_node || cur_map_node->kind != 'm' || !cur_texture || !box) return;
    const auto* node = static_cast<const tree_map*>(cur_map_node);
    // Without a size the image has no aspect to keep.
    if (cur_texture->width < 1 || cur_texture->height < 1) return;
    vec3 u{}, v{};
    sel_map_get_axes(&u, &v);
    vec3 hi = box->max, lo = box->min;
    view_vec_reject(hi, node->normal);
    view_vec_reject(lo, node->normal);
    double du = std::fabs(dot(u, hi) - dot(u, lo));
    double dv = std::fabs(dot(v, hi) - dot(v, lo));
    if (!(node->map_flags & MAP_FREE_ASPECT)) {
        const double a = static_cast<double>(cur_texture->width) / cur_texture->height;
        // A flat box is as wide as any image on it: both sides come out 0, as the ratio would make them.
        if (dv == 0) du = 0;
        else if (du / dv >= a) du = a * dv;
        else dv = du / a;
    }
    sel_map_set_size(&du, &dv);
    sel_map_set_base_size(du, dv);
}

int tex_apply_saved_mapping(saved_mapping mapping) {
    const hit_record* hit = mapping.hit;
    if (!hit || hit->material >= material_count) return 0;
    // The record keeps 31 characters of a name: a longer one would be cut to another file's name.
    const bool fits = mapping.name.size() < static_cast<size_t>(texture_name_size);
    const int32_t index =
        fits ? tex_add(mapping.name.c_str(), mapping.folder_number, mapping.folder_path.c_str()) : -1;
    if (!fits || !tex_load(index)) {
        err_format(alert_picture_missing, mapping.name.c_str());
        err_alert(0);
        // Nobody holds the registration, and a failed record is never tried again while it is held.
        tex_release(index);
        return 0;
    }
    material& m = material_table[hit->material];
    auto* node = static_cast<tree_map*>(tree_new_node('m'));
    node->texture = index;
    node->child = m.tree;
    m.tree = node;
    m.map_list_sel = 0;

    sel_set_material(hit->material);
    sel_derive_node_pointers();
    tex_map_axes_from_face(hit, node);
    node->origin = {hit->hit[0], hit->hit[1], hit->hit[2]};
    if (!mapping.keep_aspect) sel_map_set_flag(MAP_FREE_ASPECT);
    if (mapping.fit) {
        tex_map_center();
        tex_map_fit();
        mapping.size_u = node->size_u;
        mapping.size_v = node->size_v;
    } else {
        sel_map_set_size(&mapping.size_u, &mapping.size_v);
        sel_map_set_base_size(mapping.size_u, mapping.size_v);
    }
    sel_map_set_gap(&mapping.gap_u, &mapping.gap_v);
    sel_map_set_base_gap(mapping.gap_u > 0 ? mapping.gap_u : mapping.size_u,
                         mapping.gap_v > 0 ? mapping.gap_v : mapping.size_v);
    node->projection = (hit->flags & HIT_SMOOTH) ? projection_cylinder : projection_plane;
    ui_mark_selection_dirty();
    return 1;
}
