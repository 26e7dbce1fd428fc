// A tracer for the tests of the ray shading, so that whole images are checked without the scan-line
// renderer: each grid pixel gets the final renderer's primary ray (view_primary_dir from cam_eye, range
// 1e30, depths 0, weight 255), its first face is found by a loop over every face, rt_hit_on_polygon gives
// the hit as the final renderer takes it, and rt_shade_ray the colour. The camera is made current for the
// grid as a final render makes it. Each image is also written as a Targa file under the build folder for
// a person to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/colour_models.h"
#include "render/background.h"
#include "render/ray.h"
#include "render/ray_shading.h"

struct traced_pixel {
    int32_t face; // -1: the ray met nothing and has the background colour
    ray r;        // as the shading left it: the hit, the normal turned toward the ray, colour, pass colour
};

struct traced_image {
    int width = 0, height = 0;
    std::vector<traced_pixel> pixels; // row 0 at the bottom

    const traced_pixel& at(int i, int r) const { return pixels[static_cast<size_t>(r) * size_t(width) + size_t(i)]; }
    rgb_triple colour(int i, int r) const { return at(i, r).r.colour; }
};

// The closest face along the ray within its range (faces of hidden materials left out), -1 for none.
int32_t tracer_first_face(const ray& r);
// The hit on face f as a sample has it, the face locked in its page until tracer_release(page).
int32_t tracer_take_face(ray& r, int32_t f);
void tracer_release(int32_t page);
// Shades one ray as a sample of the final renderer: the first face, locked while it is shaded, or the
// background. Gives the face.
int32_t tracer_shade(ray& r);
// The same with the shadows and children of the shading answered by the policy.
template <class P>
int32_t tracer_shade_with(ray& r, P& p) {
    const int32_t f = tracer_first_face(r);
    if (f < 0) {
        bg_ray_colour(&r);
        return -1;
    }
    const int32_t page = tracer_take_face(r, f);
    rt_shade_ray_with(&r, p);
    tracer_release(page);
    return f;
}
// A w x h picture of the current scene from the current camera, also written to
// tracer_picture_path(name).
traced_image tracer_render(int w, int h, const std::string& name = "");
// traced/<test suite>.<test>[.<name>].tga under the build folder.
std::string tracer_picture_path(const std::string& name = "");
