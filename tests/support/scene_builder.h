// Small scenes for the renderer's tests, made through the scene model's own operations (db_new_materials,
// db_add_facet, the light rules of the reader), so that every derived field is what loading would give.
//
// The scene model's normal faces the side from which a face's corners turn clockwise; build_triangle keeps
// the order it is given, the shapes order their corners so that normals face outward.
#pragma once

#include <cstdint>

#include "core/colour_models.h"
#include "core/matrix.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"

// A shading record as a new leaf holds it, with this diffuse colour and its flags derived.
shading build_shade(rgb_triple diffuse);
// A material whose tree is one leaf; the material flags follow the leaf as the reader derives them.
int32_t build_material(const char* name, const shading& shade, double smooth_threshold = -1.0);
int32_t build_material(const char* name, rgb_triple diffuse, double smooth_threshold = -1.0);
// A material that owns `tree`.
int32_t build_material_with_tree(const char* name, tree_node* tree, double smooth_threshold = -1.0);

int32_t build_vertex(const vec3& p);
// One face with the vertices in this order; its index, or -1 when the model dropped it as degenerate.
int32_t build_triangle(int32_t m, int32_t a, int32_t b, int32_t c, bool smooth = false);
// Two faces over corners given counter-clockwise as seen from the side the normal is to face.
void build_quad(int32_t m, const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3, bool smooth = false);
// Twelve faces, normals outward.
void build_box(int32_t m, const vec3& lo, const vec3& hi);
// A latitude-longitude sphere (rings >= 2 bands, segments >= 3), normals outward; neighbouring faces
// share their vertices, so smooth faces smooth across them.
void build_sphere(int32_t m, const vec3& centre, double radius, int rings, int segments, bool smooth = true);

struct built_light {
    uint8_t kind = LIGHT_POINT;
    vec3 pos{0, 0, 0};
    vec3 target{0, 0, 0};
    rgb_triple colour{255, 255, 255};
    double cone_deg = 20;
    double cone_soft = 0.5;
    double shadow_density = 0.8;
    bool shadows = false;
};
int32_t build_light(const built_light& l);

// As a load ends: the scene's box, unset thresholds taken as no smoothing, one scene file over everything.
void build_finish();
