// The polygon clipper of both scan converters.
#include <cmath>

#include "render/final_render.h"
#include "scene/open_queue.h"

namespace {

constexpr int plane_count = 5;

// Signed distance to a plane, inside when not negative.
double distance(const vec3& p, int plane, double near) {
    switch (plane) {
    case 0: return p.x + p.z;
    case 1: return p.z - p.x;
    case 2: return p.y + p.z;
    case 3: return p.z - p.y;
    default: return p.z - near;
    }
}

// The clipped coordinate is set exactly on the plane, so that later planes see it there.
void put_on_plane(vec3& p, int plane, double near) {
    switch (plane) {
    case 0: p.x = -p.z; break;
    case 1: p.x = p.z; break;
    case 2: p.y = -p.z; break;
    case 3: p.y = p.z; break;
    default: p.z = near; break;
    }
}

bool finite(const vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

// The side planes alone keep points at the eye for a facet whose plane passes through it (a camera
// standing on a floor), where 1 / z is infinite. A depth a billionth of the scene's largest side cuts
// them off and changes nothing a pixel can show.
double final_near_depth() {
    const auto& b = scene_bbox;
    double size = 0;
    for (size_t k = 0; k < 3; ++k) {
        const double side = b[k + 3] - b[k];
        if (std::isfinite(side) && side > size && side < 1e29) size = side;
    }
    return 1e-9 * (size > 0 ? size : 1.0);
}

int final_clip_polygon(final_polygon& polygon, int32_t& count) {
    if (count < 3 || count > final_clip_max_points) {
        count = 0;
        return 0;
    }
    for (int32_t k = 0; k < count; ++k) {
        if (!finite(polygon[static_cast<size_t>(k)])) {
            count = 0;
            return 0;
        }
    }
    const double near = final_near_depth();
    bool clipped = false;
    // A convex polygon gains at most one point a plane; the room beyond catches rounding on slivers,
    // which are dropped.
    std::array<vec3, 2 * final_clip_max_points> out;
    for (int plane = 0; plane < plane_count; ++plane) {
        int32_t n = 0;
        for (int32_t k = 0; k < count; ++k) {
            const vec3& p = polygon[static_cast<size_t>(k)];
            const vec3& q = polygon[static_cast<size_t>(k + 1 < count ? k + 1 : 0)];
            const double dp = distance(p, plane, near), dq = distance(q, plane, near);
            if (dp >= 0) out[static_cast<size_t>(n++)] = p;
            if ((dp >= 0) != (dq >= 0)) {
                const double t = dp / (dp - dq);
                vec3 cut{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
                put_on_plane(cut, plane, near);
                out[static_cast<size_t>(n++)] = cut;
                clipped = true;
            }
        }
        if (n < 3 || n > final_clip_max_points) {
            count = 0;
            return 0;
        }
        for (int32_t k = 0; k < n; ++k) polygon[static_cast<size_t>(k)] = out[static_cast<size_t>(k)];
        count = n;
    }
    return clipped ? 2 : 1;
}
