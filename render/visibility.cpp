#include "render/visibility.h"

#include "render/camera.h"
#include "render/ray.h"

int view_width = 192;
int view_height = 144;

paged_array* pixel_hits = nullptr;
int32_t* pixel_first_hit = nullptr;
std::array<uint32_t*, material_table_size> material_masks{};
uint32_t* background_mask = nullptr;

// The pass comes with the renderer; until then there is nothing to redo.
void rt_redo_visibility(int) {}

void rt_hit_load(const hit_record* h, ray* r) {
    r->dir = {h->dir[0], h->dir[1], h->dir[2]};
    r->hit = {h->hit[0], h->hit[1], h->hit[2]};
    r->normal = {h->normal[0], h->normal[1], h->normal[2]};
    r->origin = cam_eye;
    r->face = nullptr;
    r->face_index = h->face;
    r->dist = 0;
    r->tree = material_table[h->material].tree;
    r->shading = nullptr;
    r->flags = h->flags & HIT_SMOOTH ? RAY_SMOOTH : 0;
}

void rt_hit_store(const ray* r, hit_record* h) {
    if (r->face) h->material = static_cast<uint8_t>(r->face->material);
    h->face = r->face_index;
    h->hit = {static_cast<float>(r->hit.x), static_cast<float>(r->hit.y), static_cast<float>(r->hit.z)};
    h->normal = {static_cast<float>(r->normal.x), static_cast<float>(r->normal.y), static_cast<float>(r->normal.z)};
    h->dir = {static_cast<float>(r->dir.x), static_cast<float>(r->dir.y), static_cast<float>(r->dir.z)};
    h->flags = static_cast<uint8_t>((h->flags & ~HIT_SMOOTH) | (r->flags & RAY_SMOOTH ? HIT_SMOOTH : 0));
}
