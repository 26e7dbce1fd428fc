// A control's edit of one material, checked on the rendered view: the re-shade of the pixels it marked
// shades that material's pixels alone, changes a good share of them, and gives what a fresh render of
// the edited scene gives.
#pragma once

#include <vector>

#include "tests/render/visibility_fixture.h"

class reshade_check_test : public visibility_test {
protected:
    // Two walls side by side, A on the left (its leaf shaded by a graph), B on the right; A's index.
    int32_t two_walls(tree_leaf* leaf) {
        const int32_t a = build_material_with_tree("A", leaf);
        build_quad(a, {-400, -400, 0}, {-400, 400, 0}, {0, 400, 0}, {0, -400, 0});
        build_quad(build_material("B", rgb_triple{40, 160, 90}), {0, -400, 0}, {0, 400, 0}, {400, 400, 0}, {400, -400, 0});
        built_light l;
        l.kind = LIGHT_DIRECTIONAL;
        l.pos = {30, 50, -100};
        build_light(l);
        build_finish();
        return a;
    }
    // `before` is the image before the edit; `edit` sets what the control should have set, directly.
    template <class Edit> void expect_reshaded_as_rendered(int32_t m, const std::vector<rgb_triple>& before, Edit edit) {
        EXPECT_EQ(test_reshade_marked(), int(pixels_of(material_masks[size_t(m)]).size())) << "its pixels alone";
        const std::vector<rgb_triple> edited = image();
        int changed = 0;
        for (int p = 0; p < view_width * view_height; ++p) {
            const bool of_m = mask_test(material_masks[size_t(m)], p % view_width, p / view_width);
            if (!of_m) {
                EXPECT_EQ(edited[size_t(p)], before[size_t(p)]) << "pixel " << p;
            }
            changed += of_m && !(edited[size_t(p)] == before[size_t(p)]);
        }
        EXPECT_GT(changed, view_width * view_height / 4);
        edit();
        render();
        EXPECT_EQ(image(), edited);
    }
};
