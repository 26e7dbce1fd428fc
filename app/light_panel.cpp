#include "app/light_panel.h"

#include "core/math.h"
#include "scene/scene_model.h"

void light_update_direction(light* l) {
    vec3 d{l->pos.x - l->target.x, l->pos.y - l->target.y, l->pos.z - l->target.z};
    double dd = d.x * d.x + d.y * d.y + d.z * d.z;
    if (l->kind == LIGHT_SPOT && l->h_falloff != 10) l->h_dist = dd;
    // Beyond the float range the length has no float form; such a light keeps no direction.
    double r = dd <= 3.4028234663852886e38 ? math_rsqrt(static_cast<float>(dd)) : 0;
    l->dir = {d.x * r, d.y * r, d.z * r};
}
