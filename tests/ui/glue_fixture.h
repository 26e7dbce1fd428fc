// The interface glue over a small scene on the headless screen: materials of one leaf and one triangle each
// in scene file 0, a render view of 32 x 8 pixels whose hit records, masks and image the test paints, and
// the re-shade sets as a visible-surface pass leaves them, but with nothing marked yet. Input goes through
// the program's window procedures.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "app/run.h"
#include "app/window_procs.h"
#include "box_steps.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "materials/selection.h"
#include "platform/platform_fixture.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "scene_builder.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"
#include "shading/tree_undo.h"
#include "tests/render/render_view_fixture.h"
#include "ui/interface_glue.h"
#include "ui/menus.h"
#include "ui/platform/test_input.h"
#include "ui/widget.h"
#include "ui/widget_events.h"

class glue_test : public platform_test {
protected:
    static constexpr int view_w = 32;
    static constexpr int view_h = 8;

    void SetUp() override {
        platform_test::SetUp();
        for (const char* file : {"quilva0.mes", "quilva0.mnu"})
            write_file(file, read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/" + file));
        msg_load(0);
        wid_init();
        ASSERT_EQ(app_register_window_classes(), 1);
        // The panels open their windows.
        load_program_interface();
        vm_init([](int) {});
        app_alloc_scene_arrays();
        view_width = view_w;
        view_height = view_h;
        view_zoom = 1;
        app_size_preview_buffers();
        pixel_hits = vm_create(0, sizeof(hit_record), hit_swap);
        pixel_first_hit = static_cast<int32_t*>(mem_alloc(sizeof(int32_t) * view_pixels));
        for (int i = 0; i < view_pixels; ++i) pixel_first_hit[i] = -1;
        background_mask = new_mask();
        std::memset(background_mask, 0xFF, mask_bytes());
        render_alloc_dirty_sets();
        std::memset(view_redo_mask, 0, mask_bytes());
        std::memset(view_remask_mask, 0, mask_bytes());
        view_dirty = 0;
        ui_scene_modified = 0;
    }

    void TearDown() override {
        for (int32_t i = 0; i < material_count; ++i) {
            tree_free(material_table[i].tree);
            material_table[i].tree = nullptr;
        }
        tree_undo_drop();
        for (uint32_t*& m : material_masks) {
            mem_free(m);
            m = nullptr;
        }
        mem_free(background_mask);
        background_mask = nullptr;
        mem_free(pixel_first_hit);
        pixel_first_hit = nullptr;
        render_view_release();
        platform_test::TearDown();
    }

    static size_t mask_bytes() { return sizeof(uint32_t) * static_cast<size_t>(view_dirty_words); }
    static uint32_t* new_mask() {
        auto* m = static_cast<uint32_t*>(mem_alloc(mask_bytes()));
        std::memset(m, 0, mask_bytes());
        return m;
    }
    static bool bit(const uint32_t* mask, int x, int y) {
        return (mask[static_cast<size_t>(y) * view_row_words + x / 32] >> (x & 31)) & 1;
    }
    static void set_bit(uint32_t* mask, int x, int y, bool on) {
        uint32_t& w = mask[static_cast<size_t>(y) * view_row_words + x / 32];
        const uint32_t b = uint32_t(1) << (x & 31);
        w = on ? w | b : w & ~b;
    }
    static bool same_bits(const uint32_t* a, const uint32_t* b) { return std::memcmp(a, b, mask_bytes()) == 0; }
    static int count_bits(const uint32_t* mask) {
        int n = 0;
        for (int i = 0; i < view_dirty_words; ++i) n += __builtin_popcount(mask[i]);
        return n;
    }

    // Materials "m0", "m1", ... each with a leaf tree and one triangle of its own, all in scene file 0.
    static void make_materials(int n) {
        const int32_t a = build_vertex({0, 0, 0}), b = build_vertex({1, 0, 0}), c = build_vertex({0, 1, 0});
        for (int i = 0; i < n; ++i) {
            char name[material_name_size];
            std::snprintf(name, sizeof name, "m%d", i);
            build_triangle(build_material(name, rgb_triple{100, 100, 100}), a, b, c);
        }
        build_finish();
        for (int i = 0; i < n; ++i) material_table[static_cast<size_t>(i)].file = 0;
    }

    // Two materials side by side: m0 seen in columns 0 to 3, m1 in columns 4 to 7, every row.
    static void make_two_seen_materials() {
        make_materials(2);
        paint(0, 3, 0, 7, 0, 0x204060);
        paint(4, 7, 0, 7, 1, 0x806040);
    }

    // Appends a hit record and gives its index.
    static int32_t add_hit(int material, float x, float y, float z, uint8_t flags = 0, int32_t trans = -1,
                           int32_t refl = -1) {
        hit_record h{};
        h.flags = flags;
        h.material = static_cast<uint8_t>(material);
        h.face = material;
        h.trans_child = trans;
        h.refl_child = refl;
        h.hit = {x, y, z};
        vm_append_copy(pixel_hits, &h);
        return vm_last(pixel_hits);
    }
    static hit_record& hit(int32_t i) { return *vm_elem<hit_record>(pixel_hits, i); }

    // The pixels of columns x0..x1 and rows y0..y1 (row 0 at the bottom) see the material: each its own root
    // record at (column, row, 0), its bit in the material's mask and not in the background's, and the
    // colour in the image.
    static void paint(int x0, int x1, int y0, int y1, int material, uint32_t colour) {
        uint32_t*& mask = material_masks[static_cast<size_t>(material)];
        if (!mask) mask = new_mask();
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                pixel_first_hit[y * view_w + x] = add_hit(material, float(x), float(y), 0);
                set_bit(mask, x, y, true);
                set_bit(background_mask, x, y, false);
                image(x, y) = colour;
            }
    }
    static void paint_background(uint32_t colour) {
        for (int y = 0; y < view_h; ++y)
            for (int x = 0; x < view_w; ++x) image(x, y) = colour;
    }
    static uint32_t& image(int x, int y) { return reinterpret_cast<uint32_t*>(vm_at(render_image, y))[x]; }

    // Holds a modifier down (or lets it go) as of the next pump step.
    static void hold(plat_key key, bool down) {
        if (down)
            test_key_down(key);
        else
            test_key_up(key);
        ASSERT_TRUE(test_pump_all());
        test_pump();
    }

    static int beeps() { return static_cast<int>(plat_headless()->beeps.size()); }
    // The render window with its view widget, active and showing the image.
    static void open_view_window() {
        render_window = win_create(20, 20, view_w, view_h, 0, "view", 0, 1, [](window_rec*) { render_win_blit_all(); },
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(render_window, nullptr);
        render_view_widget = wid_create(WID_BUTTON, render_window, 0, 0, view_w, view_h);
        wid_enable(render_view_widget, 1);
        wid_set_transparent_text(render_view_widget, 1);
        wid_show(render_view_widget, 1);
        win_activate(render_window);
        ASSERT_TRUE(test_pump_all());
        render_win_blit_all();
    }
    static bool checked(int command) { return menu_set_has(menus.menu_checked_set, command); }
    static bool enabled(int command) { return menu_set_has(menus.menu_enabled_set, command); }
};
